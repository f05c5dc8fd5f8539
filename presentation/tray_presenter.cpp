/*
 * Maps each engine event onto the Shell. OnEvent holds the mutex while std::visit picks the On
 * overload, so handlers and their shell calls run one at a time. They share the account name for
 * hints, running_ for re-enabling menus, and frame_, one counter for both animations.
 */
#include "presentation/tray_presenter.h"

#include "index/index_download.h"
#include "presentation/notice_texts.h"
#include "presentation/tray_texts.h"

namespace vh::presentation {
namespace {

constexpr TrayIcon kBusyFrames[] = {TrayIcon::Frame0, TrayIcon::Frame1, TrayIcon::Frame2,
                                    TrayIcon::Frame3, TrayIcon::Frame4};

// The items that need a session with the service; "Option..." among them, which is enabled
// before the session too.
constexpr MenuItem kSessionItems[] = {
    MenuItem::BrowseOnVanehold, MenuItem::OpenVaneholdFolder, MenuItem::ViewPreviousVersions,
    MenuItem::Option,           MenuItem::SharedFolders,      MenuItem::SharedFiles,
    MenuItem::ServiceState,     MenuItem::RecycleBin};

}  // namespace

void TrayPresenter::OnEvent(const app::ClientEvent& event) {
  std::lock_guard lock(mutex_);
  // std::visit needs an On overload for every alternative of ClientEvent, or this does not
  // compile.
  std::visit([this](const auto& e) { On(e); }, event);
}

void TrayPresenter::SetSessionItems(bool enabled) {
  for (MenuItem item : kSessionItems) shell_.SetMenuEnabled(item, enabled);
}

// The name is only stored here; hints built later use it, so events that arrive before it show an
// empty user.
void TrayPresenter::On(const app::AccountChanged& e) { account_ = e.account_name; }

void TrayPresenter::On(const app::PhaseChanged& e) {
  switch (e.phase) {
    case app::Phase::kStarting:
    case app::Phase::kConnecting:
      shell_.SetTrayIcon(TrayIcon::Disconnected);
      shell_.SetTrayHint(ConnectingHint());
      SetSessionItems(false);
      // This comes after SetSessionItems(false), which also disables Option; reversing the two
      // would leave Option disabled.
      shell_.SetMenuEnabled(MenuItem::Option, true);
      break;
    case app::Phase::kIndexing:
      shell_.SetTrayHint(index::DownloadHint(account_));
      break;
    case app::Phase::kReconciling:
      shell_.SetTrayHint(AccountHint(account_, e.step));
      break;
    case app::Phase::kRunning:
      // running_ is never cleared, so after the first kRunning every return online re-enables the
      // menu.
      running_ = true;
      shell_.SetTrayIcon(TrayIcon::Connected);
      shell_.SetTrayHint(IdleHint(account_));
      SetSessionItems(true);
      break;
  }
}

void TrayPresenter::On(const app::ConnectionChanged& e) {
  switch (e.connection) {
    case app::Connection::kOffline:
      shell_.SetTrayHint(ConnectingHint());
      SetSessionItems(false);
      break;
    case app::Connection::kOnline:
      // The icon comes back with the progress monitor's next look.
      if (running_) SetSessionItems(true);
      break;
    case app::Connection::kProxyUnusable:
      shell_.SetTrayHint(ProxyHint(e.detail));
      break;
  }
}

void TrayPresenter::On(const app::AnimationTick&) {
  ++frame_;
  // Alternates between Frame0 and the Disconnected picture on even and odd counts.
  shell_.SetTrayIcon(frame_ % 2 == 0 ? TrayIcon::Frame0 : TrayIcon::Disconnected);
}

void TrayPresenter::On(const app::WorkProgress& e) {
  if (!e.connected) return;  // the disconnected animation has the icon
  if (e.busy) {
    ++frame_;
    // frame_ only grows from zero, so the index stays within 0 to 4.
    shell_.SetTrayIcon(kBusyFrames[frame_ % 5]);
    shell_.SetTrayHint(BusyHint(account_, e));
    return;
  }
  shell_.SetTrayIcon(TrayIcon::Connected);
  shell_.SetTrayHint(IdleHint(account_));
}

void TrayPresenter::On(const app::CompletionSummary& e) {
  if (e.announce) shell_.ShowBalloon(kCompletionTitle, CompletionText(e));
}

void TrayPresenter::On(const app::CompletionExpired&) { shell_.HideBalloon(); }

void TrayPresenter::On(const app::Notice& e) {
  const MessageText message = TextOf(e);
  shell_.ShowMessage(message.kind, message.caption, message.text);
}

void TrayPresenter::On(const app::Question& e) {
  switch (e.kind) {
    case app::QuestionKind::kSignInAgain:
      // An empty args list gives an empty account name.
      shell_.SignInAgain(e.args.empty() ? std::string() : e.args[0],
                         [answer = answer_, id = e.id](bool yes) {
                           if (answer) answer(id, yes);
                         });
      break;
  }
}

}  // namespace vh::presentation
