#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "app/history.h"
#include "ui/tray_commands.h"
#include "ui/user_questions.h"

namespace vh::ui {

class DestinationChoice;
class NavigationPicture;

// Where a chosen version goes: another folder (the default, chosen with the folder browser) or
// over the file itself. Below the choice, the count of downloads the client has queued, read
// every second, the page's own buttons and the Restore picture, and a line that says what the
// last restore came to.
class RestorePanel : public QWidget {
  Q_OBJECT

 public:
  RestorePanel(TrayCommands commands, UserQuestions questions, QWidget* parent = nullptr);

  // A button of the page, put at the left of the bottom row.
  void AddButton(QWidget* button);
  // Hands `version` to the client to restore as chosen; without a folder chosen for another
  // location, says so instead.
  void Restore(const app::FileVersion& version);
  // What the last restore came to; nothing before one was answered.
  const std::optional<app::RestoreOutcome>& outcome() const { return outcome_; }
  void ClearStatus();

 Q_SIGNALS:
  // The Restore picture was clicked.
  void restorePressed();
  // The client answered a restore, and the status line says what it came to.
  void restoreAnswered();
  // The count of queued downloads was read and shown.
  void downloadsShown();

 private:
  void ReadDownloads();
  void ShowOutcome(const app::FileVersion& version, const app::RestoreOutcome& outcome);

  TrayCommands commands_;
  UserQuestions questions_;
  DestinationChoice* choice_;
  QLabel* downloads_;
  QHBoxLayout* buttons_;
  NavigationPicture* restore_;
  QTimer refresh_;
  std::optional<app::RestoreOutcome> outcome_;
};

}  // namespace vh::ui
