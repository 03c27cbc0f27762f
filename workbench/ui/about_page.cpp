/*
 * Shows two boxes of read-only fields, one for the product and one for its maker, and opens the
 * web site or a mail when one of the link fields is clicked. The constructor makes the widgets;
 * the product fields start empty and get their text later through SetVersion and SetSupported. The
 * links are plain line edits, so the page installs itself as their event filter and hands the link
 * to Prompts, which must outlive the page.
 */
#include "ui/about_page.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/workbench_settings.h"

namespace workbench {
namespace {

// Both widgets are made without a parent and get the box as theirs when the row is added, because
// MakeBox has already attached the form. Read-only, not disabled, so the text can still be
// selected and copied.
QLineEdit* AddField(QFormLayout* form, const QString& name, const QString& caption,
                    const QString& text) {
  auto* field = new QLineEdit(text);
  field->setObjectName(name);
  field->setReadOnly(true);
  auto* label = new QLabel(caption);
  // One label width in both boxes keeps their fields aligned.
  label->setFixedWidth(120);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->addRow(label, field);
  return field;
}

// Hands back the empty form through `form`, for AddField to fill; the box has no parent until the
// caller puts it in a layout.
QGroupBox* MakeBox(const QString& caption, int caption_pixels, QFormLayout*& form) {
  auto* box = new QGroupBox;
  auto* layout = new QVBoxLayout(box);
  auto* title = new QLabel(caption);
  QFont font = title->font();
  font.setPixelSize(caption_pixels);
  font.setBold(true);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight);
  form->setContentsMargins(40, 8, 40, 8);
  layout->addLayout(form);
  return box;
}

}  // namespace

AboutPage::AboutPage(Prompts& prompts, QWidget* parent) : QWidget(parent), prompts_(prompts) {
  setObjectName("About");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(16);
  // With the stretch at the end, this keeps the boxes in the middle of the height.
  layout->addStretch();

  QFormLayout* product = nullptr;
  layout->addWidget(MakeBox(kProductName, 32, product));
  version_ = AddField(product, "LE_Version", "Version", {});
  compiler_supported_ = AddField(product, "LE_CompilerSupported", "Compiler Supported", {});
  writer_supported_ = AddField(product, "LE_WriterSupported", "Writer Supported", {});

  QFormLayout* maker = nullptr;
  layout->addWidget(MakeBox("Velmora Corporation", 18, maker));
  web_site_ = AddField(maker, "LE_WebSite", "Web Site", kMakerWebSite);
  email_ = AddField(maker, "LE_EMail", "E-Mail", kMakerEmail);
  AddField(maker, "LE_Tel", "Tel", kMakerTelephone);
  for (QLineEdit* link : {web_site_, email_}) {
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet("color: #0000cc; text-decoration: underline;");
    link->installEventFilter(this);
  }
  layout->addStretch();
}

void AboutPage::SetVersion(const QString& version) { version_->setText(version); }

QString AboutPage::Version() const { return version_->text(); }

void AboutPage::SetSupported(const QString& devices) {
  compiler_supported_->setText(devices);
  writer_supported_->setText(devices);
  // setText leaves the cursor at the end, which would scroll a long device list to its tail;
  // position 0 shows its start.
  compiler_supported_->setCursorPosition(0);
  writer_supported_->setCursorPosition(0);
}

// The release is only observed: the base class returns false, so the field still handles it
// itself.
bool AboutPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == web_site_)
      prompts_.OpenExternally(kMakerWebSite);
    if (watched == email_) {
      std::string link = "mailto:";
      link += kMakerEmail;
      prompts_.OpenExternally(link);
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace workbench
