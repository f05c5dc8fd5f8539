/*
 * Draws the folder list's pictures with QPainter on transparent, antialiased pixmaps: the folder
 * icons, the header chevron, the selection ring, the row buttons and the stop cross. A folder icon
 * is built in layers: the shape first, then an optional cloud, then an optional badge on top. All
 * parts are sized as fractions of the requested side, so one drawing scales to any size. The
 * FolderPicture value picks the layers: here means blue and a solid outline; not here means grey,
 * a dashed outline and the badge; and the default kinds add the cloud.
 */
#include "ui/folder_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vh::ui {
namespace {

using presentation::FolderPicture;

struct FolderColours {
  QColor back, front_top, front_bottom, edge;
};

constexpr QRgb kBlue = 0xFF1E88E5;
constexpr QRgb kBlueDark = 0xFF1565C0;

QPixmap Blank(QSize size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// The folder's back with its tab, and its front, on a square of side `s`.
void DrawFolderShape(QPainter& painter, double s, const FolderColours& colours, bool dashed) {
  // All coordinates are fractions of s; the pen width s / 32 is 1 pixel at side 32.
  const double edge = s / 32.0;
  QPainterPath back;
  back.moveTo(s * 0.06, s * 0.22);
  back.quadTo(s * 0.06, s * 0.16, s * 0.12, s * 0.16);
  back.lineTo(s * 0.38, s * 0.16);
  back.lineTo(s * 0.46, s * 0.25);
  back.lineTo(s * 0.88, s * 0.25);
  back.quadTo(s * 0.94, s * 0.25, s * 0.94, s * 0.31);
  back.lineTo(s * 0.94, s * 0.78);
  back.lineTo(s * 0.06, s * 0.78);
  back.closeSubpath();
  QPen pen(colours.edge, edge);
  // Qt counts dash lengths in pen widths, so the pattern keeps its look at any size. The pen stays
  // set for the front as well, so the front is dashed too.
  if (dashed) pen.setDashPattern({2.5, 1.5});
  painter.setPen(pen);
  painter.setBrush(colours.back);
  painter.drawPath(back);

  // The gradient runs from the front's top at 0.34 s to its bottom at 0.84 s, so it spans exactly
  // the rectangle drawn below.
  QLinearGradient front_fill(0, s * 0.34, 0, s * 0.84);
  front_fill.setColorAt(0, colours.front_top);
  front_fill.setColorAt(1, colours.front_bottom);
  painter.setBrush(front_fill);
  // Drawn after the back, the front covers the back's lower part, which ends at 0.78 s.
  painter.drawRoundedRect(QRectF(s * 0.06, s * 0.34, s * 0.88, s * 0.50), s * 0.06, s * 0.06);
}

// The client's cloud, white, centred on `centre`, `width` wide.
void DrawCloud(QPainter& painter, QPointF centre, double width, const QColor& colour) {
  const double u = width / 2.0;
  QPainterPath cloud;
  // Winding fill and simplified() merge the rounded base and the two circles into one outline, so
  // the overlaps are filled once.
  cloud.setFillRule(Qt::WindingFill);
  cloud.addRoundedRect(QRectF(centre.x() - u, centre.y(), 2 * u, u * 0.62), u * 0.31, u * 0.31);
  cloud.addEllipse(QPointF(centre.x() - u * 0.42, centre.y() + u * 0.05), u * 0.40, u * 0.40);
  cloud.addEllipse(QPointF(centre.x() + u * 0.10, centre.y() - u * 0.12), u * 0.55, u * 0.55);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawPath(cloud.simplified());
}

// A small badge at the picture's lower right: an arrow down into the folder, for a folder that
// comes from the account's other computers.
void DrawComingBadge(QPainter& painter, double s) {
  const QPointF centre(s * 0.80, s * 0.80);
  // At side 32 the centre is at 25.6, 25.6 and the radius is about 6.1, so the badge reaches past
  // the folder's right edge at 30.1.
  const double r = s * 0.19;
  painter.setPen(QPen(Qt::white, s / 24.0));
  painter.setBrush(QColor(0xFF90A4AE));
  painter.drawEllipse(centre, r, r);
  painter.setPen(QPen(Qt::white, s / 16.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawLine(QPointF(centre.x(), centre.y() - r * 0.5), QPointF(centre.x(), centre.y() + r * 0.45));
  painter.drawPolyline(QPolygonF({QPointF(centre.x() - r * 0.40, centre.y() + r * 0.08),
                                  QPointF(centre.x(), centre.y() + r * 0.48),
                                  QPointF(centre.x() + r * 0.40, centre.y() + r * 0.08)}));
}

}  // namespace

QPixmap DrawFolderPicture(FolderPicture picture, int size) {
  QPixmap pixmap = Blank(QSize(size, size));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool here = picture == FolderPicture::kHere || picture == FolderPicture::kDefaultHere;
  const bool is_default = picture == FolderPicture::kDefaultHere || picture == FolderPicture::kDefaultNotHere;
  // Four cases follow: kHere is blue and solid; kDefaultHere adds a white cloud; kDefaultNotHere
  // is grey and dashed, with a grey cloud and the badge; any other value is grey and dashed, with
  // the badge only.
  const FolderColours colours = here ? FolderColours{QColor(0xFF64B5F6), QColor(0xFF42A5F5), QColor(kBlue),
                                                     QColor(kBlueDark)}
                                     : FolderColours{QColor(0xFFE3E8EC), QColor(0xFFF5F7F9), QColor(0xFFE1E6EA),
                                                     QColor(0xFF90A4AE)};
  DrawFolderShape(painter, size, colours, !here);
  if (is_default)
    DrawCloud(painter, QPointF(size * 0.5, size * 0.52), size * 0.40, here ? QColor(Qt::white) : QColor(0xFF90A4AE));
  // The badge comes last so it lies over the folder and any cloud.
  if (!here) DrawComingBadge(painter, size);
  return pixmap;
}

QPixmap DrawHeaderArrow(bool expanded) {
  QPixmap pixmap = Blank(QSize(kRowMarkSize, kRowMarkSize));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0xFF1A237E), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The chevron points down while the header is expanded and right while it is folded.
  const QPolygonF chevron = expanded ? QPolygonF({QPointF(4, 6), QPointF(8, 10), QPointF(12, 6)})
                                     : QPolygonF({QPointF(6, 4), QPointF(10, 8), QPointF(6, 12)});
  painter.drawPolyline(chevron);
  return pixmap;
}

QPixmap DrawRowMark(bool selected) {
  QPixmap pixmap = Blank(QSize(kRowMarkSize, kRowMarkSize));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(kRowMarkSize / 2.0, kRowMarkSize / 2.0);
  painter.setPen(QPen(selected ? QColor(kBlue) : QColor(0xFFB0BEC5), 1.5));
  painter.setBrush(Qt::white);
  painter.drawEllipse(centre, 5.5, 5.5);
  // A selected row gets a filled inner dot inside the ring, like a radio button.
  if (selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kBlue));
    painter.drawEllipse(centre, 3, 3);
  }
  return pixmap;
}

QPixmap DrawRowButton(RowButton button, bool hovered) {
  const bool open = button == RowButton::kOpen;
  QPixmap pixmap = Blank(open ? kOpenButtonSize : kChooseButtonSize);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Open is the quiet outline; choosing a location is the call to act, filled.
  QColor fill = open ? QColor(Qt::white) : QColor(kBlue);
  QColor edge = open ? QColor(0xFF90CAF9) : QColor(kBlueDark);
  QColor text = open ? QColor(kBlueDark) : QColor(Qt::white);
  // Hover darkens each kind: open gets a light fill and choose a darker blue, and both get a dark
  // edge.
  if (hovered) {
    fill = open ? QColor(0xFFE3F2FD) : QColor(kBlueDark);
    edge = QColor(kBlueDark);
  }
  painter.setPen(QPen(edge, 1));
  painter.setBrush(fill);
  // Inset by half a pixel, the 1-pixel border falls on pixel centres and is not cut off at the
  // pixmap's edge.
  painter.drawRoundedRect(QRectF(pixmap.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  QFont font = painter.font();
  font.setPixelSize(open ? 12 : 11);
  font.setWeight(open ? QFont::Bold : QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(text);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, open ? QStringLiteral("Open") : QStringLiteral("Choose\u2026"));
  return pixmap;
}

QPixmap DrawStopCross(bool hovered) {
  QPixmap pixmap = Blank(QSize(kStopCrossSize, kStopCrossSize));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(kStopCrossSize / 2.0, kStopCrossSize / 2.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(hovered ? QColor(0xFFE53935) : QColor(0xFFCFD8DC));
  painter.drawEllipse(centre, 7.5, 7.5);
  painter.setPen(QPen(hovered ? QColor(Qt::white) : QColor(0xFF546E7A), 1.6, Qt::SolidLine, Qt::RoundCap));
  // Each arm reaches 3 pixels from the centre, so the cross spans 6 by 6 inside the disc of radius
  // 7.5.
  constexpr double kArm = 3.0;
  painter.drawLine(centre + QPointF(-kArm, -kArm), centre + QPointF(kArm, kArm));
  painter.drawLine(centre + QPointF(-kArm, kArm), centre + QPointF(kArm, -kArm));
  return pixmap;
}

}  // namespace vh::ui
