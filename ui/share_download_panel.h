#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "app/share.h"
#include "ui/tray_commands.h"
#include "ui/user_questions.h"

namespace vh::ui {

class DestinationChoice;
class NavigationPicture;

// Where a file of a shared folder goes: a chosen folder (the default), or, for the account's
// own files, the folder it is in here. Below, the Download picture and a line that says what
// the last download came to.
class ShareDownloadPanel : public QWidget {
  Q_OBJECT

 public:
  ShareDownloadPanel(TrayCommands commands, UserQuestions questions, QWidget* parent = nullptr);

  // What the selected row allows: nothing (a folder), a chosen folder only (another account's
  // file, which has no place here), or either (an own file).
  enum class Allowed { kNothing, kChosenFolder, kEither };
  void Allow(Allowed allowed);
  // Hands `file` to the client for the folder chosen; `own_folder` is where an own file is here
  // (empty for another account's). Without a folder chosen, says so instead.
  void Download(const index::TShareFileInfo& file, const std::string& own_folder);
  const std::optional<app::FetchOutcome>& outcome() const { return outcome_; }
  void ClearStatus();

 Q_SIGNALS:
  // The Download picture was clicked.
  void downloadPressed();
  // The client answered a download, and the status line says what it came to.
  void downloadAnswered();

 private:
  TrayCommands commands_;
  UserQuestions questions_;
  DestinationChoice* choice_;
  NavigationPicture* download_;
  std::optional<app::FetchOutcome> outcome_;
};

}  // namespace vh::ui
