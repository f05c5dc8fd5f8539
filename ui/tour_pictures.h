#pragma once

#include <QPixmap>

namespace vh::ui {

// The picture below the text of tour page `part` (1 to 6), drawn at `width` by `height`.
QPixmap TourPicture(int part, int width, int height);

}  // namespace vh::ui
