#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/shell.h"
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

// The account's set of backup folders on this computer and the four operations that change it.
// Every change is agreed with the service first; a refusal changes nothing here. Messages and
// questions go through the shell. Runs on the main thread.
class FolderRegistry {
 public:
  struct Context {
    store::Database& main;
    store::Database& shell_db;
    web::FolderRequester requester;
    Shell& shell;
    platform::ShellNotifier& notifier;
    std::string icon_path;  // named in the Desktop.ini of every folder bound here
    // Brings a folder just added or bound up to date and watches it; may be empty.
    std::function<void(const std::string& folder_id, const std::string& path)> reconcile;
    // Stops watching a folder that is no longer bound here; may be empty.
    std::function<void(const std::string& path)> stop_watching;
  };

  explicit FolderRegistry(Context context) : ctx_(std::move(context)) {}

  // In the order the account lists them.
  std::vector<BackupFolder> Folders();
  FolderOverlap CheckFolder(const std::string& path);

  // Each returns true when the operation was carried out; otherwise the user was told why, or
  // declined the question.
  bool Add(const std::string& path);
  bool Bind(const BackupFolder& folder, const std::string& path);
  // Takes a waiting binding as this computer's own: the folder is bound at its waiting path,
  // which must be a plain local path that add and bind would take.
  bool Accept(const BackupFolder& folder);
  // Also declines a waiting binding, whose path is left as it is.
  bool Unbind(const BackupFolder& folder);
  bool RemovePermanently(const BackupFolder& folder);

 private:
  // The refusals add and bind share; true when the path may become a backup folder.
  bool MayHold(const std::string& path, const char* overlap_caption);
  bool OnFixedDrive(const std::string& path, const char* caption);
  bool OverlapsNone(const std::string& path, const char* caption);
  // The local side of binding the folder at `path`, once it is agreed.
  void HoldHere(const std::string& folder_id, const std::string& path);
  // The folder is bound here no longer, at its path or waiting.
  void ForgetBindingHere(const std::string& folder_id);
  void Warn(const std::string& caption, const std::string& text);
  void MarkAndNotify(const std::string& path);
  void ForgetLocalPath(const std::string& path);

  Context ctx_;
};

// The account's backup folders in the order the account lists them, as `main` has them.
std::vector<BackupFolder> AccountFolders(store::Database& main);

// The command line that accepts the waiting binding of the folder named `name`.
std::string AcceptCommand(const std::string& name);

// Removes the folder and everything below it from the local index, depth first.
void InsertDelObject(store::Database& db, const std::string& folder_id, bool& success);

}  // namespace vh::app
