/*
 * A QLabel that behaves as a clickable link. Hovering underlines it and shows the hand cursor,
 * leaving undoes both, and a left-button release over it emits clicked. OpenAddress hands an
 * address to the desktop's URL handler.
 */
#include "ui/link_label.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace vh::ui {

LinkLabel::LinkLabel(const char* object_name, const QString& text, QWidget* parent) : QLabel(text, parent) {
  setObjectName(QString::fromLatin1(object_name));
  setStyleSheet(QStringLiteral("color: #1565c0;"));
}

void LinkLabel::Underline(bool on) {
  QFont shown = font();
  shown.setUnderline(on);
  setFont(shown);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
  Underline(true);
  setCursor(Qt::PointingHandCursor);
  QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  Underline(false);
  unsetCursor();
  QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Only a release that lands inside the label counts, so pressing on it and dragging off cancels
  // the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
  QLabel::mouseReleaseEvent(event);
}

void OpenAddress(const std::string& address) {
  if (!address.empty()) QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

}  // namespace vh::ui
