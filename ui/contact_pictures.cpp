/*
 * Paints the contacts window's group pictures with QPainter. Draw renders one picture at a given
 * pixel size on a transparent square, using DrawPerson for each figure, and GroupIcon bundles two
 * sizes of it into an icon.
 */
#include "ui/contact_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vh::ui {
namespace {

// The colours are ARGB with a fully opaque alpha byte.
constexpr QRgb kBlue = 0xFF1E88E5;
constexpr QRgb kPaleBlue = 0xFF90CAF9;
constexpr QRgb kCard = 0xFFE3F2FD;
constexpr QRgb kEdge = 0xFF1565C0;

// A head and shoulders in a square of `size` whose top left is `at`.
void DrawPerson(QPainter& painter, QPointF at, double size, QColor colour) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  // The head is a circle of radius 0.22 size, centred across and 0.3 of the way down.
  painter.drawEllipse(QPointF(at.x() + size / 2, at.y() + size * 0.3), size * 0.22, size * 0.22);
  QPainterPath shoulders;
  shoulders.moveTo(at.x() + size * 0.1, at.y() + size);
  // The shoulders are a curve from 0.1 to 0.9 across the bottom edge, bulging up to about half
  // height, closed along the bottom.
  shoulders.cubicTo(at.x() + size * 0.1, at.y() + size * 0.5, at.x() + size * 0.9, at.y() + size * 0.5,
                    at.x() + size * 0.9, at.y() + size);
  shoulders.closeSubpath();
  painter.drawPath(shoulders);
}

QPixmap Draw(GroupPicture picture, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  switch (picture) {
    case GroupPicture::kAllContacts:
      // The pale figure is drawn first, so the larger blue one overlaps it in front.
      DrawPerson(painter, QPointF(s * 0.32, s * 0.08), s * 0.66, QColor(kPaleBlue));
      DrawPerson(painter, QPointF(s * 0.02, s * 0.26), s * 0.72, QColor(kBlue));
      break;
    case GroupPicture::kGroup:
      painter.setPen(QPen(QColor(kEdge), 1));
      painter.setBrush(QColor(kCard));
      // The half-pixel inset keeps the 1-pixel edge on whole pixels inside the square.
      painter.drawRoundedRect(QRectF(0.5, s * 0.12, s - 1, s * 0.78), 3, 3);
      DrawPerson(painter, QPointF(s * 0.2, s * 0.2), s * 0.6, QColor(kBlue));
      break;
    case GroupPicture::kRecent: {
      painter.setPen(QPen(QColor(kEdge), 1.2));
      painter.setBrush(QColor(kCard));
      const QPointF centre(s / 2, s / 2);
      painter.drawEllipse(centre, s / 2 - 1, s / 2 - 1);
      painter.setPen(QPen(QColor(kEdge), 1.6, Qt::SolidLine, Qt::RoundCap));
      // Clock hands from the centre: one straight up, one to the lower right.
      painter.drawLine(centre, QPointF(centre.x(), s * 0.22));
      painter.drawLine(centre, QPointF(s * 0.72, s * 0.62));
      break;
    }
  }
  return pixmap;
}

}  // namespace

QIcon GroupIcon(GroupPicture picture) {
  QIcon icon;
  // Both 20 and 40 pixel versions are added, so QIcon can pick the sharper one on high-density
  // screens.
  for (int size : {kGroupPictureSize, kGroupPictureSize * 2}) icon.addPixmap(Draw(picture, size));
  return icon;
}

}  // namespace vh::ui
