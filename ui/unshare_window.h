#pragma once

#include <QWidget>

#include <string>

#include "ui/tray_commands.h"

namespace vh::ui {

class WaitingPanel;

// The file manager's "Unshare" of one folder: asks to end the folder's sharing, and closes once
// the service ended it. For a folder that is not shared, "Unshare" does nothing.
class UnshareWindow : public QWidget {
  Q_OBJECT

 public:
  UnshareWindow(std::string path, TrayCommands commands, QWidget* parent = nullptr);
  ~UnshareWindow() override;

  const std::string& path() const { return path_; }

 Q_SIGNALS:
  // "Unshare" was answered: the window closes after a success, or stays.
  void unshareAnswered();

 private:
  void Unshare();

  std::string path_;
  std::string name_;
  TrayCommands commands_;
  WaitingPanel* waiting_;
};

}  // namespace vh::ui
