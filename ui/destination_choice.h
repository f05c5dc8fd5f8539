#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/user_questions.h"

namespace vh::ui {

// The object names a window gives the parts of its choice, which its tests look them up by.
struct DestinationNames {
  const char* group;
  const char* other;
  const char* original;
  const char* directory;
  const char* status;
};

// Where fetched files go: another folder (the default, chosen with the folder browser) or their
// original place, which overwrites. Below the choice, a line that says what the last request came to.
class DestinationChoice : public QGroupBox {
  Q_OBJECT

 public:
  DestinationChoice(const QString& title, const DestinationNames& names, QString browse_title, UserQuestions questions,
                    QWidget* parent = nullptr);

  // The other folder is chosen, rather than the original place.
  bool Elsewhere() const { return other_->isChecked(); }
  // The other folder; empty before one was chosen.
  QString Folder() const { return directory_->text(); }
  // Which of the two the selection allows; with only the other folder allowed, it is chosen.
  void Allow(bool other, bool original);
  void ShowStatus(const QString& text, bool warning);
  void ClearStatus();

 private:
  void Browse();
  // The folder field and its button count only while the other folder is allowed and chosen.
  void EnableFolder();

  QString browse_title_;
  UserQuestions questions_;
  bool other_allowed_ = true;
  QRadioButton* other_;
  QRadioButton* original_;
  QLineEdit* directory_;
  QPushButton* browse_;
  QLabel* status_;
};

}  // namespace vh::ui
