/*
 * Builds a framed strip with a wrapping text and a button, fills or hides it in Show(), and passes
 * the button's click on as CompressClicked for its owner to act on.
 */
#include "ui/compress_hint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace workbench {

CompressHint::CompressHint(QWidget* parent)
    : QFrame(parent), label_(new QLabel(this)), compress_(new QPushButton("Compress", this)) {
  setObjectName("PL_CompressHint");
  label_->setObjectName("LB_CompressHint");
  compress_->setObjectName("BT_CompressFit");
  compress_->setToolTip(
      "Compresses these items in the project's compression format (one undo step)");
  label_->setWordWrap(true);
  setAutoFillBackground(true);
  // The gauge's red, paler: it belongs to the over-full gauge below.
  setStyleSheet(
      "QFrame#PL_CompressHint { background: #fff3f3; border: 1px solid #e0a0a0;"
      " border-radius: 3px; }");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 2, 4, 2);
  layout->setSpacing(6);
  layout->addWidget(label_, 1);
  layout->addWidget(compress_);
  connect(compress_, &QPushButton::clicked, this, &CompressHint::CompressClicked);
  // An explicit hide() keeps the strip out of sight when its parent is shown; Qt would otherwise
  // show the child along with it.
  hide();
}

void CompressHint::Show(const std::optional<CompressionPlan>& plan, std::string_view format) {
  if (!plan) {
    hide();
    return;
  }
  label_->setText(QString::fromStdString(CompressionPlanText(*plan, format)));
  compress_->setVisible(plan->fits);
  show();
  // Puts the strip above the sibling widgets it overlaps.
  raise();
}

}  // namespace workbench
