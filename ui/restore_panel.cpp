#include "ui/restore_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "presentation/history_texts.h"
#include "ui/gui_thread.h"
#include "ui/navigation_picture.h"

namespace vh::ui {
namespace {

constexpr int kRefreshMs = 1000;
constexpr const char* kBrowseTitle = "Choose a restore path";

QString Text(const std::string& text) { return QString::fromStdString(text); }
QString Quoted(const std::string& text) { return QStringLiteral("\u201c") + Text(text) + QStringLiteral("\u201d"); }

// What the status line says of a restore the client answered.
QString OutcomeText(const app::FileVersion& version, const app::RestoreOutcome& outcome) {
  using app::RestoreResult;
  switch (outcome.result) {
    case RestoreResult::kQueued: {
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
    case RestoreResult::kNotSignedIn: break;
  }
  return QString::fromLatin1(presentation::kHistoryFailed);
}

}  // namespace

RestorePanel::RestorePanel(TrayCommands commands, UserQuestions questions, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)), questions_(std::move(questions)) {
  other_location_ = new QRadioButton(QStringLiteral("Other localizations (Recommended) "));
  other_location_->setObjectName(QStringLiteral("rbOtherLocation"));
  other_location_->setChecked(true);
  original_location_ = new QRadioButton(QStringLiteral("Original location (This option will overwrite previous files.)  "));
  original_location_->setObjectName(QStringLiteral("rbOriginalLocation"));
  directory_ = new QLineEdit();
  directory_->setObjectName(QStringLiteral("edtRestoreDirectory"));
  directory_->setReadOnly(true);
  directory_->setPlaceholderText(QStringLiteral("No folder chosen"));
  browse_ = new QPushButton(QStringLiteral("Browse"));
  browse_->setObjectName(QStringLiteral("btnRestoreBrowse"));
  browse_->setCursor(Qt::PointingHandCursor);
  connect(browse_, &QPushButton::clicked, this, &RestorePanel::Browse);
  // The folder belongs to the other location: it is greyed while the file's own place is chosen.
  connect(other_location_, &QRadioButton::toggled, this, [this](bool on) {
    directory_->setEnabled(on);
    browse_->setEnabled(on);
  });

  status_ = new QLabel();
  status_->setObjectName(QStringLiteral("lblRestoreStatus"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_->hide();

  auto* grid = new QGridLayout();
  grid->setContentsMargins(10, 8, 10, 8);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  grid->addWidget(other_location_, 0, 0);
  grid->addWidget(directory_, 0, 1);
  grid->addWidget(browse_, 0, 2);
  grid->addWidget(original_location_, 1, 0, 1, 3);
  grid->addWidget(status_, 2, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  auto* group = new QGroupBox(QStringLiteral("Restore to"));
  group->setObjectName(QStringLiteral("grpRestore"));
  group->setLayout(grid);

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
  column->addWidget(group);
  column->addLayout(buttons_);

  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, &RestorePanel::ReadDownloads);
  refresh_.start();
  ReadDownloads();
}

void RestorePanel::AddButton(QWidget* button) { buttons_->insertWidget(buttons_->count() - 4, button); }

void RestorePanel::Browse() {
  const QString chosen = questions_.choose_folder(this, QString::fromLatin1(kBrowseTitle));
  if (!chosen.isEmpty()) directory_->setText(chosen);
}

void RestorePanel::Restore(const app::FileVersion& version) {
  const bool elsewhere = other_location_->isChecked();
  if (elsewhere && directory_->text().isEmpty()) {
    ShowMessageBox(QMessageBox::Warning, QString::fromLatin1(presentation::kRestoreCaption),
                   QString::fromLatin1(presentation::kNoRestorePath), QStringLiteral("historyMessage"), this);
    return;
  }
  if (!commands_.restore) return;
  app::RestoreRequest request{version, elsewhere ? directory_->text().toStdString() : std::string()};
  commands_.restore(std::move(request), ToWindow<app::RestoreOutcome, RestorePanel>(
                                            this, [version](RestorePanel& panel, app::RestoreOutcome outcome) {
                                              panel.ShowOutcome(version, outcome);
                                            }));
}

void RestorePanel::ShowOutcome(const app::FileVersion& version, const app::RestoreOutcome& outcome) {
  outcome_ = outcome;
  const bool fine = outcome.result == app::RestoreResult::kQueued || outcome.result == app::RestoreResult::kAlreadyThere;
  ShowStatus(OutcomeText(version, outcome), !fine);
  ReadDownloads();
  Q_EMIT restoreAnswered();
}

void RestorePanel::ShowStatus(const QString& text, bool warning) {
  status_->setStyleSheet(warning ? QStringLiteral("color: #c62828;") : QStringLiteral("color: #2e7d32;"));
  status_->setText(text);
  status_->show();
}

void RestorePanel::ClearStatus() {
  status_->clear();
  status_->hide();
}

void RestorePanel::ReadDownloads() {
  if (!commands_.status) return;
  commands_.status(ToWindow<app::ClientStatus, RestorePanel>(this, [](RestorePanel& panel, app::ClientStatus status) {
    const int queued = status.pending.downloads;
    panel.downloads_->setVisible(queued > 0);
    panel.downloads_->setText(QString::number(queued) + QStringLiteral(" files download..."));
    Q_EMIT panel.downloadsShown();
  }));
}

}  // namespace vh::ui
