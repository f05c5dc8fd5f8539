#pragma once

#include <QPixmap>

#include <random>

namespace vh::ui {

// The sign-up page's check code as a picture a person reads and a script does not: 100 by 30,
// each digit in its own blue, size and height, crossed by 201 short pale strokes.
QPixmap GetBitMapByDigit(int code, std::mt19937& random);

}  // namespace vh::ui
