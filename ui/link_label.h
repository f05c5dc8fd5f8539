#pragma once

#include <QLabel>

#include <string>

namespace vh::ui {

// A text that acts as a link: blue, underlined with the hand cursor while the mouse is over it,
// clicked with the left button.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  LinkLabel(const char* object_name, const QString& text, QWidget* parent = nullptr);

 Q_SIGNALS:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Underline(bool on);
};

// Opens an address in the browser (or the mail program); an empty one opens nothing.
void OpenAddress(const std::string& address);

}  // namespace vh::ui
