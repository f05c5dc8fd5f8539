/*
 * Combines a destination choice and a Download picture into the panel used under a shared folder's
 * files. Clicking the picture only emits downloadPressed. The owner then calls Download with the
 * selected file. Download checks the destination and asks the client through fetch_shared_file.
 * When the client answers, it keeps the outcome, writes it to the status line and emits
 * downloadAnswered. Allow turns the kind of the selected row into the choice's two switches.
 */
#include "ui/share_download_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "presentation/share_texts.h"
#include "ui/destination_choice.h"
#include "ui/gui_thread.h"
#include "ui/navigation_picture.h"

namespace vh::ui {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }
QString Quoted(const std::string& text) { return QStringLiteral("\u201c") + Text(text) + QStringLiteral("\u201d"); }

// Queued and AlreadyThere name the target folder. kNotSignedIn, and any result not listed, fall
// through to the general failure text.
QString OutcomeText(const index::TShareFileInfo& file, const app::FetchOutcome& outcome) {
  using app::FetchResult;
  switch (outcome.result) {
    case FetchResult::kQueued:
      return QStringLiteral("%1 is being downloaded to %2.").arg(Quoted(file.filename), Text(outcome.target));
    case FetchResult::kAlreadyThere:
      return QStringLiteral("%1 already holds this file; nothing needs downloading.").arg(Text(outcome.target));
    case FetchResult::kOccupied:
      return QStringLiteral("Another file named %1 is already in that folder, and it is never replaced. Please "
                            "choose another download path.")
          .arg(Quoted(file.filename));
    case FetchResult::kNoSuchFolder:
      return QStringLiteral("The chosen folder no longer exists. Please choose a download path.");
    case FetchResult::kBadName:
      return QStringLiteral("%1 cannot be saved on this computer under its name.").arg(Quoted(file.filename));
    case FetchResult::kNotSignedIn: break;
  }
  return QString::fromLatin1(presentation::kShareFailed);
}

}  // namespace

ShareDownloadPanel::ShareDownloadPanel(TrayCommands commands, UserQuestions questions, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)), questions_(std::move(questions)) {
  choice_ = new DestinationChoice(QStringLiteral("Download to"),
                                  {"grpDownload", "rbOther", "rbOriginal", "edtDownloadeDirectory", "lblDownloadStatus"},
                                  QString::fromLatin1(presentation::kDownloadBrowseTitle), questions_);

  download_ = new NavigationPicture(QStringLiteral("imgDownload"), this);
  download_->setToolTip(QStringLiteral("Download the selected file"));
  connect(download_, &NavigationPicture::clicked, this, &ShareDownloadPanel::downloadPressed);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(download_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(choice_);
  column->addLayout(buttons);
}

void ShareDownloadPanel::Allow(Allowed allowed) {
  // The first argument is false only for kNothing, and the second is true only for kEither.
  choice_->Allow(allowed != Allowed::kNothing, allowed == Allowed::kEither);
}

void ShareDownloadPanel::Download(const index::TShareFileInfo& file, const std::string& own_folder) {
  const bool elsewhere = choice_->Elsewhere();
  // Choosing elsewhere without a folder gives a warning and sends nothing to the client.
  if (elsewhere && choice_->Folder().isEmpty()) {
    ShowMessageBox(QMessageBox::Warning, QString::fromLatin1(presentation::kSharingLowerCaption),
                   QString::fromLatin1(presentation::kNoDownloadPath), QStringLiteral("shareMessage"), this);
    return;
  }
  // The original place of a file that has none here: nothing to do.
  const std::string folder = elsewhere ? choice_->Folder().toStdString() : own_folder;
  // Also returns silently when the client offers no fetch command.
  if (folder.empty() || !commands_.fetch_shared_file) return;
  commands_.fetch_shared_file(file, folder, ToWindow<app::FetchOutcome, ShareDownloadPanel>(
                                                this, [file](ShareDownloadPanel& panel, app::FetchOutcome outcome) {
                                                  panel.outcome_ = outcome;
                                                  // Only Queued and AlreadyThere count as fine. Every
                                                  // other result passes true as ShowStatus's second
                                                  // argument.
                                                  const bool fine = outcome.result == app::FetchResult::kQueued ||
                                                                    outcome.result == app::FetchResult::kAlreadyThere;
                                                  panel.choice_->ShowStatus(OutcomeText(file, outcome), !fine);
                                                  Q_EMIT panel.downloadAnswered();
                                                }));
}

void ShareDownloadPanel::ClearStatus() { choice_->ClearStatus(); }

}  // namespace vh::ui
