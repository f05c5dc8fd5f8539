#pragma once

#include <QObject>
#include <QUrl>

#include <vector>

namespace vh::ui {

// Takes the links a window hands to the desktop (QDesktopServices::setUrlHandler), so a test sees
// what would open in the browser or the mail program instead of opening it.
class LinkCatcher : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> opened;

 public Q_SLOTS:
  void Open(const QUrl& url) { opened.push_back(url); }
};

}  // namespace vh::ui
