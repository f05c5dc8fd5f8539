#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <functional>

#include "presentation/notice_texts.h"

namespace vh::ui {

// What a page asks the user before an operation; tests answer in the user's place.
struct UserQuestions {
  // The folder chosen in the folder browser titled `title`; empty when none was chosen.
  std::function<QString(QWidget* parent, const QString& title)> choose_folder;
  // True when the user answers Yes; No is the default button.
  std::function<bool(QWidget* parent, const presentation::QuestionText& question, QMessageBox::Icon icon)> ask;
};
// The folder browser and the message box.
UserQuestions AskTheUser();

// A message box that answers for itself, so that no window waits on it; found by its object name.
QMessageBox* ShowMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                            const QString& object_name, QWidget* parent);

}  // namespace vh::ui
