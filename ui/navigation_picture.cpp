/*
 * A skin button that paints whatever picture LoadSkinImage last gave it, while tag_ records
 * whether the button is selected.
 */
#include "ui/navigation_picture.h"

#include <QPainter>

#include "ui/picture_pack.h"

namespace vh::ui {

NavigationPicture::NavigationPicture(const QString& control, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(control);
  setCursor(Qt::PointingHandCursor);
  SetDefault();
  setFixedSize(picture_.size());
}

void NavigationPicture::Load(int state, int tag) {
  // An empty answer, whether for an unknown name or a selected button, keeps the current picture
  // and skips repainting.
  if (auto picture = LoadSkinImage(objectName() + QString::number(state), tag)) {
    picture_ = *picture;
    update();
  }
}

void NavigationPicture::SetDefault() {
  tag_ = kSkinNormal;
  Load(kSkinNormal, tag_);
}

void NavigationPicture::SetSelected() {
  Load(kSkinSelected, kSkinNormal);
  // The tag is set after loading: passing the normal tag lets the selected picture load, and tag 3
  // set afterwards makes later hover and leave reloads come back empty.
  tag_ = kSkinSelected;
}

void NavigationPicture::paintEvent(QPaintEvent*) { QPainter(this).drawPixmap(0, 0, picture_); }

void NavigationPicture::enterEvent(QEnterEvent*) { Load(kSkinHover, tag_); }

void NavigationPicture::leaveEvent(QEvent*) { Load(kSkinNormal, tag_); }

}  // namespace vh::ui
