// The About page: the product box (version and supported devices) and the
// maker's box (web site, e-mail, telephone).
#pragma once

#include <QWidget>

#include "core/prompts.h"

class QLineEdit;

namespace workbench {

// Contact details shown on the About page.
inline constexpr const char* kMakerWebSite = "https://www.velmora.example";
inline constexpr const char* kMakerEmail = "sales@velmora.example";
inline constexpr const char* kMakerTelephone = "+1 555 0100";

class AboutPage : public QWidget {
  Q_OBJECT
 public:
  AboutPage(Prompts& prompts, QWidget* parent = nullptr);
  void SetVersion(const QString& version);
  void SetSupported(const QString& devices);
  QString Version() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Prompts& prompts_;
  QLineEdit* version_;
  QLineEdit* compiler_supported_;
  QLineEdit* writer_supported_;
  QLineEdit* web_site_;
  QLineEdit* email_;
};

}  // namespace workbench
