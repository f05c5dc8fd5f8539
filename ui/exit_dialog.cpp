/*
 * Builds the Yes/No question asked before the client exits, with No as the default and object
 * names on both buttons so they can be looked up.
 */
#include "ui/exit_dialog.h"

#include <QAbstractButton>

namespace vh::ui {

ExitDialog::ExitDialog(QWidget* parent) : QMessageBox(parent) {
  setObjectName(QStringLiteral("frmExit"));
  setWindowTitle(QStringLiteral("Vanehold"));
  setIcon(QMessageBox::Question);
  setText(QStringLiteral("Your files are still being synced.Are you sure you want to stop running Vanehold?"));
  setInformativeText(QStringLiteral("Synchronization will automatically resume when you connect the next time."));
  setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  setDefaultButton(QMessageBox::No);
  // button() finds nothing before setStandardButtons has run, so the names must be set after it.
  yes()->setObjectName(QStringLiteral("btnYes"));
  no()->setObjectName(QStringLiteral("btnNo"));
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);
}

}  // namespace vh::ui
