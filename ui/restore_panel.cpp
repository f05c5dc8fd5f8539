/*
 * Builds the restore area that the history pages share: a destination choice, a bottom row of
 * buttons ending in the Restore picture, and a label of queued downloads. The page calls Restore
 * when its restorePressed handler has a version. The client's answer comes back to ShowOutcome,
 * which records it, writes the status line and emits restoreAnswered. A timer rereads the client
 * status every second, and each answer updates the downloads label and emits downloadsShown.
 */
#include "ui/restore_panel.h"

#include <QVBoxLayout>

#include "presentation/history_texts.h"
#include "ui/destination_choice.h"
#include "ui/gui_thread.h"
#include "ui/navigation_picture.h"

namespace vh::ui {
namespace {

constexpr int kRefreshMs = 1000;
constexpr const char* kBrowseTitle = "Choose a restore path";

QString Text(const std::string& text) { return QString::fromStdString(text); }
// Wraps the text in typographic double quotes.
QString Quoted(const std::string& text) { return QStringLiteral("\u201c") + Text(text) + QStringLiteral("\u201d"); }

// What the status line says of a restore the client answered.
QString OutcomeText(const app::FileVersion& version, const app::RestoreOutcome& outcome) {
  using app::RestoreResult;
  switch (outcome.result) {
    case RestoreResult::kQueued: {
      // Example: version 3 of a.txt restored to C:/r reads "Version 3 of “a.txt” is being restored
      // to C:/r."
      QString text = QStringLiteral("Version %1 of %2 is being restored to %3.")
                         .arg(QString::number(version.version), Quoted(version.file_name), Text(outcome.target));
      if (outcome.keeps_local_copy)
        text += QStringLiteral(" The file there has changes that are not backed up yet: they are kept beside it "
                               "as a conflict copy.");
      return text;
    }
    case RestoreResult::kAlreadyThere:
      return QStringLiteral("%1 already holds this version; nothing needs restoring.").arg(Text(outcome.target));
    case RestoreResult::kNoSuchFolder:
      return QStringLiteral("The chosen folder no longer exists. Please choose a restore path.");
    case RestoreResult::kNotInBackupFolder:
      return QStringLiteral("%1 is no longer in a backup folder of this computer. Please restore it to another "
                            "location.")
          .arg(Quoted(version.file_name));
    // Not being signed in has no text of its own and falls through to the general failure text
    // below.
    case RestoreResult::kNotSignedIn: break;
  }
  return QString::fromLatin1(presentation::kHistoryFailed);
}

}  // namespace

RestorePanel::RestorePanel(TrayCommands commands, UserQuestions questions, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)), questions_(std::move(questions)) {
  choice_ = new DestinationChoice(QStringLiteral("Restore to"),
                                  {"grpRestore", "rbOtherLocation", "rbOriginalLocation", "edtRestoreDirectory",
                                   "lblRestoreStatus"},
                                  QString::fromLatin1(kBrowseTitle), questions_);

  downloads_ = new QLabel();
  downloads_->setObjectName(QStringLiteral("lblRestore"));
  downloads_->setStyleSheet(QStringLiteral("color: #d32f2f; font-weight: bold;"));
  downloads_->hide();
  restore_ = new NavigationPicture(QStringLiteral("imgRestore"), this);
  restore_->setToolTip(QStringLiteral("Restore the selected version"));
  connect(restore_, &NavigationPicture::clicked, this, &RestorePanel::restorePressed);
  buttons_ = new QHBoxLayout();
  buttons_->setSpacing(10);
  buttons_->addStretch();
  buttons_->addWidget(downloads_);
  buttons_->addSpacing(6);
  buttons_->addWidget(restore_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(choice_);
  column->addLayout(buttons_);

  // Runs for the panel's whole life. The direct call below shows the count without waiting for the
  // first tick.
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, &RestorePanel::ReadDownloads);
  refresh_.start();
  ReadDownloads();
}

// The last four layout items are the stretch, the downloads label, the spacing and Restore, so
// each new button goes just before them. The first added lands at index 0 and the second at index
// 1, keeping the order of adding from left to right.
void RestorePanel::AddButton(QWidget* button) { buttons_->insertWidget(buttons_->count() - 4, button); }

void RestorePanel::Restore(const app::FileVersion& version) {
  const bool elsewhere = choice_->Elsewhere();
  // Checked before the command, so the warning shows even when there is no restore command.
  if (elsewhere && choice_->Folder().isEmpty()) {
    ShowMessageBox(QMessageBox::Warning, QString::fromLatin1(presentation::kRestoreCaption),
                   QString::fromLatin1(presentation::kNoRestorePath), QStringLiteral("historyMessage"), this);
    return;
  }
  if (!commands_.restore) return;
  // Restoring over the file itself sends an empty folder.
  app::RestoreRequest request{version, elsewhere ? choice_->Folder().toStdString() : std::string()};
  commands_.restore(std::move(request), ToWindow<app::RestoreOutcome, RestorePanel>(
                                            this, [version](RestorePanel& panel, app::RestoreOutcome outcome) {
                                              panel.ShowOutcome(version, outcome);
                                            }));
}

void RestorePanel::ShowOutcome(const app::FileVersion& version, const app::RestoreOutcome& outcome) {
  outcome_ = outcome;
  // Every other result, kNotSignedIn included, is passed to ShowStatus as not fine.
  const bool fine = outcome.result == app::RestoreResult::kQueued || outcome.result == app::RestoreResult::kAlreadyThere;
  choice_->ShowStatus(OutcomeText(version, outcome), !fine);
  // Reread at once, so a queued restore shows in the count before the next tick.
  ReadDownloads();
  Q_EMIT restoreAnswered();
}

void RestorePanel::ClearStatus() { choice_->ClearStatus(); }

void RestorePanel::ReadDownloads() {
  if (!commands_.status) return;
  commands_.status(ToWindow<app::ClientStatus, RestorePanel>(this, [](RestorePanel& panel, app::ClientStatus status) {
    const int queued = status.pending.downloads;
    // Hidden at zero; the text is still set, so it is current whenever the label shows.
    panel.downloads_->setVisible(queued > 0);
    panel.downloads_->setText(QString::number(queued) + QStringLiteral(" files download..."));
    Q_EMIT panel.downloadsShown();
  }));
}

}  // namespace vh::ui
