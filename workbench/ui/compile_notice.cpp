#include "ui/compile_notice.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace workbench {

CompileNotice::CompileNotice(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)),
      load_(new QPushButton("Load on Writer page", this)), close_(new QToolButton(this)) {
  setObjectName("PL_CompileNotice");
  label_->setObjectName("L_Compiled");
  load_->setObjectName("BT_LoadCompiled");
  load_->setToolTip("Loads this DAT file on the Writer page, ready to program chips");
  close_->setObjectName("BT_CloseNotice");
  close_->setText(QString::fromUtf8("×"));
  close_->setAutoRaise(true);
  close_->setToolTip("Closes this notice");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(label_, 1);
  layout->addWidget(load_);
  layout->addWidget(close_);
  label_->setMinimumWidth(80);
  label_->setStyleSheet("color: #006000;");
  connect(load_, &QPushButton::clicked, this, [this] { emit LoadRequested(dat_path_); });
  connect(close_, &QToolButton::clicked, this, &QWidget::hide);
  hide();
}

void CompileNotice::ShowCompiled(const QString& text, const QString& dat_path) {
  text_ = text;
  dat_path_ = dat_path;
  label_->setToolTip(text);
  show();
  ElideText();
}

void CompileNotice::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ElideText();
}

void CompileNotice::ElideText() {
  label_->setText(label_->fontMetrics().elidedText(text_, Qt::ElideMiddle, label_->width()));
}

}  // namespace workbench
