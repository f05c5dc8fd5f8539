/*
 * Shows and edits one share link in its own top-level window. OpenForFile or OpenForLink asks the
 * service through the tray commands, and the answer comes back through ToWindow on the GUI thread.
 * ShowLink then fills the address, name, summary and file list. rows_ runs parallel to the list's
 * rows: rows from the service carry their LinkedFile and time text, while rows picked in
 * SelectFileDialog carry neither. Save sends the name and summary first, then SendFiles sends the
 * unsent rows one call after another. busy_ marks every wait and turns away choosing, saving and
 * removing while it runs.
 */
#include "ui/link_editor.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeDatabase>
#include <QStyle>
#include <QVBoxLayout>

#include "base/text_helpers.h"
#include "presentation/link_texts.h"
#include "ui/busy_mark.h"
#include "ui/gui_thread.h"
#include "ui/navigation_picture.h"
#include "ui/report_list.h"
#include "ui/select_file_dialog.h"
#include "ui/share_on_labels.h"

namespace vh::ui {
namespace {

using app::LinkResult;

// The list's two columns, file name and time; AddRow fills them in this order.
constexpr ReportColumn kColumns[] = {
    {"FileName", 300, Qt::AlignLeft, true},
    {"Time", 130, Qt::AlignCenter, false},
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The picture of a file's kind, from its name only: nothing is read on this thread.
QIcon FileIcon(const QString& name, const QStyle* style) {
  // Matching by extension only means the file is never opened to guess its kind. The standard file
  // icon is used when the theme has no icon for the type.
  const QMimeType kind = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  return QIcon::fromTheme(kind.iconName(), style->standardIcon(QStyle::SP_FileIcon));
}

}  // namespace

LinkEditor::LinkEditor(TrayCommands commands, UserQuestions questions, QWidget* parent)
    : QWidget(parent, Qt::Window), commands_(std::move(commands)), questions_(std::move(questions)) {
  setObjectName(QStringLiteral("frmGetFileUrl"));
  setWindowTitle(QStringLiteral("Shared Filse Option"));
  // A white background, painted by the window itself through its palette.
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);

  auto* title = new QLabel(QStringLiteral(
      "<span style=\"font-size: 15px; font-weight: bold; color: #1a237e;\">Share with a link</span>"
      "&nbsp;&nbsp;<span style=\"color: #78909c;\">Anyone with the link can download the files on it.</span>"));
  title->setObjectName(QStringLiteral("lblCaption"));

  address_ = new QLineEdit();
  address_->setObjectName(QStringLiteral("edtLinkAddr"));
  address_->setReadOnly(true);
  address_->setFocusPolicy(Qt::ClickFocus);  // shown from its start, not selected by the tab key
  address_->setStyleSheet(QStringLiteral("QLineEdit { color: #1565c0; background: #f7f9fb; border: 1px solid #dfe3e8; "
                                         "border-radius: 3px; padding: 3px; }"));
  auto* copy = new NavigationPicture(QStringLiteral("imgCopy"), this);
  // Copying an empty address is skipped, so the clipboard keeps what it held before a link is
  // shown.
  connect(copy, &NavigationPicture::clicked, this, [this] {
    if (!address_->text().isEmpty()) QGuiApplication::clipboard()->setText(address_->text());
  });
  auto* address_line = new QHBoxLayout();
  address_line->setSpacing(6);
  auto* address_caption = new QLabel(QString::fromLatin1(presentation::kPublicLinkLabel));
  address_caption->setStyleSheet(QStringLiteral("color: #37474f; font-weight: bold;"));
  address_line->addWidget(address_caption);
  address_line->addWidget(address_, 1);
  address_line->addWidget(copy);

  name_ = new QLineEdit();
  name_->setObjectName(QStringLiteral("edtLinkName"));
  summary_ = new QPlainTextEdit();
  summary_->setObjectName(QStringLiteral("mmoSummary"));
  summary_->setFixedHeight(64);
  auto* form = new QFormLayout();
  form->setHorizontalSpacing(10);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
  form->addRow(QStringLiteral("Link Name:"), name_);
  form->addRow(QStringLiteral("Abstract:"), summary_);

  status_ = new QLabel();
  status_->setObjectName(QStringLiteral("lblStatus"));
  status_->setStyleSheet(QStringLiteral("color: #546e7a;"));
  auto* ok = new NavigationPicture(QStringLiteral("imgOK"), this);
  auto* cancel = new NavigationPicture(QStringLiteral("imgCancel"), this);
  connect(ok, &NavigationPicture::clicked, this, &LinkEditor::Save);
  connect(cancel, &NavigationPicture::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(status_, 1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(10);
  column->addWidget(title);
  column->addLayout(address_line);
  column->addWidget(BuildFiles(), 1);
  column->addLayout(form);
  // The labels get functions rather than text, so they read the address and name as they are when
  // used, after the link was shown or the name edited.
  column->addWidget(ShareOnLabels([this] { return address_->text().toStdString(); },
                                  [this] { return name_->text().toStdString(); }));
  column->addLayout(buttons);

  picker_ = new SelectFileDialog(commands_, this);
  connect(picker_, &SelectFileDialog::fileChosen, this, &LinkEditor::AddChosenFile);
  // busy_ is owned here. Its mark over the file list also serves as the guard that turns other
  // actions away while a request is out.
  busy_ = std::make_unique<BusyMark>(this, QStringLiteral("Waiting..."));
  resize(580, 520);
}

LinkEditor::~LinkEditor() = default;

QWidget* LinkEditor::BuildFiles() {
  files_ = new ReportList("lvFileList", kColumns);
  files_->setIconSize(QSize(16, 16));
  files_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* remove = new QAction(QStringLiteral("Remove"), this);
  remove->setObjectName(QStringLiteral("MenuRemove"));
  connect(remove, &QAction::triggered, this, &LinkEditor::Remove);
  // Double-clicking a row removes it, just as the menu does.
  connect(files_, &QTableWidget::cellDoubleClicked, this, &LinkEditor::Remove);
  connect(files_, &QWidget::customContextMenuRequested, this, [this, remove](const QPoint& at) {
    QTableWidgetItem* item = files_->itemAt(at);
    // No menu appears over empty space. Otherwise the row under the cursor is selected first,
    // because Remove acts on the selected row.
    if (item == nullptr) return;
    files_->selectRow(item->row());
    QMenu menu(this);
    menu.addAction(remove);
    menu.exec(files_->viewport()->mapToGlobal(at));
  });
  auto* add = new NavigationPicture(QStringLiteral("imgFileAdd"), this);
  connect(add, &NavigationPicture::clicked, this, &LinkEditor::ChooseFile);

  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(files_, 1);
  column->addWidget(add, 0, Qt::AlignLeft);
  return box;
}

void LinkEditor::OpenForFile(const std::string& path) {
  file_path_ = path;
  // The path is kept even when the command is missing, because the failure text uses it. Without
  // the command the window just stays empty.
  if (!commands_.open_file_link) return;
  Ask([this, path](app::Done<app::OpenedLink> done) { commands_.open_file_link(path, std::move(done)); });
}

void LinkEditor::OpenForLink(const std::string& name) {
  // The path is cleared so that a failure text does not name a file opened earlier.
  file_path_.clear();
  if (!commands_.open_link_named) return;
  Ask([this, name](app::Done<app::OpenedLink> done) { commands_.open_link_named(name, std::move(done)); });
}

void LinkEditor::Ask(const std::function<void(app::Done<app::OpenedLink>)>& open) {
  // The mark stays up until ShowLink, which ends it first on every result.
  busy_->Start(files_);
  open(ToWindow<app::OpenedLink, LinkEditor>(
      this, [](LinkEditor& editor, app::OpenedLink opened) { editor.ShowLink(std::move(opened)); }));
}

void LinkEditor::ShowLink(app::OpenedLink opened) {
  busy_->End();
  switch (opened.result) {
    case LinkResult::kDone:
      break;
    case LinkResult::kNotInBackupFolder:
      // Only files a backup folder holds can be on a link: the window stays empty.
      SetStatus(Text(presentation::LinkFailureText(opened.result, file_path_)));
      Q_EMIT linkShown();
      return;
    default:
      // Any other failure is reported and the window closes; linkShown is still emitted before
      // closing.
      Fail(opened.result, true);
      Q_EMIT linkShown();
      close();
      return;
  }
  // link_ changes only on success. ChooseFile and Save refuse while its public_url is empty.
  link_ = std::move(opened.link);
  address_->setText(Text(link_.public_url));
  // Scrolled back to the start, so a long address shows its beginning.
  address_->setCursorPosition(0);
  name_->setText(Text(link_.name));
  summary_->setPlainText(Text(link_.summary));
  // The list and rows_ are emptied together so their indexes keep matching.
  files_->Clear();
  rows_.clear();
  for (app::LinkedFile& file : opened.files) {
    // Name, time and path are copied out of the file before the file itself is moved into the row.
    // Rows with time text are the ones SendFiles passes over.
    Row row{file.file_name, presentation::LinkTimeColumn(file.created), std::nullopt, file.local_path};
    row.file = std::move(file);
    AddRow(std::move(row));
  }
  Q_EMIT linkShown();
}

void LinkEditor::AddRow(Row row) {
  files_->AddRow({Text(row.name), Text(row.time)});
  // The icon goes on the name cell of the row just appended, the last one. rows_ is extended after
  // it, so both stay in step.
  if (QTableWidgetItem* cell = files_->item(files_->rowCount() - 1, kFileName))
    cell->setIcon(FileIcon(cell->text(), style()));
  rows_.push_back(std::move(row));
}

void LinkEditor::AddChosenFile(const QString& name, const QString& path) {
  for (const Row& row : rows_)
    if (Text(row.name) == name) return;  // one name once, whatever its folder
  // A picked file becomes a row with no time and no LinkedFile. It is shown but not yet on the
  // link, and it can be removed without asking the service.
  AddRow({name.toStdString(), {}, std::nullopt, path.toStdString()});
}

void LinkEditor::ChooseFile() {
  // Files can be added only once a link is shown and no request is out.
  if (link_.public_url.empty() || busy_->running()) return;
  picker_->Open();
}

void LinkEditor::Save() {
  if (busy_->running()) return;
  // A blank name, or no link shown yet, stops the save with a warning and puts the focus in the
  // name field.
  if (link_.public_url.empty() || base::TrimBlanks(name_->text().toStdString()).empty()) {
    ShowMessageBox(QMessageBox::Warning, QStringLiteral("Vanehold"), QString::fromLatin1(presentation::kEnterLinkName),
                   QStringLiteral("linkMessage"), this);
    name_->setFocus();
    return;
  }
  if (!commands_.update_link) return;
  SetStatus(QStringLiteral("Waiting..."));
  busy_->Start(files_);
  // The name and summary go first. Their answer goes to Saved, which starts sending files only on
  // success.
  commands_.update_link(link_.id, name_->text().toStdString(), summary_->toPlainText().toStdString(),
                        ToWindow<LinkResult, LinkEditor>(
                            this, [](LinkEditor& editor, LinkResult result) { editor.Saved(result); }));
}

void LinkEditor::Saved(LinkResult result) {
  // On failure no file is sent, and the window stays open with the user's edits.
  if (result != LinkResult::kDone) {
    busy_->End();
    SetStatus({});
    Fail(result);
    Q_EMIT changeAnswered();
    return;
  }
  // Sending starts from the first row; rows already on the link are skipped.
  SendFiles(0);
}

void LinkEditor::SendFiles(std::size_t from) {
  while (from < rows_.size() && !rows_[from].time.empty()) ++from;
  // Ends once every row is passed, or when there is no command for adding files; either way the
  // save counts as done and the window closes. Example: with rows A (sent), B and C (picked), the
  // call from 0 skips to 1 and sends B. SendFiles(2) then sends C, and SendFiles(3) finishes.
  if (from >= rows_.size() || !commands_.add_link_file) {
    busy_->End();
    SetStatus({});
    Q_EMIT saved();
    close();
    return;
  }
  // The status names the file being sent and changes with each step.
  SetStatus(QStringLiteral("Adding: ") + Text(rows_[from].name));
  commands_.add_link_file(link_.id, rows_[from].path,
                          ToWindow<LinkResult, LinkEditor>(this, [from](LinkEditor& editor, LinkResult result) {
                            // Each success calls the next step with from + 1, so files go one at a
                            // time in row order.
                            if (result == LinkResult::kDone) return editor.SendFiles(from + 1);
                            // The files sent before stay on the link.
                            editor.busy_->End();
                            editor.SetStatus({});
                            editor.Fail(result);
                            Q_EMIT editor.changeAnswered();
                          }));
}

void LinkEditor::Remove() {
  const int row = files_->SelectedRow();
  // Nothing happens with no selection, a row beyond rows_, or a request out.
  if (row < 0 || row >= static_cast<int>(rows_.size()) || busy_->running()) return;
  const Row& chosen = rows_[static_cast<std::size_t>(row)];
  if (!chosen.file) {  // added here and not sent: nothing to tell the service
    files_->removeRow(row);
    rows_.erase(rows_.begin() + row);
    return;
  }
  if (!commands_.remove_link_file) return;
  // The user must confirm before a sent file is taken off the link.
  if (!questions_.ask(this, presentation::RemoveLinkFileQuestion(chosen.name), QMessageBox::Question)) return;
  // Copied because chosen refers into rows_; the callback keeps its own value.
  const app::LinkedFile removed = *chosen.file;
  busy_->Start(files_);
  commands_.remove_link_file(removed, ToWindow<LinkResult, LinkEditor>(
                                          this, [removed](LinkEditor& editor, LinkResult result) {
                                            editor.Removed(removed, result);
                                          }));
}

void LinkEditor::Removed(const app::LinkedFile& removed, LinkResult result) {
  busy_->End();
  if (result != LinkResult::kDone) {
    Fail(result);
  } else {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
      const std::optional<app::LinkedFile>& file = rows_[row].file;
      // The row is found by folder and name rather than by index, and only the first match is
      // taken out.
      if (!file || file->folder_id != removed.folder_id || file->file_name != removed.file_name) continue;
      files_->removeRow(static_cast<int>(row));
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
      break;
    }
  }
  // Emitted on both outcomes, after any failure message.
  Q_EMIT changeAnswered();
}

// The message text comes from the result alone; no file path is passed to it.
void LinkEditor::Fail(LinkResult result, bool closing) {
  // A window that closes takes its children along: the message then stands on its own.
  ShowMessageBox(QMessageBox::Warning, QStringLiteral("Vanehold"), Text(presentation::LinkFailureText(result, {})),
                 QStringLiteral("linkMessage"), closing ? nullptr : this);
}

void LinkEditor::SetStatus(const QString& text) { status_->setText(text); }

}  // namespace vh::ui
