/*
 * Opens the site's sign-in link once it arrives, and starts a support e-mail.
 */
#include "ui/open_site_link.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include "presentation/contact_texts.h"

namespace vh::ui {

void OpenSiteLink(const std::function<void(app::Done<std::string>)>& site_link) {
  if (!site_link) return;
  site_link([](std::string url) {
    // The answer may come on another thread, so the opening is queued onto the application object
    // and runs in the GUI thread's event loop.
    QMetaObject::invokeMethod(
        qApp, [url = QString::fromStdString(url)] { QDesktopServices::openUrl(QUrl(url)); }, Qt::QueuedConnection);
  });
}

void OpenSupportMail() {
  QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:%1").arg(QLatin1String(presentation::kSupportAddress))));
}

}  // namespace vh::ui
