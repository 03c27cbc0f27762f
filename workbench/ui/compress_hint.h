// PL_CompressHint: a strip on the Compiler page, over the foot of the file list, that shows while
// the memory gauge is over full and compressing 8-bit PCM items can help: the plan's line
// (LB_CompressHint) and, when the plan makes the project fit, "Compress" (BT_CompressFit). It
// shows what it is given (core/compress_to_fit.h) and decides nothing itself.
#pragma once

#include <optional>
#include <string_view>

#include <QFrame>

#include "core/compress_to_fit.h"

class QLabel;
class QPushButton;

namespace workbench {

class CompressHint : public QFrame {
  Q_OBJECT
 public:
  explicit CompressHint(QWidget* parent = nullptr);

  // Shows `plan` for the compression format `format`, or hides the strip for nullopt.
  void Show(const std::optional<CompressionPlan>& plan, std::string_view format);
  QLabel* Label() const { return label_; }
  QPushButton* Button() const { return compress_; }

 signals:
  // "Compress" clicked.
  void CompressClicked();

 private:
  QLabel* label_;
  QPushButton* compress_;
};

}  // namespace workbench
