/*
 * Fills the SNR column of the file grid from values measured on a background thread. A refresh
 * turns the project's rows into requests and keys, raises a generation number and starts a worker,
 * which posts each value back as a queued call to the model. There it is stored under its key and
 * the cell is announced as changed, so painting is a lookup and no measuring. The shown values,
 * the generation and the worker handles belong to the model's thread; the memo of Q values is
 * shared by the workers under its own lock.
 */
#include "ui/snr_column.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

#include <QBrush>
#include <QColor>
#include <QMetaObject>

#include "chipsound/project_voices.h"
#include "chipsound/voice_snr.h"
#include "core/converted_voice.h"
#include "fit/voice_quality.h"

namespace workbench {

bool HasChipVoice(const VoiceProject& project) {
  for (const VoiceItem& item : project.Items()) {
    if (item.IsMute() || ChipEncodingOf(project, item))
      return true;
  }
  return false;
}

QString SnrText(double snr_db) {
  // QString::number would write an infinity as "inf", so both signs are caught first. A finite
  // 23.456 becomes "23.5".
  if (std::isinf(snr_db))
    return QString::fromUtf8(snr_db > 0 ? "∞" : "-∞");
  return QString::number(snr_db, 'f', 1);
}

SnrFileListModel::SnrFileListModel(const VoiceProject& project, QObject* parent)
    : FileListModel(project, parent) {}

SnrFileListModel::~SnrFileListModel() {
  // The workers post to this object; they must be gone before it is.
  stopping_.push_back(std::move(worker_));
  // All are told to stop before the first join, so they wind down side by side and the wait is not
  // the sum of their last voices.
  for (Worker& worker : stopping_)
    worker.thread.request_stop();
  for (Worker& worker : stopping_) {
    // A worker that was never started holds an empty thread, and join() on that would throw.
    if (worker.thread.joinable())
      worker.thread.join();
  }
}

int SnrFileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kSnrColumn + 1;
}

QVariant SnrFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section != kSnrColumn || orientation != Qt::Horizontal)
    return FileListModel::headerData(section, orientation, role);
  if (role == Qt::DisplayRole)
    return QStringLiteral("SNR");
  if (role == Qt::ToolTipRole)
    return QStringLiteral(
        "Signal-to-noise ratio in dB of each voice as the chip plays it; ∞: exact");
  return {};
}

std::optional<SnrRequest> SnrFileListModel::RequestOf(int row) const {
  // The grid has blank rows past the last item, so the range is tested before the item is fetched.
  if (row < 0 || row >= static_cast<int>(project_.Items().size()))
    return std::nullopt;
  const VoiceItem& item = project_.Item(static_cast<std::size_t>(row));
  if (item.IsMute())
    return std::nullopt;
  std::optional<ChipEncoding> encoding = ChipEncodingOf(project_, item);
  if (!encoding)
    return std::nullopt;
  return SnrRequest{item.path, *encoding, item.conversion};
}

// Rows with the same file, encoding and conversion share one key. Compression 0 with 8 search
// states on /v/a.wav gives "0 8 /v/a.wav"; conversion settings, when present, follow on a new
// line.
std::string SnrFileListModel::KeyOf(const SnrRequest& request) {
  return std::to_string(static_cast<int>(request.encoding.compression)) + ' ' +
         std::to_string(request.encoding.search_states) + ' ' + request.path +
         (request.conversion ? '\n' + ConversionSettingsText(*request.conversion) : "");
}

QVariant SnrFileListModel::data(const QModelIndex& index, int role) const {
  if (index.column() != kSnrColumn)
    return FileListModel::data(index, role);
  const std::optional<SnrRequest> request = RequestOf(index.row());
  if (!request)
    return {};
  const auto shown = shown_.find(KeyOf(*request));
  // Not measured yet: the cell is blank until the worker's result arrives and announces the
  // change.
  if (shown == shown_.end())
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
  const SnrResult& result = shown->second;
  const bool weak = result.status == SnrStatus::kMeasured && IsWeakVoice(result.snr_db);
  const auto quality = shown_quality_.find(KeyOf(*request));
  switch (role) {
    case Qt::DisplayRole:
      if (result.status == SnrStatus::kMeasured)
        return SnrText(result.snr_db);
      return result.status == SnrStatus::kUnreadable ? QStringLiteral("?") : QString();
    case Qt::ForegroundRole:
      return weak ? QVariant(QBrush(QColor(0xc0, 0x00, 0x00))) : QVariant();
    case Qt::ToolTipRole: {
      if (result.status == SnrStatus::kUnreadable)
        return QString::fromStdString(result.error);
      QString tip;
      // Q is measured after the SNR values, so a cell can have its number while this part of the
      // tip is still absent.
      if (quality != shown_quality_.end())
        tip = QStringLiteral("Q %1 dB: as the chip plays it at its rate, against the source")
                  .arg(quality->second, 0, 'f', 1);
      // The line break goes in only when a Q line stands above it.
      if (weak)
        tip +=
            QStringLiteral("%1below 20 dB: listen before burning").arg(tip.isEmpty() ? "" : "\n");
      return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default:
      return {};
  }
}

void SnrFileListModel::Refresh() {
  FileListModel::Refresh();
  Remeasure();
}

// Keys, rows and requests run in parallel: one index means one voice in all three. Rows without a
// request are skipped, so voice, mute, voice gives rows {0, 2}, and the result with index 1
// belongs to row 2.
void SnrFileListModel::Remeasure() {
  std::vector<SnrRequest> requests;
  std::vector<std::string> keys;
  std::vector<int> rows;
  for (int row = 0; row < static_cast<int>(project_.Items().size()); ++row) {
    if (std::optional<SnrRequest> request = RequestOf(row)) {
      // The key is built before the request is moved away.
      keys.push_back(KeyOf(*request));
      rows.push_back(row);
      requests.push_back(std::move(*request));
    }
  }
  // The worker of an older list stops after its current voice; results it still posts carry
  // an old generation and are dropped.
  if (worker_.thread.joinable()) {
    worker_.thread.request_stop();
    stopping_.push_back(std::move(worker_));
  }
  // The flag is set as the thread's function ends, so destroying these handles joins threads that
  // are finished or about to be.
  std::erase_if(stopping_, [](const Worker& worker) { return worker.done->load(); });
  // Raised before the empty-list exit, so late results of the old worker are dropped even when
  // nothing is left to measure.
  const std::uint64_t generation = ++generation_;
  measuring_ = !requests.empty();
  if (!measuring_) {
    // For an empty list the signal comes from inside this call; otherwise it comes later, through
    // the event loop.
    emit MeasuringFinished();
    return;
  }
  // Q needs the items and the project's encoding only.
  std::vector<VoiceItem> items;
  for (int row : rows)
    items.push_back(project_.Item(static_cast<std::size_t>(row)));
  // A project without items that carries just the two encoding choices. It and the item copies
  // move into the worker, which therefore does not read project_ while the user edits it.
  VoiceProject encoding;
  encoding.SetCompression(project_.CompressionIndex(), [](const std::string&) { return 0u; });
  encoding.SetAdpcmEncoder(project_.AdpcmEncoderIndex());
  auto done = std::make_shared<std::atomic<bool>>(false);
  worker_.done = done;
  worker_.thread =
      std::jthread([this, generation, done, requests = std::move(requests), keys = std::move(keys),
                    rows = std::move(rows), items = std::move(items),
                    encoding = std::move(encoding)](std::stop_token stop) {
        // Sets the flag on every way out of the thread's function, the early return after a stop
        // included.
        struct MarkDone {
          std::atomic<bool>& done;
          ~MarkDone() { done.store(true); }
        } mark_done{*done};
        table_.Measure(requests, stop, [&](std::size_t index, const SnrResult& result) {
          if (result.status == SnrStatus::kCancelled)
            return;
          // Row, key and result are copied into the call, since the worker's vectors may be gone
          // when it runs.
          QMetaObject::invokeMethod(
              this,
              [this, generation, row = rows[index], key = keys[index], result] {
                Deliver(generation, row, key, result);
              },
              Qt::QueuedConnection);
        });
        for (std::size_t i = 0; i < items.size() && !stop.stop_requested(); ++i) {
          const std::optional<double> q_db = QualityOf(keys[i], encoding, items[i]);
          if (!q_db)
            continue;
          QMetaObject::invokeMethod(
              this,
              [this, generation, row = rows[i], key = keys[i], q = *q_db] {
                DeliverQuality(generation, row, key, q);
              },
              Qt::QueuedConnection);
        }
        // A stopped worker reports no finish; the measurement that replaced it does.
        if (stop.stop_requested())
          return;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
              // Tested again here because a refresh can come between the posting and the running
              // of this call.
              if (generation != generation_)
                return;
              measuring_ = false;
              emit MeasuringFinished();
            },
            Qt::QueuedConnection);
      });
}

std::optional<double> SnrFileListModel::QualityOf(const std::string& key,
                                                  const VoiceProject& encoding,
                                                  const VoiceItem& item) {
  // The stamp is read before measuring: if the file changes meanwhile, the entry keeps the old
  // stamp and the next lookup measures again.
  const std::optional<toolio::FileVersion> version = toolio::FileVersionAt(item.path);
  if (!version)
    return std::nullopt;
  const VoiceFileStamp& stamp = *version;
  // The sample rate is not part of the shown key, yet Q depends on it.
  const std::string memo_key = key + '\n' + std::to_string(item.sample_rate);
  {
    std::lock_guard lock(quality_lock_);
    const auto known = qualities_.find(memo_key);
    if (known != qualities_.end() && known->second.stamp == stamp)
      return known->second.q_db;
  }
  double q_db = 0.0;
  std::string error;
  // The lock is not held while measuring, so two workers may compute the same voice; the later one
  // overwrites the entry. A failure is not remembered and is tried again next time.
  if (!ItemQualityDb(encoding, item, q_db, error))
    return std::nullopt;
  std::lock_guard lock(quality_lock_);
  qualities_[memo_key] = {stamp, q_db};
  return q_db;
}

void SnrFileListModel::DeliverQuality(std::uint64_t generation, int row, const std::string& key,
                                      double q_db) {
  if (generation != generation_)
    return;
  shown_quality_[key] = q_db;
  const QModelIndex cell = index(row, kSnrColumn);
  emit dataChanged(cell, cell, {Qt::ToolTipRole});
}

void SnrFileListModel::Deliver(std::uint64_t generation, int row, const std::string& key,
                               const SnrResult& result) {
  // A result of a list measured before the last refresh may name rows that moved since.
  if (generation != generation_)
    return;
  // Stored by key rather than row, so the value stays with its voice when rows move.
  shown_[key] = result;
  const QModelIndex cell = index(row, kSnrColumn);
  emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

}  // namespace workbench
