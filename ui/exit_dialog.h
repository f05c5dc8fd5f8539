#pragma once

#include <QMessageBox>

namespace vh::ui {

// Asked every time Exit is chosen, whether or not work is under way: Yes ends the client, No
// (the default) keeps it running. Application-modal; deletes itself when answered.
class ExitDialog : public QMessageBox {
 public:
  explicit ExitDialog(QWidget* parent = nullptr);

  QAbstractButton* yes() const { return button(QMessageBox::Yes); }
  QAbstractButton* no() const { return button(QMessageBox::No); }
};

}  // namespace vh::ui
