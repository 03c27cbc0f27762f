// The file list with its SNR column: each voice as the chip plays it against its source, so a
// weak voice stands out before the chip is burnt.
//
// The column comes after the file list's own columns (their texts and order stay as they are);
// the page shows it before the blank spacer column. Values are measured on a worker thread
// (chipsound/snr_table.h) and reach the grid through the event loop, one voice at a time: the
// window never waits for them. Refresh() (after every edit of the items, the compression format
// or the ADPCM encoder) measures the list again; the table's cache makes that cheap for voices
// already measured. After the SNR values the worker measures each voice's Q (fit/
// voice_quality.h: its rate's lost bandwidth counted too) for the cell's tooltip; a Q is kept by
// voice file, its size and time, and encoding, so it is computed once.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include "chipsound/snr_table.h"
#include "ui/grid_models.h"

namespace workbench {

// True when the chip would play at least one of the project's items: a voice the script
// writes, or a mute.
bool HasChipVoice(const VoiceProject& project);

// The SNR cell's text in dB: one decimal, "∞" for a voice the chip plays as its source.
QString SnrText(double snr_db);

class SnrFileListModel : public FileListModel {
  Q_OBJECT
 public:
  static constexpr int kSnrColumn = 7;
  static constexpr int kColumnWidths[8] = {100, 40, 55, 70, 100, 0, 0, 37};

  explicit SnrFileListModel(const VoiceProject& project, QObject* parent = nullptr);
  ~SnrFileListModel() override;

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void Refresh() override;
  // Measures the list again without resetting the grid (the encoder changed).
  void Remeasure();

  // True while a measurement (SNR values, then Q) runs.
  bool Measuring() const { return measuring_; }

 signals:
  // Every voice of the list has its value (or its reason) and its Q.
  void MeasuringFinished();

 private:
  // The measured voice of a row; nullopt for a mute, a blank row and an item the script leaves
  // out.
  std::optional<SnrRequest> RequestOf(int row) const;
  static std::string KeyOf(const SnrRequest& request);
  void Deliver(std::uint64_t generation, int row, const std::string& key, const SnrResult& result);
  // Q of a voice item, from the memo when its file is unchanged; nullopt when it cannot be had.
  std::optional<double> QualityOf(const std::string& key, const VoiceProject& encoding,
                                  const VoiceItem& item);
  void DeliverQuality(std::uint64_t generation, int row, const std::string& key, double q_db);

  // Q by voice (KeyOf and the file's stamp): written by the workers, hence the lock.
  struct Quality {
    VoiceFileStamp stamp;
    double q_db = 0.0;
  };
  std::mutex quality_lock_;
  std::map<std::string, Quality> qualities_;
  // Q shown in the tooltips, by KeyOf.
  std::map<std::string, double> shown_quality_;

  SnrTable table_;
  // Results shown, by voice file and encoding; kept across refreshes so the column does not
  // blink while a list is measured again.
  std::map<std::string, SnrResult> shown_;
  std::uint64_t generation_ = 0;
  bool measuring_ = false;
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // The worker measuring the list shown, and those told to stop, which may still be finishing
  // a voice: the window never waits for them. All are joined before the rest is destroyed.
  Worker worker_;
  std::vector<Worker> stopping_;
};

}  // namespace workbench
