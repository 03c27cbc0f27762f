// The file list with its Q column: each voice as a listener would rate it as the chip plays it
// (fit/voice_quality.h, the fit's own measure), so a poor voice stands out before the chip is
// burnt.
//
// The column comes after the file list's own columns (their texts and order stay as they are);
// the page shows it before the blank spacer column. Values are measured on a worker thread and
// reach the grid through the event loop, one voice at a time: the window never waits for them.
// Refresh() (after every edit of the items, the compression format or the ADPCM encoder)
// measures the list again; a Q is kept by voice file, its size and time, its settings and the
// encoding, so a voice already measured costs nothing.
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

#include "chipsound/chip_render.h"
#include "ui/grid_models.h"

namespace workbench {

// True when the chip would play at least one of the project's items: a voice the script
// writes, or a mute.
bool HasChipVoice(const VoiceProject& project);

// Voices below this Q (worse than "poor" rounds up to "fair") are marked.
inline constexpr double kPoorVoiceQuality = 2.5;

class QualityFileListModel : public FileListModel {
  Q_OBJECT
 public:
  static constexpr int kQualityColumn = 7;
  static constexpr int kColumnWidths[8] = {100, 40, 55, 70, 100, 0, 0, 37};

  explicit QualityFileListModel(const VoiceProject& project, QObject* parent = nullptr);
  ~QualityFileListModel() override;

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void Refresh() override;
  // Measures the list again without resetting the grid (the encoder changed).
  void Remeasure();

  // True while a measurement runs.
  bool Measuring() const { return measuring_; }

 signals:
  // Every voice of the list has its Q (or its reason).
  void MeasuringFinished();

 private:
  struct Measured {
    bool ok = false;
    double q = 0.0;
    std::string error;  // when not ok
    int rate_hz = 0;
    VoiceKind kind = VoiceKind::kRaw;
  };
  // The key of a row's voice (its file, settings and encoding); nullopt for a mute, a blank
  // row and an item the script leaves out.
  std::optional<std::string> KeyOf(int row) const;
  // Q of a voice item, from the memo when its file is unchanged.
  Measured QualityOf(const std::string& key, const VoiceProject& encoding, const VoiceItem& item);
  void Deliver(std::uint64_t generation, int row, const std::string& key, const Measured& result);

  // Q by voice key and the file's stamp: written by the workers, hence the lock.
  struct Memo {
    VoiceFileStamp stamp;
    Measured result;
  };
  std::mutex memo_lock_;
  std::map<std::string, Memo> memo_;
  // Results shown, by key; kept across refreshes so the column does not blink while a list is
  // measured again.
  std::map<std::string, Measured> shown_;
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
