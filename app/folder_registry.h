#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <optional>

#include "app/client_events.h"
#include "platform/shell_notifier.h"
#include "store/database.h"
#include "web/folder_requests.h"

namespace vh::app {

// A backup folder of the account as this computer sees it.
struct BackupFolder {
  std::string folder_id;
  std::string name;
  std::string local_path;  // where it is bound here; empty when it is not
  // Where the service binds it on this computer without this computer having made that binding;
  // nothing happens there until the user accepts it. Empty when no such binding waits.
  std::string waiting_path;
  bool present = false;    // bound here and the directory exists
  bool is_default = false;
};

// How a path relates to the backup folders held on this computer.
enum FolderOverlap {
  kOverlapCheckFailed = 0,
  kOverlapUnderHeld = 1,  // the path lies in a held folder
  kOverlapIsHeld = 2,     // the path is a held folder
  kOverlapHoldsHeld = 3,  // a held folder lies in the path
  kOverlapNone = 4,
};

// What an operation of the registry came to: done, or not, with the notice that says why
// (none when there was nothing to do, such as unbinding the default folder).
struct FolderOutcome {
  bool done = false;
  std::optional<Notice> refusal;

  static FolderOutcome Done() { return {true, std::nullopt}; }
  static FolderOutcome Refused(NoticeId id, NoticeTopic topic, std::vector<std::string> args = {}) {
    return {false, Notice{id, std::move(args), topic}};
  }
};

// The account's set of backup folders on this computer and the four operations that change it.
// Every change is agreed with the service first; a refusal changes nothing here. Questions are
// the caller's, asked before the operation. Waits for the service: not for a loop's thread.
class FolderRegistry {
 public:
  struct Context {
    store::Database& main;
    store::Database& shell_db;
    web::Caller requester;
    platform::ShellNotifier& notifier;
    std::string icon_path;  // named in the Desktop.ini of every folder bound here
    // Brings a folder just added or bound up to date and watches it; may be empty.
    std::function<void(const std::string& folder_id, const std::string& path)> reconcile;
    // Stops watching a folder that is no longer bound here; may be empty.
    std::function<void(const std::string& folder_id, const std::string& path)> stop_watching;
  };

  explicit FolderRegistry(Context context) : ctx_(std::move(context)) {}

  // In the order the account lists them.
  std::vector<BackupFolder> Folders();
  FolderOverlap CheckFolder(const std::string& path);

  FolderOutcome Add(const std::string& path);
  FolderOutcome Bind(const BackupFolder& folder, const std::string& path);
  // Takes a waiting binding as this computer's own: the folder is bound at its waiting path,
  // which must be a plain local path that add and bind would take.
  FolderOutcome Accept(const BackupFolder& folder);
  // Also declines a waiting binding, whose path is left as it is.
  FolderOutcome Unbind(const BackupFolder& folder);
  FolderOutcome RemovePermanently(const BackupFolder& folder);

 private:
  // The refusals add and bind share; nothing when the path may become a backup folder.
  std::optional<FolderOutcome> RefusalToHold(const std::string& path, NoticeTopic topic);
  std::optional<FolderOutcome> RefusalOfDrive(const std::string& path, NoticeTopic topic);
  std::optional<FolderOutcome> RefusalOfOverlap(const std::string& path, NoticeTopic topic);
  // The local side of binding the folder at `path`, once it is agreed.
  void HoldHere(const std::string& folder_id, const std::string& path);
  // The folder is bound here no longer, at its path or waiting.
  void ForgetBindingHere(const std::string& folder_id);
  void MarkAndNotify(const std::string& path);
  void ForgetLocalPath(const std::string& path);

  Context ctx_;
};

// The account's backup folders in the order the account lists them, as `main` has them.
std::vector<BackupFolder> AccountFolders(store::Database& main);

// Why the folder cannot be removed from the service, as far as this computer can tell without
// asking it; nothing when it may be. Callers check it before they ask the user to confirm.
std::optional<Notice> RemovalRefusal(const BackupFolder& folder);

// The command line that accepts the waiting binding of the folder named `name`.
std::string AcceptCommand(const std::string& name);

// Removes the folder and everything below it from the local index, depth first.
void InsertDelObject(store::Database& db, const std::string& folder_id, bool& success);

}  // namespace vh::app
