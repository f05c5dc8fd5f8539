#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/links.h"
#include "ui/select_file_dialog.h"
#include "ui/tray_commands.h"
#include "ui/user_questions.h"

namespace vh::ui {

class BusyMark;
class ReportList;

// "Shared Filse Option": the link of one file, made when the file is on none yet, or a link
// opened by name from the links window. Shows the public link (with Copy and the share-on
// labels) and lets the user rename it, write its summary and change its files. OK sends the name
// and the summary, then each file added here in list order, and closes once all went through.
class LinkEditor : public QWidget {
  Q_OBJECT

 public:
  enum Column { kFileName, kTime };

  explicit LinkEditor(TrayCommands commands, UserQuestions questions = AskTheUser(), QWidget* parent = nullptr);
  ~LinkEditor() override;

  // The link of the file at `path` (a file of a backup folder). A path the index does not hold
  // leaves the window empty: nothing is sent.
  void OpenForFile(const std::string& path);
  // The account's link of that name.
  void OpenForLink(const std::string& name);
  // The file the window was opened for; empty when it edits a link by name.
  const std::string& FilePath() const { return file_path_; }
  SelectFileDialog* Picker() const { return picker_; }
  // Puts a file the picker chose on the list, unless a row of that name is there already.
  void AddChosenFile(const QString& name, const QString& path);

 Q_SIGNALS:
  // The link was read and shown; or there was none to show, or reading it failed (said).
  void linkShown();
  // OK went through: the link and every added file were sent; the window closes.
  void saved();
  // A step of OK or a removal was answered and its outcome shown.
  void changeAnswered();

 private:
  struct Row {
    std::string name;
    std::string time;                      // empty: added here, not sent yet
    std::optional<app::LinkedFile> file;   // a file on the link
    std::string path;                      // its path here
  };

  QWidget* BuildFiles();
  void Ask(const std::function<void(app::Done<app::OpenedLink>)>& open);
  void ShowLink(app::OpenedLink opened);
  void AddRow(Row row);
  void Save();
  void Saved(app::LinkResult result);
  // Sends the rows not sent yet, from `from` on, one at a time.
  void SendFiles(std::size_t from);
  void Remove();
  void Removed(const app::LinkedFile& removed, app::LinkResult result);
  void ChooseFile();
  void Fail(app::LinkResult result, bool closing = false);
  void SetStatus(const QString& text);

  TrayCommands commands_;
  UserQuestions questions_;
  std::string file_path_;
  app::FileLink link_;
  std::vector<Row> rows_;  // as the list shows them
  QLineEdit* address_;
  ReportList* files_;
  QLineEdit* name_;
  QPlainTextEdit* summary_;
  QLabel* status_;
  QPointer<SelectFileDialog> picker_;
  std::unique_ptr<BusyMark> busy_;
};

}  // namespace vh::ui
