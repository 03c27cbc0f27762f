/*
 * Measures how good each voice sounds and shows it as an extra column of the file list. Remeasure
 * copies what it needs on the window's thread and starts a worker; the worker rates the copies and
 * posts each result to Deliver, which stores it in shown_, where data() looks it up by key. A
 * generation number ties the results to the list they were measured for. The workers share only
 * the memo, under its lock; the project, shown_ and the generation are used on the window's thread
 * alone.
 */
#include "ui/quality_column.h"

#include <utility>

#include <QBrush>
#include <QColor>
#include <QMetaObject>

#include "chipsound/project_voices.h"
#include "core/converted_voice.h"
#include "fit/voice_quality.h"
#include "toolio/file_identity.h"

namespace workbench {

// A mute counts although KeyOf gives it no Q. An empty project has no chip voice.
bool HasChipVoice(const VoiceProject& project) {
  for (const VoiceItem& item : project.Items()) {
    if (item.IsMute() || ChipEncodingOf(project, item))
      return true;
  }
  return false;
}

QualityFileListModel::QualityFileListModel(const VoiceProject& project, QObject* parent)
    : FileListModel(project, parent) {}

QualityFileListModel::~QualityFileListModel() {
  // The workers post to this object; they must be gone before it is.
  stopping_.push_back(std::move(worker_));
  // All workers are told to stop before the first join, so they finish their current voices side
  // by side instead of one after another.
  for (Worker& worker : stopping_)
    worker.thread.request_stop();
  for (Worker& worker : stopping_) {
    // A worker that never started, or was moved away, has no thread, and joining it would throw.
    if (worker.thread.joinable())
      worker.thread.join();
  }
}

int QualityFileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kQualityColumn + 1;
}

QVariant QualityFileListModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
  if (section != kQualityColumn || orientation != Qt::Horizontal)
    return FileListModel::headerData(section, orientation, role);
  if (role == Qt::DisplayRole)
    return QStringLiteral("Q");
  if (role == Qt::ToolTipRole)
    return QStringLiteral(
        "Q: how a listener would rate each voice as the chip plays it, from 1 (bad) to 5 "
        "(excellent)");
  return {};
}

// Holds what the Q depends on, so a changed setting gives a new key. Compression 2, 8 search
// states and 8000 Hz give "2 8 8000 /v/a.wav", with the conversion settings on a second line if
// there are any. Rows with the same file and settings share one key and so one result.
std::optional<std::string> QualityFileListModel::KeyOf(int row) const {
  if (row < 0 || row >= static_cast<int>(project_.Items().size()))
    return std::nullopt;
  const VoiceItem& item = project_.Item(static_cast<std::size_t>(row));
  if (item.IsMute())
    return std::nullopt;
  const std::optional<ChipEncoding> encoding = ChipEncodingOf(project_, item);
  if (!encoding)
    return std::nullopt;
  return std::to_string(static_cast<int>(encoding->compression)) + ' ' +
         std::to_string(encoding->search_states) + ' ' + std::to_string(item.sample_rate) + ' ' +
         item.path + (item.conversion ? '\n' + ConversionSettingsText(*item.conversion) : "");
}

QVariant QualityFileListModel::data(const QModelIndex& index, int role) const {
  if (index.column() != kQualityColumn)
    return FileListModel::data(index, role);
  // The key is worked out afresh on each call, so after an edit the cell stops showing the old Q
  // at once, even before the new one is measured.
  const std::optional<std::string> key = KeyOf(index.row());
  if (!key)
    return {};
  const auto shown = shown_.find(*key);
  // Not measured yet: the cell stays blank, unlike the "?" of a voice that failed.
  if (shown == shown_.end())
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
  const Measured& result = shown->second;
  // With the limit at 2.5, a Q of 2.4 is marked and 2.5 is not. A failed voice is never marked as
  // poor.
  const bool poor = result.ok && result.q < kPoorVoiceQuality;
  switch (role) {
    case Qt::DisplayRole:
      return result.ok ? QString::fromStdString(QualityText(result.q)) : QStringLiteral("?");
    case Qt::ForegroundRole:
      return poor ? QVariant(QBrush(QColor(0xc0, 0x00, 0x00))) : QVariant();
    case Qt::ToolTipRole: {
      if (!result.ok)
        return QString::fromStdString(result.error);
      const std::string_view type = project_.TypeText(result.kind);
      // The arg() call with two strings fills %1 and %2 in one pass; the later calls each fill the
      // lowest marker left, %3 and then %4.
      QString tip = QStringLiteral(
                        "Q %1 (%2) at %3 Hz, %4: how a listener would rate this voice as the "
                        "chip plays it, against its source; 1 bad, 2 poor, 3 fair, 4 good, "
                        "5 excellent")
                        .arg(QString::fromStdString(QualityText(result.q)),
                             QString::fromUtf8(QualityWord(result.q)))
                        .arg(result.rate_hz)
                        .arg(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())));
      if (poor)
        tip += QStringLiteral("\npoor: listen before burning");
      return tip;
    }
    default:
      return {};
  }
}

void QualityFileListModel::Refresh() {
  FileListModel::Refresh();
  Remeasure();
}

// Rows without a key are skipped, so rows[i] keeps the grid row of items[i]: with a mute in row 1,
// the rows are 0, 2, 3.
void QualityFileListModel::Remeasure() {
  std::vector<std::string> keys;
  std::vector<int> rows;
  std::vector<VoiceItem> items;
  for (int row = 0; row < static_cast<int>(project_.Items().size()); ++row) {
    if (std::optional<std::string> key = KeyOf(row)) {
      keys.push_back(std::move(*key));
      rows.push_back(row);
      items.push_back(project_.Item(static_cast<std::size_t>(row)));
    }
  }
  // The worker of an older list stops after its current voice; results it still posts carry
  // an old generation and are dropped.
  if (worker_.thread.joinable()) {
    // The old thread is moved aside because assigning a new one over a running jthread would join
    // it and hold up the window.
    worker_.thread.request_stop();
    stopping_.push_back(std::move(worker_));
  }
  // Erasing a worker joins its thread. Only those whose done flag is set go, and they have no
  // voice left to measure, so the join is short.
  std::erase_if(stopping_, [](const Worker& worker) { return worker.done->load(); });
  // Raised before the empty-list return, so late results of the old list are dropped in that case
  // too.
  const std::uint64_t generation = ++generation_;
  measuring_ = !items.empty();
  // With nothing to measure, the signal is sent from inside this call and not through the event
  // loop.
  if (!measuring_) {
    emit MeasuringFinished();
    return;
  }
  // Q needs the items and the project's encoding only.
  VoiceProject encoding;
  // A separate project carries the encoding, so the worker never reads project_, which may be
  // edited meanwhile.
  encoding.SetCompression(project_.CompressionIndex(), [](const std::string&) { return 0u; });
  encoding.SetAdpcmEncoder(project_.AdpcmEncoderIndex());
  auto done = std::make_shared<std::atomic<bool>>(false);
  worker_.done = done;
  worker_.thread = std::jthread([this, generation, done, keys = std::move(keys),
                                 rows = std::move(rows), items = std::move(items),
                                 encoding = std::move(encoding)](std::stop_token stop) {
    // Sets the flag on every way out of the thread, including the early return after a stop.
    struct MarkDone {
      std::atomic<bool>& done;
      ~MarkDone() { done.store(true); }
    } mark_done{*done};
    for (std::size_t i = 0; i < items.size() && !stop.stop_requested(); ++i) {
      const Measured result = QualityOf(keys[i], encoding, items[i]);
      // The queued call carries copies and runs on this object's thread, so Deliver needs no lock.
      QMetaObject::invokeMethod(
          this,
          [this, generation, row = rows[i], key = keys[i], result] {
            Deliver(generation, row, key, result);
          },
          Qt::QueuedConnection);
    }
    if (stop.stop_requested())
      return;
    // Posted after the last result and so handled after it: by the time the signal goes out, each
    // voice has been delivered.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
          if (generation != generation_)
            return;
          measuring_ = false;
          emit MeasuringFinished();
        },
        Qt::QueuedConnection);
  });
}

// Runs on a worker thread, so it may touch only its arguments and, under the lock, the memo.
QualityFileListModel::Measured QualityFileListModel::QualityOf(const std::string& key,
                                                               const VoiceProject& encoding,
                                                               const VoiceItem& item) {
  Measured result;
  result.rate_hz = item.conversion ? item.conversion->rate_hz : static_cast<int>(item.sample_rate);
  result.kind = item.kind;
  // The stamp is taken before measuring. If the file changes meanwhile, the memo holds the older
  // stamp, and the next lookup measures again.
  const std::optional<VoiceFileStamp> stamp = toolio::FileVersionAt(item.path);
  if (!stamp) {
    result.error = "<" + item.path + "> cannot be opened";
    return result;
  }
  {
    // The lock covers the lookup only, not the slow measurement below. Two workers may thus
    // measure the same voice, and the later result replaces the earlier.
    std::lock_guard lock(memo_lock_);
    const auto known = memo_.find(key);
    if (known != memo_.end() && known->second.stamp == *stamp)
      return known->second.result;
  }
  result.ok = ItemQuality(encoding, item, result.q, result.error);
  // A file that cannot be read may become readable without a new modification time (its
  // permissions change): only measured values are kept.
  if (result.ok) {
    std::lock_guard lock(memo_lock_);
    memo_[key] = {*stamp, result};
  }
  return result;
}

void QualityFileListModel::Deliver(std::uint64_t generation, int row, const std::string& key,
                                   const Measured& result) {
  // A result of a list measured before the last refresh may name rows that moved since.
  if (generation != generation_)
    return;
  // Replaces an older value under the same key. Rows that share a key each get their own delivery,
  // so each cell is redrawn.
  shown_[key] = result;
  const QModelIndex cell = index(row, kQualityColumn);
  emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

}  // namespace workbench
