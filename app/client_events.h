#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace vh::app {

// Where the client is in its run.
enum class Phase {
  kStarting,     // before the stored account is known
  kConnecting,   // waiting for the service, or for the user to sign in
  kIndexing,     // downloading the account's index
  kReconciling,  // comparing the bound folders with the index
  kRunning,      // the first synchronisation has completed; live sync
};

enum class Connection {
  kOnline,
  kOffline,        // the probe finds the service unreachable
  kProxyUnusable,  // the proxy setting stops every request
};

// The account signed in, or loaded from the configuration.
struct AccountChanged {
  std::string account_name;
};

struct PhaseChanged {
  Phase phase;
  std::string step;  // reconciling: the step under way, as the reconciliation words it
};

struct ConnectionChanged {
  Connection connection;
  std::string detail;  // kProxyUnusable: what is wrong with the setting
};

// One step of the animation shown while the client is not connected (timers 1005 and 1009).
struct AnimationTick {};

// The progress monitor's look at the work, ten times a second once the engine runs.
struct WorkProgress {
  bool busy = false;
  bool connected = true;
  int remaining_downloads = 0;  // queued and running
  int remaining_uploads = 0;
  int finished = 0;             // files sent and fetched since the last completion
};

// What was done since the last idle moment; sent once the work is done.
struct CompletionSummary {
  int folders_created = 0;
  int folders_renamed = 0;
  int folders_deleted = 0;
  int files_downloaded = 0;
  int files_changed = 0;
  int files_deleted = 0;
  int files_renamed = 0;
  bool announce = false;  // the user wants to be told ("Inform when it is done")
};

// The announced completion has been shown long enough.
struct CompletionExpired {};

// What a notice is about; it picks the caption the user sees.
enum class NoticeTopic { kGeneral, kAddFolder, kBindFolder, kAcceptFolder, kRemoveFolder };

enum class NoticeId {
  kWarningText,         // args: caption, text, worded by a lower layer
  kFolderGone,          // args: path; a backup folder's root was moved or deleted
  kNotLocalDisk,        // the path is not on a local fixed disk
  kFolderHeld,          // the path is, or lies in, a backup folder of this computer
  kSubfolderHeld,       // a backup folder of this computer lies in the path
  kNameTaken,           // args: name; the account has a backup folder of that name
  kAddFailed,           // the service did not accept the addition or binding
  kRemoveFailed,        // the service did not accept the unbinding or removal
  kDefaultNotRemovable,
  kPresentNotRemovable,  // a folder backed up here must be unbound first
  kUsedElsewhere,        // another computer still backs the folder up
  kNotPlainPath,         // args: path; a waiting binding's path is not a plain local path
  kNotSignedIn,          // the client has not signed in yet
  kNoSuchFolder,         // the account has no such backup folder (any more)
};

// Something the user is told; the presentation words it.
struct Notice {
  NoticeId id;
  std::vector<std::string> args;
  NoticeTopic topic = NoticeTopic::kGeneral;

  bool operator==(const Notice&) const = default;
};

enum class QuestionKind {
  kSignInAgain,  // args: account name; the service refused the stored account
};

// Something only the user can decide; answered later through ClientApi::AnswerQuestion.
struct Question {
  std::uint64_t id = 0;
  QuestionKind kind;
  std::vector<std::string> args;
};

using ClientEvent = std::variant<AccountChanged, PhaseChanged, ConnectionChanged, AnimationTick,
                                 WorkProgress, CompletionSummary, CompletionExpired, Notice, Question>;

// What the engine tells its user, handed to every subscriber in the order published, from
// whichever thread publishes. Subscribers return at once and never block (a window hands the
// event to its own thread); they may publish, but not subscribe or unsubscribe.
class ClientEvents {
 public:
  using Subscriber = std::function<void(const ClientEvent&)>;

  // A number that Unsubscribe takes.
  int Subscribe(Subscriber subscriber);
  // Once it returns, the subscriber is no longer called.
  void Unsubscribe(int subscription);
  void Publish(const ClientEvent& event) const;

 private:
  mutable std::recursive_mutex mutex_;
  std::map<int, Subscriber> subscribers_;
  int next_ = 1;
};

}  // namespace vh::app
