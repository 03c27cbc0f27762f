/*
 * Shows one line of text with a close button and, for a compiled file, a button that asks for its
 * loading. The full text is kept in `text_` and the label only gets a shortened copy, made again
 * at each change of size. Both Show methods set the text, then have the layout ask for a new size
 * hint, then show and shorten.
 */
#include "ui/compile_notice.h"

#include <algorithm>

#include <QEvent>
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
  // The label shows its text shortened to the room the notice has; its hint is the notice's.
  label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // sizeHint() depends on the parent's width, so a resize of the parent must make the layout ask
  // again.
  if (parent != nullptr)
    parent->installEventFilter(this);
  label_->setStyleSheet("color: #006000;");
  // The path is read at the click, so the signal carries the one from the latest ShowCompiled().
  connect(load_, &QPushButton::clicked, this, [this] { emit LoadRequested(dat_path_); });
  connect(close_, &QToolButton::clicked, this, &QWidget::hide);
  hide();
}

void CompileNotice::ShowCompiled(const QString& text, const QString& dat_path) {
  text_ = text;
  dat_path_ = dat_path;
  label_->setToolTip(text);
  load_->show();
  updateGeometry();
  show();
  ElideText();
}

void CompileNotice::ShowLine(const QString& text) {
  text_ = text;
  // No file belongs to a plain line, so DatPath() must not go on giving the previous one.
  dat_path_.clear();
  label_->setToolTip(text);
  load_->hide();
  updateGeometry();
  show();
  ElideText();
}

// Measures the full text, not the shortened one in the label; otherwise a notice once made narrow
// would never ask for more room. In a parent 1000 pixels wide, a notice needing 700 asks for 600.
QSize CompileNotice::sizeHint() const {
  const QSize whole = QWidget::sizeHint();
  const int spacing = layout()->spacing();
  // isHidden() tells whether the button itself was hidden. isVisible() would be false while the
  // notice is not yet shown, and the button's width would be left out.
  int width = label_->fontMetrics().horizontalAdvance(text_) + spacing +
              close_->sizeHint().width() +
              (load_->isHidden() ? 0 : load_->sizeHint().width() + spacing);
  if (parentWidget() != nullptr)
    width = std::min(width, parentWidget()->width() * 3 / 5);
  return {std::max(width, minimumSizeHint().width()), whole.height()};
}

bool CompileNotice::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    updateGeometry();
  return QWidget::eventFilter(watched, event);
}

void CompileNotice::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ElideText();
}

// Starts from `text_` each time, so a wider label gets back the letters it had lost.
void CompileNotice::ElideText() {
  label_->setText(label_->fontMetrics().elidedText(text_, Qt::ElideMiddle, label_->width()));
}

}  // namespace workbench
