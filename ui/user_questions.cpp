/*
 * Supplies the real answers behind UserQuestions: QFileDialog's folder picker and a modal Yes/No
 * QMessageBox. ShowMessageBox instead shows a box and returns at once without waiting.
 */
#include "ui/user_questions.h"

#include <QFileDialog>

namespace vh::ui {

UserQuestions AskTheUser() {
  return {
      [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
      },
      [](QWidget* parent, const presentation::QuestionText& question, QMessageBox::Icon icon) {
        QMessageBox box(icon, QString::fromStdString(question.caption), QString::fromStdString(question.text),
                        QMessageBox::Yes | QMessageBox::No, parent);
        // With No as the default button, pressing Enter declines.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
      },
  };
}

QMessageBox* ShowMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                            const QString& object_name, QWidget* parent) {
  auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, parent);
  box->setObjectName(object_name);
  // The box deletes itself when closed, so the caller must not keep the returned pointer past
  // that.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  return box;
}

}  // namespace vh::ui
