/*
 * Draws at run time every picture the windows use. The tray pictures are a disc with a white
 * cloud, plus a turning rim segment in the busy frames. The skin buttons are rounded, captioned
 * rectangles whose look follows a state digit. LoadSkinImage splits a name such as imgApply2 into
 * a control and a state and draws that button from the table.
 */
#include "ui/picture_pack.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>

#include "base/error_log.h"

namespace vh::ui {
namespace {

using presentation::TrayIcon;

struct DiscColours {
  QColor top, bottom, edge;
};

constexpr QRgb kBlueTop = 0xFF42A5F5, kBlueBottom = 0xFF1E88E5, kBlueEdge = 0xFF1565C0;
constexpr QRgb kGreyTop = 0xFFBDBDBD, kGreyBottom = 0xFF8E8E8E, kGreyEdge = 0xFF6E6E6E;

// Maps the five busy frames to steps 0 to 4; -1 marks every other picture, which gets no rim
// segment.
int BusyFrame(TrayIcon picture) {
  switch (picture) {
    case TrayIcon::Frame0: return 0;
    case TrayIcon::Frame1: return 1;
    case TrayIcon::Frame2: return 2;
    case TrayIcon::Frame3: return 3;
    case TrayIcon::Frame4: return 4;
    default: return -1;
  }
}

// The cloud on a disc of radius 1 centred on the origin: a pill for its base and three bumps.
QPainterPath UnitCloud() {
  QPainterPath cloud;
  // Winding fill plus simplified() merges the overlapping pill and bumps into one outline, so the
  // overlaps paint as one white shape.
  cloud.setFillRule(Qt::WindingFill);
  constexpr double kDown = 0.06;  // centres the cloud's height on the disc
  cloud.addRoundedRect(QRectF(-0.62, 0.0 + kDown, 1.24, 0.38), 0.19, 0.19);
  cloud.addEllipse(QPointF(-0.30, 0.02 + kDown), 0.28, 0.28);
  cloud.addEllipse(QPointF(0.08, -0.12 + kDown), 0.38, 0.38);
  cloud.addEllipse(QPointF(0.40, 0.08 + kDown), 0.24, 0.24);
  return cloud.simplified();
}

void DrawDisc(QPainter& painter, QPointF centre, double radius, const DiscColours& colours, double edge) {
  QLinearGradient fill(centre.x(), centre.y() - radius, centre.x(), centre.y() + radius);
  fill.setColorAt(0, colours.top);
  fill.setColorAt(1, colours.bottom);
  painter.setPen(QPen(colours.edge, edge));
  painter.setBrush(fill);
  // The pen is centred on the outline, so shrinking by half the edge keeps the stroke inside
  // radius; the gradient runs from the disc's top to its bottom.
  painter.drawEllipse(centre, radius - edge / 2, radius - edge / 2);
}

void DrawCloud(QPainter& painter, QPointF centre, double scale) {
  QTransform place;
  place.translate(centre.x(), centre.y());
  place.scale(scale, scale);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  // The unit cloud is scaled by `scale` and moved to the centre, so `scale` is the cloud disc's
  // radius in pixels.
  painter.drawPath(place.map(UnitCloud()));
}

// The rim as a dark track with a white segment inside it (so it keeps an outline on a light
// panel), a fifth of a turn further on each frame.
void DrawTurningSegment(QPainter& painter, QPointF centre, double radius, double width, int frame) {
  const double track = radius - width / 2;
  const QRectF ring(centre.x() - track, centre.y() - track, 2 * track, 2 * track);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(kBlueEdge), width, Qt::SolidLine, Qt::FlatCap));
  painter.drawEllipse(ring);
  painter.setPen(QPen(Qt::white, std::max(1.0, width * 0.5), Qt::SolidLine, Qt::RoundCap));
  constexpr int kSpanDegrees = 110;
  // Qt angles count counter-clockwise from three o'clock. Frame 0 starts at 90 (the top), frame 1
  // at 18 and frame 4 at -198, so the five steps of 72 degrees make one turn.
  const int start_degrees = 90 - frame * 72;  // clockwise, starting at the top
  // Both values are in sixteenths of a degree; the negative span draws the 110-degree arc
  // clockwise.
  painter.drawArc(ring, start_degrees * 16, -kSpanDegrees * 16);
}

}  // namespace

QPixmap DrawTrayPicture(TrayIcon picture, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);

  const bool grey = picture == TrayIcon::Disconnected;
  const DiscColours colours = grey ? DiscColours{QColor(kGreyTop), QColor(kGreyBottom), QColor(kGreyEdge)}
                                   : DiscColours{QColor(kBlueTop), QColor(kBlueBottom), QColor(kBlueEdge)};
  const QPointF centre(size / 2.0, size / 2.0);
  // A small margin keeps the antialiased edge inside the pixmap. At 16 pixels the radius is 8 -
  // 0.5 = 7.5 and the edge is 1; at 48 the radius is 24 - 1.44 = 22.56 and the edge is 2.
  const double radius = size / 2.0 - std::max(0.5, size * 0.03);
  const double edge = std::max(1.0, size / 24.0);
  DrawDisc(painter, centre, radius, colours, edge);

  const int frame = BusyFrame(picture);
  if (frame < 0) {
    DrawCloud(painter, centre, radius * 0.92);
    return pixmap;
  }
  // The segment turns on the rim, leaving the cloud as large as it can be.
  const double ring_width = std::max(2.2, size * 0.13);
  DrawTurningSegment(painter, centre, radius, ring_width, frame);
  DrawCloud(painter, centre, (radius - ring_width) * 0.98);
  return pixmap;
}

QIcon TrayPictureIcon(TrayIcon picture) {
  QIcon icon;
  for (int size : kTrayPictureSizes) icon.addPixmap(DrawTrayPicture(picture, size));
  return icon;
}

namespace {

struct SkinButton {
  const char* control;
  const char* caption;
  QSize size;
};

// The picture buttons of the windows: the service centre's navigation, the options' Apply, the
// folders page's two buttons, the history pages' buttons, and the file links' and referral's.
constexpr QSize kNavigationSize(170, 40);
const SkinButton kSkinButtons[] = {
    {"imgVHFolder", "Vanehold Folders", kNavigationSize},
    {"imgPreviousVersions", "Versions", kNavigationSize},
    {"imgRecycleBin", "Undelete Files", kNavigationSize},
    {"imgSharedFolders", "Shared Folders", kNavigationSize},
    {"imgShareFiles", "Shared Files", kNavigationSize},
    {"imgOption", "Option", kNavigationSize},
    {"imgRecenEvents", "Recent Events", kNavigationSize},
    {"imgServiceState", "Service State", kNavigationSize},
    {"imgApply", "Apply", QSize(90, 30)},
    {"imgAddFolder", "+  Add Folder...", QSize(136, 32)},
    {"imgPemanentlyRemove", "Permanently Remove...", QSize(168, 32)},
    {"imgRestore", "Restore", QSize(96, 30)},
    {"imgFilter", "Filter...", QSize(90, 30)},
    {"imgEmptyDeletedFiles", "Empty Recycle Bin", QSize(144, 30)},
    {"imgRefresh", "Refresh", QSize(90, 30)},
    {"imgEmpty", "Empty", QSize(90, 30)},
    {"imgOK", "OK", QSize(80, 28)},
    {"imgCancel", "Cancel", QSize(80, 28)},
    {"imgCopy", "Copy", QSize(70, 26)},
    {"imgEdit", "Edit", QSize(80, 28)},
    {"imgDelete", "Delete", QSize(80, 28)},
    {"imgFileAdd", "File Add...", QSize(100, 28)},
    {"imgReferFriends", "Refer Friends", QSize(120, 30)},
    {"imgDownload", "Download", QSize(104, 30)},
    {"imgInvite", "Invite", QSize(80, 28)},
};

QPixmap DrawSkinButton(const SkinButton& button, int state) {
  struct Look {
    QRgb fill, edge, text;
  };
  // Selected is solid blue with white bold text, hover is light blue with blue text, and any other
  // state, normal included, is grey.
  const Look look = state == kSkinSelected ? Look{kBlueBottom, kBlueEdge, 0xFFFFFFFF}
                    : state == kSkinHover  ? Look{0xFFE3F2FD, 0xFF90CAF9, kBlueEdge}
                                           : Look{0xFFF1F3F4, 0xFFCFD8DC, 0xFF37474F};
  QPixmap pixmap(button.size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(look.edge), 1));
  painter.setBrush(QColor(look.fill));
  painter.drawRoundedRect(QRectF(pixmap.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  QFont font = painter.font();
  // The caption's pixel size is 7/20 of the height with integer division: 40 gives 14, 30 gives 10
  // and 28 gives 9.
  font.setPixelSize(button.size.height() * 7 / 20);
  font.setBold(state == kSkinSelected);
  painter.setFont(font);
  painter.setPen(QColor(look.text));
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromLatin1(button.caption));
  return pixmap;
}

}  // namespace

std::optional<QPixmap> LoadSkinImage(const QString& name, int tag) {
  // A selected caller keeps its current picture; this return is not logged.
  if (tag == kSkinSelected) return std::nullopt;
  // The lazy name group leaves the final digit 1, 2 or 3 to the second group, so imgApply2 splits
  // into imgApply and 2; the expression is built only once.
  static const QRegularExpression kName(QStringLiteral("^(\\w+?)([1-3])$"));
  const QRegularExpressionMatch match = kName.match(name);
  if (match.hasMatch()) {
    for (const SkinButton& button : kSkinButtons)
      if (match.captured(1) == QLatin1String(button.control))
        return DrawSkinButton(button, match.captured(2).toInt());
  }
  // Reached by a name without a trailing 1 to 3, or by a control missing from the table.
  base::WriteErrorLog("LoadSkinImage", "no picture named " + name.toStdString());
  return std::nullopt;
}

}  // namespace vh::ui
