/*
 * Draws the six pictures of the tour onto a white pixmap with QPainter. Small shape helpers
 * (folder, cloud, monitor, arrow, person) are combined by one drawing function per part.
 * `TourPicture` picks the part by number, and any number other than 1 to 5 gives the sixth.
 * Positions are fixed pixel offsets from the area's centre and top, so the drawings do not scale
 * with the pixmap's size.
 */
#include "ui/tour_pictures.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "ui/picture_pack.h"

namespace vh::ui {
namespace {

const QColor kBlue(0x1e, 0x88, 0xe5);
const QColor kDeepBlue(0x15, 0x65, 0xc0);
const QColor kPale(0xe3, 0xf2, 0xfd);
const QColor kFolder(0xff, 0xc1, 0x07);
const QColor kFolderBack(0xff, 0xa0, 0x00);
const QColor kGrey(0x90, 0xa4, 0xae);

// The back panel has a tab at the top. It starts at 12% of the height, then rises to the top
// between 38% and 46% of the width. The front panel covers everything from 24% down, so only the
// tab and a thin strip of the back show above it.
void DrawFolder(QPainter& p, const QRectF& r) {
  QPainterPath back;
  back.moveTo(r.left(), r.top() + r.height() * 0.12);
  back.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.12);
  back.lineTo(r.left() + r.width() * 0.46, r.top());
  back.lineTo(r.right(), r.top());
  back.lineTo(r.right(), r.bottom());
  back.lineTo(r.left(), r.bottom());
  back.closeSubpath();
  // No pen, so both panels are drawn without an outline.
  p.setPen(Qt::NoPen);
  p.setBrush(kFolderBack);
  p.drawPath(back);
  p.setBrush(kFolder);
  p.drawRoundedRect(QRectF(r.left(), r.top() + r.height() * 0.24, r.width(), r.height() * 0.76), 4, 4);
}

// Three overlapping puffs sit on a flat rounded base. For size 70, the base is 84 wide, starts 42
// left of the centre, and is 16.8 high.
void DrawCloud(QPainter& p, const QPointF& centre, double size, const QColor& colour) {
  QPainterPath cloud;
  cloud.setFillRule(Qt::WindingFill);  // the puffs overlap: one outline, no holes
  cloud.addEllipse(centre + QPointF(-size * 0.35, 0), size * 0.3, size * 0.25);
  cloud.addEllipse(centre + QPointF(0, -size * 0.12), size * 0.34, size * 0.32);
  cloud.addEllipse(centre + QPointF(size * 0.35, 0.02 * size), size * 0.28, size * 0.23);
  cloud.addRoundedRect(QRectF(centre.x() - size * 0.6, centre.y() - size * 0.02, size * 1.2, size * 0.24), 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  // `simplified()` merges the overlapping shapes into one outline before filling.
  p.drawPath(cloud.simplified());
}

void DrawMonitor(QPainter& p, const QRectF& screen) {
  p.setPen(QPen(QColor(0x37, 0x47, 0x4f), 3));
  p.setBrush(kPale);
  p.drawRoundedRect(screen, 4, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x37, 0x47, 0x4f));
  // The stand: a 10×10 neck under the screen's centre, with a 44×5 foot directly below it.
  p.drawRect(QRectF(screen.center().x() - 5, screen.bottom(), 10, 10));
  p.drawRoundedRect(QRectF(screen.center().x() - 22, screen.bottom() + 10, 44, 5), 2, 2);
}

void DrawArrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& colour) {
  p.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  // Unit direction of the line, and the normal at right angles to it. From (0,0) to (10,0), the
  // direction is (1,0), the normal is (0,1), and the head is the triangle (16,0), (2,8), (2,-8).
  const QPointF direction = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
  const QPointF normal(-direction.y(), direction.x());
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(QPolygonF{to + direction * 6, to - direction * 8 + normal * 8, to - direction * 8 - normal * 8});
}

void DrawPerson(QPainter& p, const QPointF& head, double size, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  // The head is a circle of radius 0.22×size, and the body starts 0.28×size below its centre. For
  // size 60, the radius is 13.2 and the body is 45.6×30, starting 16.8 below.
  p.drawEllipse(head, size * 0.22, size * 0.22);
  QPainterPath body;
  body.addRoundedRect(QRectF(head.x() - size * 0.38, head.y() + size * 0.28, size * 0.76, size * 0.5), size * 0.3,
                      size * 0.3);
  p.drawPath(body);
}

// "My Vanehold" on the desktop, its content safe in the cloud.
void DrawPart1(QPainter& p, const QRectF& area) {
  // Drawn back to front: the darker cloud, then the folder, then a white cloud laid over the
  // folder's face.
  DrawCloud(p, QPointF(area.center().x() + 70, area.top() + 34), 70, kPale.darker(108));
  DrawFolder(p, QRectF(area.center().x() - 60, area.top() + 20, 110, 80));
  DrawCloud(p, QPointF(area.center().x() - 5, area.top() + 66), 46, Qt::white);
}

// The tray at the bottom right of the screen, with the client's icon.
void DrawPart2(QPainter& p, const QRectF& area) {
  // The bar sits 20 px in from each side and 40 px above the bottom. Its three button shapes are
  // 30 px apart.
  const QRectF bar(area.left() + 20, area.bottom() - 40, area.width() - 40, 30);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x26, 0x32, 0x38));
  p.drawRoundedRect(bar, 6, 6);
  for (int i = 0; i < 3; ++i) {
    p.setBrush(QColor(0x54, 0x6e, 0x7a));
    p.drawRoundedRect(QRectF(bar.left() + 10 + i * 30, bar.top() + 6, 22, 18), 3, 3);
  }
  // The tray icon in its connected state, 24 px. Set 3 px down, it sits centred in the 30 px bar.
  const QPixmap icon = DrawTrayPicture(presentation::TrayIcon::Connected, 24);
  p.drawPixmap(QPointF(bar.right() - 40, bar.top() + 3), icon);
  // A pointer to it.
  DrawArrow(p, QPointF(bar.right() - 90, area.top() + 18), QPointF(bar.right() - 36, bar.top() - 6), kBlue);
}

// Two computers kept in step.
void DrawPart3(QPainter& p, const QRectF& area) {
  // Two 90×60 screens, 60 to 150 px either side of the centre. The arrows run both ways at
  // different heights.
  DrawMonitor(p, QRectF(area.center().x() - 150, area.top() + 20, 90, 60));
  DrawMonitor(p, QRectF(area.center().x() + 60, area.top() + 20, 90, 60));
  DrawArrow(p, QPointF(area.center().x() - 45, area.top() + 38), QPointF(area.center().x() + 45, area.top() + 38),
            kBlue);
  DrawArrow(p, QPointF(area.center().x() + 45, area.top() + 64), QPointF(area.center().x() - 45, area.top() + 64),
            kDeepBlue);
  // Each 40-wide folder sits 25 px in from its screen's 90-wide edge, so it is centred on that
  // screen.
  DrawFolder(p, QRectF(area.center().x() - 125, area.top() + 34, 40, 30));
  DrawFolder(p, QRectF(area.center().x() + 85, area.top() + 34, 40, 30));
}

// A browser window showing the files.
void DrawPart4(QPainter& p, const QRectF& area) {
  const QRectF window(area.center().x() - 120, area.top() + 10, 240, 96);
  p.setPen(QPen(kGrey, 2));
  p.setBrush(Qt::white);
  p.drawRoundedRect(window, 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(kPale);
  // A title strip 18 px high across the window, with an address field on it.
  p.drawRoundedRect(QRectF(window.left() + 1, window.top() + 1, window.width() - 2, 18), 5, 5);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(window.left() + 40, window.top() + 4, window.width() - 60, 11), 5, 5);
  for (int i = 0; i < 3; ++i) {
    // Three dots, made 0%, 20% and 40% lighter in turn.
    p.setBrush(QColor(0xef, 0x53, 0x50).lighter(100 + i * 20));
    p.drawEllipse(QPointF(window.left() + 10 + i * 9, window.top() + 10), 3, 3);
  }
  for (int i = 0; i < 4; ++i) DrawFolder(p, QRectF(window.left() + 22 + i * 54, window.top() + 40, 36, 28));
  p.setPen(QPen(kBlue, 3));
  p.setBrush(Qt::NoBrush);
  // The globe overlaps the window's bottom-right corner. It is an outer circle, a narrower ellipse
  // for a meridian, and a line for the equator.
  const QPointF globe(window.right() - 8, window.bottom() - 6);
  p.setBrush(Qt::white);
  p.drawEllipse(globe, 20, 20);
  p.drawEllipse(globe, 9, 20);
  p.drawLine(globe - QPointF(20, 0), globe + QPointF(20, 0));
}

// A folder shared with two people.
void DrawPart5(QPainter& p, const QRectF& area) {
  DrawFolder(p, QRectF(area.center().x() - 50, area.top() + 24, 100, 74));
  DrawPerson(p, QPointF(area.center().x() - 110, area.top() + 36), 60, kBlue);
  DrawPerson(p, QPointF(area.center().x() + 110, area.top() + 36), 60, kDeepBlue);
  // The folder's edges lie 50 px either side of the centre. Each arrow starts 6 px outside an edge
  // and points out towards one person.
  DrawArrow(p, QPointF(area.center().x() - 56, area.top() + 60), QPointF(area.center().x() - 80, area.top() + 60),
            kGrey);
  DrawArrow(p, QPointF(area.center().x() + 56, area.top() + 60), QPointF(area.center().x() + 80, area.top() + 60),
            kGrey);
}

// A file with its public link.
void DrawPart6(QPainter& p, const QRectF& area) {
  const QRectF page(area.center().x() - 100, area.top() + 12, 70, 90);
  QPainterPath sheet;
  sheet.moveTo(page.topLeft());
  // The top-right corner is cut back by 18 px each way for a folded corner.
  sheet.lineTo(page.right() - 18, page.top());
  sheet.lineTo(page.right(), page.top() + 18);
  sheet.lineTo(page.bottomRight());
  sheet.lineTo(page.bottomLeft());
  sheet.closeSubpath();
  p.setPen(QPen(kGrey, 2));
  p.setBrush(Qt::white);
  p.drawPath(sheet);
  // Four text lines, 12 px apart.
  for (int i = 0; i < 4; ++i)
    p.drawLine(QPointF(page.left() + 12, page.top() + 34 + i * 12), QPointF(page.right() - 12, page.top() + 34 + i * 12));
  p.setPen(QPen(kBlue, 7, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const QPointF link(area.center().x() + 50, area.top() + 56);
  // Two chain links, each 48 wide: one spans x−44 to x+4, the other x−4 to x+44, so they overlap
  // by 8 px.
  p.drawRoundedRect(QRectF(link.x() - 44, link.y() - 12, 48, 24), 12, 12);
  p.drawRoundedRect(QRectF(link.x() - 4, link.y() - 12, 48, 24), 12, 12);
}

}  // namespace

QPixmap TourPicture(int part, int width, int height) {
  QPixmap picture(width, height);
  // A new QPixmap's contents are undefined, so it is filled before anything is drawn.
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area(0, 0, width, height);
  switch (part) {
    case 1: DrawPart1(p, area); break;
    case 2: DrawPart2(p, area); break;
    case 3: DrawPart3(p, area); break;
    case 4: DrawPart4(p, area); break;
    case 5: DrawPart5(p, area); break;
    default: DrawPart6(p, area); break;
  }
  return picture;
}

}  // namespace vh::ui
