#pragma once

#include <QPixmap>

#include "presentation/folder_rows.h"

namespace vh::ui {

// The pictures of the backup folders page, drawn rather than loaded so they stay sharp on any
// screen.

inline constexpr int kFolderPictureSize = 32;
inline constexpr int kRowMarkSize = 16;
// Open leaves room for the cross beside it; choosing a location never shares its row with one.
inline constexpr QSize kOpenButtonSize(58, 26);
inline constexpr QSize kChooseButtonSize(65, 26);
inline constexpr int kStopCrossSize = 20;

// A folder: blue when it is here, pale and dashed when it is not; the default folder carries the
// client's cloud.
QPixmap DrawFolderPicture(presentation::FolderPicture picture, int size = kFolderPictureSize);
// The header's arrow: pointing down when its folders are shown, right when they are folded.
QPixmap DrawHeaderArrow(bool expanded);
// The mark at a folder row's left: a ring, filled on the selected row.
QPixmap DrawRowMark(bool selected);

// The button at a folder row's right.
enum class RowButton { kOpen, kChooseLocation };
QPixmap DrawRowButton(RowButton button, bool hovered);
// The small cross that stops backing a folder up; red under the pointer.
QPixmap DrawStopCross(bool hovered);

}  // namespace vh::ui
