#include "ui/open_site_link.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace vh::ui {

void OpenSiteLink(const std::function<void(app::Done<std::string>)>& site_link) {
  if (!site_link) return;
  site_link([](std::string url) {
    QMetaObject::invokeMethod(
        qApp, [url = QString::fromStdString(url)] { QDesktopServices::openUrl(QUrl(url)); }, Qt::QueuedConnection);
  });
}

}  // namespace vh::ui
