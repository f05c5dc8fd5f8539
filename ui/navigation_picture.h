#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace vh::ui {

// A picture button of the skin: its normal picture, the hover picture under the mouse, and the
// selected picture, which hover leaves alone, while its page is shown.
class NavigationPicture : public QAbstractButton {
  Q_OBJECT

 public:
  NavigationPicture(const QString& control, QWidget* parent);

  int tag() const { return tag_; }
  void SetDefault();  // tag 1, the normal picture
  void SetSelected();  // tag 3, the selected picture
  QSize sizeHint() const override { return picture_.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Load(int state, int tag);

  QPixmap picture_;
  int tag_ = 1;
};

}  // namespace vh::ui
