#include "ui/check_code_picture.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace vh::ui {
namespace {

// The widest digit of the largest size drawn.
constexpr int kWidestDigit = 17;

int Below(std::mt19937& random, int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); }

// A colour written as one number with red in its lowest byte, blue in its highest.
QColor FromReference(int reference) {
  return QColor(reference & 0xff, (reference >> 8) & 0xff, (reference >> 16) & 0xff);
}

}  // namespace

QPixmap GetBitMapByDigit(int code, std::mt19937& random) {
  QPixmap picture(100, 30);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::TextAntialiasing);
  int x = 5;
  int y = 5;
  const QString digits = QString::number(code);
  for (int i = 0; i < digits.size(); ++i) {
    QFont font = painter.font();
    font.setPointSize(14 + Below(random, 5));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(FromReference(0xff0000 + Below(random, 100)));
    const QFontMetrics metrics(font);
    // Drawn from its top left corner, as the digits' heights vary.
    painter.drawText(x, y + metrics.ascent() - 4, QString(digits[i]));
    x += metrics.horizontalAdvance(digits[i]);
    // Gaps of up to 19 pixels after each digit would push the last one past the right edge,
    // where it cannot be read: a gap takes at most its share of the room the rest leaves.
    const int digits_left = static_cast<int>(digits.size()) - i - 1;
    const int room = picture.width() - 2 - x - digits_left * kWidestDigit;
    x += Below(random, std::clamp(digits_left > 0 ? room / digits_left : 1, 1, 20));
    y = Below(random, 10);
  }
  for (int line = 0; line <= 200; ++line) {
    painter.setPen(FromReference(0xf0caa6 + Below(random, 100)));
    const int from_x = Below(random, 100);
    const int from_y = Below(random, 50);
    painter.drawLine(from_x, from_y, from_x - Below(random, 10), from_y - Below(random, 10));
  }
  return picture;
}

}  // namespace vh::ui
