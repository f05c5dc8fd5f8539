#include "ui/share_download_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "presentation/share_texts.h"
#include "ui/gui_thread.h"
#include "ui/navigation_picture.h"

namespace vh::ui {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }
QString Quoted(const std::string& text) { return QStringLiteral("\u201c") + Text(text) + QStringLiteral("\u201d"); }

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
  other_ = new QRadioButton(QStringLiteral("Other localizations (Recommended) "));
  other_->setObjectName(QStringLiteral("rbOther"));
  other_->setChecked(true);
  original_ = new QRadioButton(QStringLiteral("Original location (This option will overwrite previous files.)  "));
  original_->setObjectName(QStringLiteral("rbOriginal"));
  directory_ = new QLineEdit();
  directory_->setObjectName(QStringLiteral("edtDownloadeDirectory"));
  directory_->setReadOnly(true);
  directory_->setPlaceholderText(QStringLiteral("No folder chosen"));
  browse_ = new QPushButton(QStringLiteral("Browse"));
  browse_->setObjectName(QStringLiteral("btnRestoreBrowse"));
  browse_->setCursor(Qt::PointingHandCursor);
  connect(browse_, &QPushButton::clicked, this, &ShareDownloadPanel::Browse);
  connect(other_, &QRadioButton::toggled, this, [this](bool on) {
    directory_->setEnabled(on);
    browse_->setEnabled(on);
  });

  status_ = new QLabel();
  status_->setObjectName(QStringLiteral("lblDownloadStatus"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_->hide();

  auto* grid = new QGridLayout();
  grid->setContentsMargins(10, 8, 10, 8);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  grid->addWidget(other_, 0, 0);
  grid->addWidget(directory_, 0, 1);
  grid->addWidget(browse_, 0, 2);
  grid->addWidget(original_, 1, 0, 1, 3);
  grid->addWidget(status_, 2, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  auto* group = new QGroupBox(QStringLiteral("Download to"));
  group->setObjectName(QStringLiteral("grpDownload"));
  group->setLayout(grid);

  download_ = new NavigationPicture(QStringLiteral("imgDownload"), this);
  download_->setToolTip(QStringLiteral("Download the selected file"));
  connect(download_, &NavigationPicture::clicked, this, &ShareDownloadPanel::downloadPressed);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(download_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(group);
  column->addLayout(buttons);
}

void ShareDownloadPanel::Allow(Allowed allowed) {
  other_->setEnabled(allowed != Allowed::kNothing);
  original_->setEnabled(allowed == Allowed::kEither);
  if (allowed == Allowed::kChosenFolder) other_->setChecked(true);
  const bool chosen = allowed != Allowed::kNothing && other_->isChecked();
  directory_->setEnabled(chosen);
  browse_->setEnabled(chosen);
}

void ShareDownloadPanel::Browse() {
  const QString chosen = questions_.choose_folder(this, QString::fromLatin1(presentation::kDownloadBrowseTitle));
  if (!chosen.isEmpty()) directory_->setText(chosen);
}

void ShareDownloadPanel::Download(const index::TShareFileInfo& file, const std::string& own_folder) {
  const bool elsewhere = other_->isChecked();
  if (elsewhere && directory_->text().isEmpty()) {
    ShowMessageBox(QMessageBox::Warning, QString::fromLatin1(presentation::kSharingLowerCaption),
                   QString::fromLatin1(presentation::kNoDownloadPath), QStringLiteral("shareMessage"), this);
    return;
  }
  // The original place of a file that has none here: nothing to do.
  const std::string folder = elsewhere ? directory_->text().toStdString() : own_folder;
  if (folder.empty() || !commands_.fetch_shared_file) return;
  commands_.fetch_shared_file(file, folder, ToWindow<app::FetchOutcome, ShareDownloadPanel>(
                                                this, [file](ShareDownloadPanel& panel, app::FetchOutcome outcome) {
                                                  panel.outcome_ = outcome;
                                                  const bool fine = outcome.result == app::FetchResult::kQueued ||
                                                                    outcome.result == app::FetchResult::kAlreadyThere;
                                                  panel.status_->setStyleSheet(fine ? QStringLiteral("color: #2e7d32;")
                                                                                    : QStringLiteral("color: #c62828;"));
                                                  panel.status_->setText(OutcomeText(file, outcome));
                                                  panel.status_->show();
                                                  Q_EMIT panel.downloadAnswered();
                                                }));
}

void ShareDownloadPanel::ClearStatus() {
  status_->clear();
  status_->hide();
}

}  // namespace vh::ui
