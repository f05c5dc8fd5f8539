#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <optional>

#include "presentation/shell.h"

namespace vh::ui {

// The sizes a tray host asks for; each is drawn on its own, never scaled from another.
inline constexpr int kTrayPictureSizes[] = {16, 22, 24, 32, 48};

// One tray picture drawn at `size` pixels square: a cloud on a disc, blue when connected, grey
// when not, with a turning segment on the rim in the five busy frames.
QPixmap DrawTrayPicture(presentation::TrayIcon picture, int size);
// The picture at every tray size.
QIcon TrayPictureIcon(presentation::TrayIcon picture);

// The state digit that ends a button picture's name, and the tag of a button that shows it.
inline constexpr int kSkinNormal = 1;
inline constexpr int kSkinHover = 2;
inline constexpr int kSkinSelected = 3;

// The picture named `name` (a control's name and a state digit, as "imgApply2") for a button
// whose tag is `tag`. A selected button (tag 3) keeps its picture, so nothing comes back; nor
// for a name the pack does not hold (written to the log).
std::optional<QPixmap> LoadSkinImage(const QString& name, int tag);

}  // namespace vh::ui
