/*
 * Paints the history pages' icons at run time with QPainter instead of loading them. Each picture
 * is a transparent square whose side is the requested size, and every shape is placed by fractions
 * of that side so it scales. A file picture is a folded sheet whose coloured band comes from
 * matching the name against file categories. Event pictures are picked by number and are mostly
 * round gradient badges with a white mark drawn by a small lambda. Root and folder icons reuse the
 * tray and folder pictures drawn elsewhere.
 */
#include "ui/history_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <string>

#include "presentation/recycle_filter.h"
#include "ui/folder_pictures.h"
#include "ui/picture_pack.h"

namespace vh::ui {
namespace {

using presentation::FileCategory;

constexpr QRgb kBlue = 0xFF1E88E5;
constexpr QRgb kBlueDark = 0xFF1565C0;
constexpr QRgb kGreen = 0xFF43A047;
constexpr QRgb kOrange = 0xFFFB8C00;
constexpr QRgb kRed = 0xFFE53935;
constexpr QRgb kTeal = 0xFF00897B;

// Every picture starts transparent, so whatever lies outside the drawn shapes shows the background
// of the tree or panel.
QPixmap Blank(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// Tries the categories in kKinds order and returns the colour of the first whose check accepts the
// name. A name that none accepts gets the grey fallback.
QColor BandColour(std::string_view file_name) {
  struct Kind {
    FileCategory category;
    QRgb colour;
  };
  // Music before video: a name both hold (".mp4") is drawn as a film.
  constexpr Kind kKinds[] = {{FileCategory::kDocuments, kBlue},
                             {FileCategory::kPictures, kGreen},
                             {FileCategory::kVideo, kRed},
                             {FileCategory::kMusic, 0xFF8E24AA}};
  for (const Kind& kind : kKinds)
    if (presentation::CheckFileExtended(static_cast<int>(kind.category), file_name)) return QColor(kind.colour);
  return QColor(0xFF90A4AE);
}

// A sheet with its top right corner folded, on a square of side `s`.
void DrawSheet(QPainter& painter, double s, const QColor& band) {
  // All coordinates are fractions of s. For s = 16 they are left 2.88, right 13.12, top 0.96,
  // bottom 15.04 and fold 3.52, so the cut corner runs from (9.6, 0.96) to (13.12, 4.48).
  const double left = s * 0.18, right = s * 0.82, top = s * 0.06, bottom = s * 0.94, fold = s * 0.22;
  QPainterPath sheet;
  sheet.moveTo(left, top);
  sheet.lineTo(right - fold, top);
  sheet.lineTo(right, top + fold);
  sheet.lineTo(right, bottom);
  sheet.lineTo(left, bottom);
  sheet.closeSubpath();
  // The outline is at least one pixel wide: at s = 16, s / 24 is about 0.67 and is raised to 1.0.
  painter.setPen(QPen(QColor(0xFF78909C), std::max(1.0, s / 24.0)));
  painter.setBrush(Qt::white);
  painter.drawPath(sheet);
  painter.setPen(Qt::NoPen);
  painter.setBrush(band);
  // The band sits 0.04 s in from each side of the sheet and ends 0.08 s above its bottom. At s =
  // 16 it is 8.96 wide and 3.52 high.
  painter.drawRect(QRectF(left + s * 0.04, bottom - s * 0.30, right - left - s * 0.08, s * 0.22));
  QPainterPath corner;
  corner.moveTo(right - fold, top);
  corner.lineTo(right - fold, top + fold);
  corner.lineTo(right, top + fold);
  corner.closeSubpath();
  // The folded corner is filled as a light triangle over the cut edge, after the band.
  painter.setBrush(QColor(0xFFCFD8DC));
  painter.drawPath(corner);
  // Lines of text above the band, once there is room for them.
  if (s >= 24) {
    // At s = 32 the lines start at 11.52 and step by 2.88 while y stays below 19.2. That gives
    // three lines, at 11.52, 14.40 and 17.28, all above the band.
    painter.setPen(QPen(QColor(0xFFB0BEC5), s / 32.0));
    for (double y = top + fold + s * 0.08; y < bottom - s * 0.34; y += s * 0.09)
      painter.drawLine(QPointF(left + s * 0.10, y), QPointF(right - s * 0.10, y));
  }
}

// A round badge of `colour` filling the square, with a white mark drawn by `mark`.
template <typename Mark>
QPixmap Badge(int size, QRgb colour, Mark mark) {
  QPixmap pixmap = Blank(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  QLinearGradient fill(0, 0, 0, s);
  // The fill runs from a lighter shade at the top to the plain colour at the bottom, inside a
  // darker rim.
  fill.setColorAt(0, QColor(colour).lighter(118));
  fill.setColorAt(1, QColor(colour));
  painter.setPen(QPen(QColor(colour).darker(120), s / 24.0));
  painter.setBrush(fill);
  // The circle is inset by 0.08 s on each side, so its rim is not clipped at the pixmap's edge.
  painter.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
  // The pen and brush for the mark are set here, so each mark lambda only draws white strokes
  // unless it changes them itself, as the pencil's tip does.
  painter.setPen(QPen(Qt::white, s / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  // The mark gets the side as a double, so its fractions work at any size.
  mark(painter, s);
  return pixmap;
}

// Every event: three lines of a list.
QPixmap DrawListPicture(int size) {
  QPixmap pixmap = Blank(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  painter.setPen(QPen(QColor(0xFF90A4AE), s / 24.0));
  painter.setBrush(QColor(0xFFF5F7F9));
  painter.drawRoundedRect(QRectF(s * 0.10, s * 0.12, s * 0.80, s * 0.76), s * 0.10, s * 0.10);
  // Three rows at 0.32, 0.50 and 0.68 of s, each a blue dot followed by a grey line. At s = 24
  // they lie at y = 7.68, 12 and 16.32.
  for (int line = 0; line < 3; ++line) {
    const double y = s * (0.32 + line * 0.18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kBlue));
    painter.drawEllipse(QPointF(s * 0.26, y), s * 0.05, s * 0.05);
    painter.setPen(QPen(QColor(0xFF546E7A), s / 14.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(s * 0.38, y), QPointF(s * 0.76, y));
  }
  return pixmap;
}

}  // namespace

// The tray picture in its connected state stands for the root, drawn at tree node size.
QIcon RootNodeIcon() { return QIcon(DrawTrayPicture(presentation::TrayIcon::Connected, kNodePictureSize)); }

QIcon FolderNodeIcon() {
  return QIcon(DrawFolderPicture(presentation::FolderPicture::kHere, kNodePictureSize));
}

QPixmap DrawFilePicture(std::string_view file_name, int size) {
  QPixmap pixmap = Blank(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Only the band colour depends on the name; the sheet's shape is the same for every file.
  DrawSheet(painter, size, BandColour(file_name));
  return pixmap;
}

QIcon FileNodeIcon(std::string_view file_name) { return QIcon(DrawFilePicture(file_name)); }

QPixmap DrawEventPicture(int picture, int size) {
  switch (picture) {
    case 0: return DrawListPicture(size);
    case 1: return DrawFolderPicture(presentation::FolderPicture::kHere, size);
    case 2: return DrawFilePicture("", size);
    case 3:
      // Added: a plus made of two lines crossing at the centre.
      return Badge(size, kGreen, [](QPainter& p, double s) {
        p.drawLine(QPointF(s * 0.5, s * 0.30), QPointF(s * 0.5, s * 0.70));
        p.drawLine(QPointF(s * 0.30, s * 0.5), QPointF(s * 0.70, s * 0.5));
      });
    case 4:
      return Badge(size, kOrange, [](QPainter& p, double s) {
        // A pencil, drawn as its shaft and its tip.
        p.drawLine(QPointF(s * 0.36, s * 0.64), QPointF(s * 0.66, s * 0.34));
        // The tip uses a thinner pen and a white brush, so the triangle is filled solid while the
        // shaft is only a stroke.
        p.setPen(QPen(Qt::white, s / 16.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(s * 0.28, s * 0.72), QPointF(s * 0.32, s * 0.58), QPointF(s * 0.42, s * 0.68)}));
      });
    case 5:
      return Badge(size, kRed, [](QPainter& p, double s) {
        // Deleted: two diagonals forming a cross.
        p.drawLine(QPointF(s * 0.34, s * 0.34), QPointF(s * 0.66, s * 0.66));
        p.drawLine(QPointF(s * 0.34, s * 0.66), QPointF(s * 0.66, s * 0.34));
      });
    case 6:
      return Badge(size, kTeal, [](QPainter& p, double s) {
        // A turn back: most of a circle and the arrow head at its open end.
        const QRectF ring(s * 0.30, s * 0.30, s * 0.40, s * 0.40);
        // Qt measures arc angles in sixteenths of a degree. The arc starts at 100 degrees and
        // sweeps 280, leaving an 80 degree gap between 20 and 100 degrees.
        p.drawArc(ring, 100 * 16, 280 * 16);
        p.drawPolyline(QPolygonF({QPointF(s * 0.30, s * 0.26), QPointF(s * 0.45, s * 0.30), QPointF(s * 0.40, s * 0.44)}));
      });
    case 8:
      return Badge(size, kBlueDark, [](QPainter& p, double s) {
        // Downloaded: a vertical shaft with a head pointing down.
        p.drawLine(QPointF(s * 0.5, s * 0.28), QPointF(s * 0.5, s * 0.68));
        p.drawPolyline(QPolygonF({QPointF(s * 0.34, s * 0.52), QPointF(s * 0.5, s * 0.70), QPointF(s * 0.66, s * 0.52)}));
      });
    // Any number without a case gets an empty transparent square.
    default: return Blank(size);
  }
}

// Drawn at the detail panel's larger size; a file gets the sheet with no name to colour its band
// by.
QPixmap DrawEventSubjectPicture(bool folder) {
  return folder ? DrawFolderPicture(presentation::FolderPicture::kHere, kDetailPictureSize)
                : DrawFilePicture("", kDetailPictureSize);
}

}  // namespace vh::ui
