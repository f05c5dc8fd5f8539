#pragma once

#include <functional>
#include <string>

namespace vh::presentation {

// Pictures of the tray icon.
enum class TrayIcon { Connected, Disconnected, Frame0, Frame1, Frame2, Frame3, Frame4 };

// Items of the tray menu that change state.
enum class MenuItem {
  BrowseOnVanehold,
  OpenVaneholdFolder,
  ViewPreviousVersions,
  ServiceState,
  RecycleBin,
  SharedFolders,
  SharedFiles,
  Option,
};

enum class MessageKind { Information, Warning, Error };

// Everything the user sees outside the windows: tray icon, hint, balloon, menu states and
// message boxes. The tray application shows them; the headless build writes them to the log.
// Called from the threads that publish the engine's events, so implementations are
// thread-safe and never block.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual void SetTrayIcon(TrayIcon icon) = 0;
  virtual void SetTrayHint(const std::string& hint) = 0;
  virtual void ShowBalloon(const std::string& title, const std::string& text) = 0;
  virtual void HideBalloon() = 0;
  virtual void SetMenuEnabled(MenuItem item, bool enabled) = 0;
  virtual void ShowMessage(MessageKind kind, const std::string& caption,
                           const std::string& text) = 0;
  // A Yes/No question with No as the default answer, asked before a command that needs it.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
  // The stored account was refused: the user signs in again (the wizard's login page, or the
  // command line when there is no display). `answer` is called, now or later, with true when
  // the user did sign in.
  virtual void SignInAgain(const std::string& account_name, std::function<void(bool)> answer) = 0;
};

}  // namespace vh::presentation
