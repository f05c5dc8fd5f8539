/*
 * Runs the backup folders page: a folder list, a detail panel for the selected folder and two
 * picture buttons for adding and permanently removing folders. List gestures arrive as row
 * indices, which FolderOf checks against the rows shown now, and they lead to the detail, to
 * opening, to binding a location or to stopping. Every read and change goes through `commands_`
 * with a callback that returns to the page through OnGuiThread and a QPointer to the page. Each
 * change passes through Run, which shows the waiting panel, remembers the current row and ends
 * with Reload selecting that row again. `counting_` is shared by ShowDetail and its count callback
 * so that an answer for an earlier selection is dropped.
 */
#include "ui/folders_page.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "presentation/folder_rows.h"
#include "ui/folder_list.h"
#include "ui/folder_pictures.h"
#include "ui/centre_page.h"
#include "ui/gui_thread.h"
#include "ui/navigation_picture.h"
#include "ui/waiting_panel.h"

namespace vh::ui {
namespace {

constexpr const char* kChooseTitle = "Choose Another Location.";

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A null `object_name` leaves the object name unset, as BuildDetail does for its captions.
QLabel* Label(const char* object_name, const QString& style) {
  auto* label = new QLabel();
  if (object_name != nullptr) label->setObjectName(QString::fromLatin1(object_name));
  label->setStyleSheet(style);
  return label;
}

}  // namespace

// The detail panel and its labels must exist before ShowDetail(-1) runs below, and the list must
// exist before it is connected.
FoldersPage::FoldersPage(TrayCommands commands, UserQuestions questions, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)), questions_(std::move(questions)) {
  DressPage(*this, "frmVHFolder", "Vanehold Folders");

  list_ = new FolderList();
  connect(list_, &FolderList::folderSelected, this, &FoldersPage::ShowDetail);
  connect(list_, &FolderList::openPressed, this, &FoldersPage::Open);
  connect(list_, &FolderList::choosePressed, this, &FoldersPage::ChooseLocation);
  connect(list_, &FolderList::stopPressed, this, &FoldersPage::StopBackingUp);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(10);
  column->addWidget(list_, 1);
  column->addWidget(BuildDetail());
  column->addWidget(BuildButtons());

  waiting_ = new WaitingPanel(this, QStringLiteral("Please wait..."));
  // Hides every label of the panel until the folders are read and a row is chosen.
  ShowDetail(-1);
  // ShowFolders clamps the row, so when only one row comes back, row 0 is selected.
  Reload(1);  // the first folder, below the header
}

QWidget* FoldersPage::BuildDetail() {
  detail_ = new QWidget();
  detail_->setObjectName(QStringLiteral("pnlDetail"));
  detail_->setAttribute(Qt::WA_StyledBackground);
  detail_->setStyleSheet(QStringLiteral("#pnlDetail { background: #f7f9fb; border: 1px solid #e3e8ec; border-radius: 6px; }"));
  // A fixed height, while the list above takes stretch 1, so only the list grows with the page.
  detail_->setFixedHeight(132);

  picture_ = Label("imgFolder", {});
  picture_->setFixedSize(kFolderPictureSize, kFolderPictureSize);
  name_ = Label("lblAName", QStringLiteral("font-weight: bold; font-size: 13px; color: #263238;"));
  const QString value_style = QStringLiteral("color: #263238;");
  files_count_ = Label("lblFilesCount", value_style);
  total_size_ = Label("lblTolalSize", value_style);
  description_ = Label("lblDesc", QStringLiteral("color: #455a64;"));
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  description_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(4);
  const QString caption_style = QStringLiteral("color: #78909c;");
  const std::pair<const char*, QLabel*> figures[] = {
      {"Files Count:", files_count_}, {"Tolal Size:", total_size_}, {"Desc:", description_}};
  // rowCount() is read before each pair is added, so each caption and value pair gets its own next
  // row, with the caption in column 0 and the value in column 1.
  for (const auto& [caption, value] : figures) {
    const int row = grid->rowCount();
    QLabel* caption_label = Label(nullptr, caption_style);
    caption_label->setText(QString::fromLatin1(caption));
    caption_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(caption_label, row, 0);
    grid->addWidget(value, row, 1);
  }
  grid->setColumnStretch(1, 1);
  // The last row, the description, takes the spare height, so its wrapped text grows downward
  // while the rows above keep to the top.
  grid->setRowStretch(grid->rowCount() - 1, 1);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(6);
  texts->addWidget(name_);
  texts->addLayout(grid, 1);
  auto* row = new QHBoxLayout(detail_);
  row->setContentsMargins(14, 12, 14, 10);
  row->setSpacing(14);
  row->addWidget(picture_, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  return detail_;
}

QWidget* FoldersPage::BuildButtons() {
  auto* buttons = new QWidget();
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  add_ = new NavigationPicture(QStringLiteral("imgAddFolder"), buttons);
  remove_ = new NavigationPicture(QStringLiteral("imgPemanentlyRemove"), buttons);
  add_->setToolTip(QStringLiteral("Back up another folder of this computer"));
  remove_->setToolTip(QStringLiteral("Delete the selected folder and its files from the service"));
  connect(add_, &NavigationPicture::clicked, this, &FoldersPage::Add);
  connect(remove_, &NavigationPicture::clicked, this, &FoldersPage::RemovePermanently);
  row->addWidget(add_);
  row->addStretch();
  row->addWidget(remove_);
  return buttons;
}

void FoldersPage::Reload(int row, std::function<void(FoldersPage&)> then) {
  // With no command, `then` still runs at once: Run relies on it to end the waiting panel, and
  // without this call the busy mark would stay.
  if (!commands_.list_folders) {
    if (then) then(*this);
    return;
  }
  // The QPointer lets the answer find out whether the page still exists by the time it arrives;
  // `then` is moved into the outer lambda and copied into the one run on the GUI thread.
  commands_.list_folders([page = QPointer<FoldersPage>(this), row,
                          then = std::move(then)](std::vector<app::BackupFolder> folders) {
    OnGuiThread(page, [folders = std::move(folders), row, then](FoldersPage& shown) {
      shown.ShowFolders(folders, row);
      Q_EMIT shown.listShown();
      if (then) then(shown);
    });
  });
}

void FoldersPage::ShowFolders(const std::vector<app::BackupFolder>& folders, int row) {
  // Replaces every row, so any index or row pointer taken before this call is stale from here on.
  list_->SetFolders(presentation::FolderRows(folders));
  if (list_->count() == 0) {
    ShowDetail(-1);
    return;
  }
  {
    // Keeps setCurrentRow from reaching the list's signal handlers, so the detail is shown once,
    // by the call below.
    const QSignalBlocker quiet(list_);
    // Example: with 3 rows, a remembered row 5 selects row 2 and -1 selects row 0.
    list_->setCurrentRow(std::clamp(row, 0, list_->count() - 1));
  }
  const presentation::FolderRow* selected = list_->SelectedFolder();
  // The row's position in `folders()` is its index: a pointer to element 2 minus data() gives 2.
  ShowDetail(selected ? static_cast<int>(selected - list_->folders().data()) : -1);
}

void FoldersPage::ShowDetail(int folder) {
  // The increment comes before every early return, so even hiding the panel drops an answer that
  // is still outstanding.
  ++counting_;  // an answer for the folder shown before is no longer wanted
  const presentation::FolderRow* shown = FolderOf(folder);
  // This also hides the captions and the picture, because every QLabel under the panel is found.
  for (QLabel* label : detail_->findChildren<QLabel*>()) label->setVisible(shown != nullptr);
  if (shown == nullptr) return;
  const presentation::FolderRow& row = *shown;
  picture_->setPixmap(DrawFolderPicture(row.picture));
  name_->setText(Text(row.folder.name));
  description_->setText(Text(row.description));
  // An ellipsis until the count arrives; with no `count_folder` command it stays.
  files_count_->setText(QStringLiteral("\u2026"));
  total_size_->setText(QStringLiteral("\u2026"));
  if (!commands_.count_folder) return;
  // The counter is captured by value; the answer is shown only if no ShowDetail call ran in
  // between.
  commands_.count_folder(row.folder.local_path, [page = QPointer<FoldersPage>(this),
                                                 counting = counting_](app::FolderCount count) {
    OnGuiThread(page, [count, counting](FoldersPage& shown) {
      if (shown.counting_ != counting) return;
      shown.files_count_->setText(Text(presentation::FilesCountText(count)));
      shown.total_size_->setText(Text(presentation::TotalSizeText(count)));
      Q_EMIT shown.detailShown();
    });
  });
}

const presentation::FolderRow* FoldersPage::FolderOf(int folder) const {
  const auto& folders = list_->folders();
  // Negative or past-the-end indices, including the -1 used for "none", give null.
  return folder >= 0 && folder < static_cast<int>(folders.size()) ? &folders[static_cast<std::size_t>(folder)] : nullptr;
}

std::string FoldersPage::ChosenFolder() {
  const QString chosen = questions_.choose_folder(this, QString::fromLatin1(kChooseTitle));
  // Empty when the user cancelled; every caller then stops.
  if (chosen.isEmpty()) return {};
  // The folder itself, not a link to it, is what becomes the backup folder.
  const QFileInfo info(chosen);
  // canonicalFilePath() is empty when the path does not exist; the cleaned absolute path is used
  // instead, so "/a/b/../c" becomes "/a/c".
  const QString canonical = info.canonicalFilePath();
  return (canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical).toStdString();
}

void FoldersPage::Add() {
  // The running check allows only one change at a time across Add, ChooseLocation, StopBackingUp
  // and RemovePermanently.
  if (waiting_->running() || !commands_.add_folder) return;
  const std::string path = ChosenFolder();
  if (path.empty()) return;
  Run([this, path](app::Done<app::FolderOutcome> done) { commands_.add_folder(path, std::move(done)); });
}

void FoldersPage::ChooseLocation(int folder) {
  const presentation::FolderRow* row = FolderOf(folder);
  if (waiting_->running() || !commands_.bind_folder || row == nullptr) return;
  // The id is copied before the folder dialog opens, because a reload while it is open would leave
  // `row` pointing into replaced rows.
  const std::string folder_id = row->folder.folder_id;
  const std::string path = ChosenFolder();
  if (path.empty()) return;
  Run([this, folder_id, path](app::Done<app::FolderOutcome> done) {
    commands_.bind_folder(folder_id, path, std::move(done));
  });
}

// Not blocked while waiting, since opening changes nothing that the client keeps.
void FoldersPage::Open(int folder) {
  if (const presentation::FolderRow* row = FolderOf(folder))
    QDesktopServices::openUrl(QUrl::fromLocalFile(Text(row->folder.local_path)));
}

void FoldersPage::StopBackingUp(int folder) {
  const presentation::FolderRow* shown = FolderOf(folder);
  // Rows whose `can_stop` is false ignore the cross.
  if (waiting_->running() || !commands_.unbind_folder || shown == nullptr || !shown->can_stop) return;
  const presentation::FolderRow row = *shown;  // the question lets other events in
  if (!questions_.ask(this, presentation::UnbindQuestion(row.folder), QMessageBox::Information)) return;
  Run([this, folder_id = row.folder.folder_id](app::Done<app::FolderOutcome> done) {
    commands_.unbind_folder(folder_id, std::move(done));
  });
}

void FoldersPage::RemovePermanently() {
  if (waiting_->running() || !commands_.remove_folder) return;
  // Works on the list's selection rather than on an index, and a row without a folder id is
  // skipped.
  const presentation::FolderRow* selected = list_->SelectedFolder();
  if (selected == nullptr || selected->folder.folder_id.empty()) return;
  const app::BackupFolder folder = selected->folder;
  // A refusal the client can tell in advance is shown at once, without asking and without starting
  // the waiting panel.
  if (const auto refusal = app::RemovalRefusal(folder)) {
    ShowMessage(presentation::TextOf(*refusal));
    return;
  }
  if (!questions_.ask(this, presentation::RemoveQuestion(folder), QMessageBox::Warning)) return;
  Run([this, folder_id = folder.folder_id](app::Done<app::FolderOutcome> done) {
    commands_.remove_folder(folder_id, std::move(done));
  });
}

void FoldersPage::Run(std::function<void(app::Done<app::FolderOutcome>)> operation) {
  waiting_->Start();
  // Taken before the operation starts, so the reload afterwards selects the same position, clamped
  // if rows were removed.
  const int row = list_->currentRow();
  operation([page = QPointer<FoldersPage>(this), row](app::FolderOutcome outcome) {
    OnGuiThread(page, [outcome = std::move(outcome), row](FoldersPage& shown) {
      shown.Reload(row, [outcome](FoldersPage& reloaded) {
        // The busy mark ends before any refusal box opens, and operationEnded is emitted only
        // after both.
        reloaded.waiting_->End();
        if (!outcome.done && outcome.refusal) reloaded.ShowMessage(presentation::TextOf(*outcome.refusal));
        Q_EMIT reloaded.operationEnded();
      });
    });
  });
}

void FoldersPage::ShowMessage(const presentation::MessageText& message) {
  // Every refusal of the folder operations is a warning.
  ShowMessageBox(QMessageBox::Warning, Text(message.caption), Text(message.text), QStringLiteral("folderMessage"), this);
}

}  // namespace vh::ui
