#include "ui/snr_column.h"

#include <cmath>
#include <utility>

#include <QBrush>
#include <QColor>
#include <QMetaObject>

#include "chipsound/project_voices.h"
#include "chipsound/voice_snr.h"
#include "core/converted_voice.h"

namespace workbench {

bool HasChipVoice(const VoiceProject& project) {
  for (const VoiceItem& item : project.Items()) {
    if (item.IsMute() || ChipEncodingOf(project, item))
      return true;
  }
  return false;
}

QString SnrText(double snr_db) {
  if (std::isinf(snr_db))
    return QString::fromUtf8(snr_db > 0 ? "∞" : "-∞");
  return QString::number(snr_db, 'f', 1);
}

SnrFileListModel::SnrFileListModel(const VoiceProject& project, QObject* parent)
    : FileListModel(project, parent) {}

SnrFileListModel::~SnrFileListModel() {
  // The workers post to this object; they must be gone before it is.
  stopping_.push_back(std::move(worker_));
  for (Worker& worker : stopping_)
    worker.thread.request_stop();
  for (Worker& worker : stopping_) {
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
  if (shown == shown_.end())
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
  const SnrResult& result = shown->second;
  const bool weak = result.status == SnrStatus::kMeasured && IsWeakVoice(result.snr_db);
  switch (role) {
    case Qt::DisplayRole:
      if (result.status == SnrStatus::kMeasured)
        return SnrText(result.snr_db);
      return result.status == SnrStatus::kUnreadable ? QStringLiteral("?") : QString();
    case Qt::ForegroundRole:
      return weak ? QVariant(QBrush(QColor(0xc0, 0x00, 0x00))) : QVariant();
    case Qt::ToolTipRole:
      if (weak)
        return QStringLiteral("below 20 dB: listen before burning");
      if (result.status == SnrStatus::kUnreadable)
        return QString::fromStdString(result.error);
      return {};
    default:
      return {};
  }
}

void SnrFileListModel::Refresh() {
  FileListModel::Refresh();
  Remeasure();
}

void SnrFileListModel::Remeasure() {
  std::vector<SnrRequest> requests;
  std::vector<std::string> keys;
  std::vector<int> rows;
  for (int row = 0; row < static_cast<int>(project_.Items().size()); ++row) {
    if (std::optional<SnrRequest> request = RequestOf(row)) {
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
  std::erase_if(stopping_, [](const Worker& worker) { return worker.done->load(); });
  const std::uint64_t generation = ++generation_;
  measuring_ = !requests.empty();
  if (!measuring_) {
    emit MeasuringFinished();
    return;
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  worker_.done = done;
  worker_.thread =
      std::jthread([this, generation, done, requests = std::move(requests), keys = std::move(keys),
                    rows = std::move(rows)](std::stop_token stop) {
        struct MarkDone {
          std::atomic<bool>& done;
          ~MarkDone() { done.store(true); }
        } mark_done{*done};
        table_.Measure(requests, stop, [&](std::size_t index, const SnrResult& result) {
          if (result.status == SnrStatus::kCancelled)
            return;
          QMetaObject::invokeMethod(
              this,
              [this, generation, row = rows[index], key = keys[index], result] {
                Deliver(generation, row, key, result);
              },
              Qt::QueuedConnection);
        });
        if (stop.stop_requested())
          return;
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

void SnrFileListModel::Deliver(std::uint64_t generation, int row, const std::string& key,
                               const SnrResult& result) {
  // A result of a list measured before the last refresh may name rows that moved since.
  if (generation != generation_)
    return;
  shown_[key] = result;
  const QModelIndex cell = index(row, kSnrColumn);
  emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

}  // namespace workbench
