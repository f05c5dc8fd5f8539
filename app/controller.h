#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/client_events.h"
#include "app/client_state.h"
#include "app/client_status.h"
#include "app/pause_gate.h"
#include "platform/bounded_semaphore.h"
#include "platform/busy_marks.h"
#include "platform/event_loop.h"
#include "platform/shell_notifier.h"
#include "platform/stoppable_thread.h"
#include "objectstore/s3_storage.h"
#include "store/database.h"
#include "sync/task_engine.h"
#include "sync/worker_context.h"
#include "watch/directory_watcher.h"
#include "watch/file_change.h"
#include "watch/own_changes.h"
#include "web/account.h"
#include "web/folder_requests.h"
#include "web/web_context.h"

namespace vh::app {

// Raised by FormCreate when start-up cannot go on (a database that cannot be opened).
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What FormCreate decided: connect with the stored account, or ask the user first.
enum class StartDecision { Connect, WizardLogin, WizardWelcome };

// The exit code of a run that ended because no account can be used (refused, or signed out).
inline constexpr int kRunEndedWithoutAccount = 2;
// The exit code of a run that ended because the user unlinked this computer.
inline constexpr int kRunEndedUnlinked = 5;

// The one long-lived object of the process: identity, connections, task machinery (inherited
// from the engine), locks and flags that threads share. Windows and the command line reach it
// through ClientApi only; counters and flags are atomics.
class Controller : public sync::TaskEngine {
 public:
  struct Environment {
    std::string app_path;  // data folder: configuration, both databases, cache/
    ClientEvents* events = nullptr;
    platform::EventLoop* loop = nullptr;
    platform::ShellNotifier* notifier = nullptr;
    std::string busy_marks_dir;
    std::function<std::string()> machine_key;  // computed each time it is needed
    std::string icon_path;  // named in the Desktop.ini of every folder bound here
  };

  explicit Controller(Environment env);
  ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  StartDecision FormCreate();
  void FormDestroy();
  void ReadConfig();

  // Handlers of the event loop.
  void OnMessage(const platform::Message& message);
  void OnTimer(int timer_id);

  // Ends the run from any thread: requests on the main thread give up, the loop quits.
  void RequestShutdown(int exit_code);

  // The connectivity check of start-up: posts WMUserConnected or WMUserDisConnected.
  void StartCheckConnectThread();
  // One probe of the running client: sets bDisconnect, then posts WMUserInternetQuery.
  void StartInternetQueryThread();
  // One sign-in of `who`: the web interface's answer (web::kAccount...) and what it told.
  // Waits for the service, so never on the loop thread; changes nothing of the controller.
  struct SignInOutcome {
    int result = web::kAccountFailed;
    web::AccountInfo info;
  };
  SignInOutcome RequestSignIn(const Identity& who, std::stop_token stop) const;
  // What a successful sign-in or registration learnt becomes the controller's; a failed one is
  // never applied, so it leaves what an earlier one learnt. Any thread.
  void ApplySignIn(const web::AccountInfo& info);
  // Who asks the service about backup folders: this account and computer, stopped at shut-down.
  web::Caller ServiceCaller() const;

  // A folder just bound here is brought up to date and watched once the engine is built (loop
  // thread); before that the start-up chain finds it among the bound folders.
  void ReconcileBoundFolder(const std::string& folder_id, const std::string& path);
  // Watching of a folder no longer bound here ends (loop thread).
  void StopWatching(const std::string& folder_id, const std::string& path);
  // What the client does now; any thread.
  ClientStatus StatusNow();
  // One operation of the backup folder registry at a time.
  std::mutex FolderLock;
  // Holds the workers' slots while the user pauses the client.
  PauseGate Pausing{*this};

  std::string ConfigPath() const;
  std::string CachePath() const;
  const std::string& IconPath() const { return env_.icon_path; }
  std::string MachineKey() const { return env_.machine_key ? env_.machine_key() : std::string(); }
  // Tells the user, through whoever subscribed; any thread.
  void Publish(const ClientEvent& event) const { env_.events->Publish(event); }
  Phase CurrentPhase() const { return phase_; }
  // Runs `task` on the loop thread, after what is queued there now; any thread.
  void RunOnLoop(std::function<void()> task);
  // Asks the user; `on_answer` runs on the loop thread once the answer comes.
  void Ask(QuestionKind kind, std::vector<std::string> args, std::function<void(bool)> on_answer);
  // The user's answer to a question asked with Ask; loop thread. Unknown ids are ignored.
  void AnswerQuestion(std::uint64_t id, bool yes);
  platform::EventLoop& loop() { return *env_.loop; }
  platform::ShellNotifier& notifier() { return *env_.notifier; }

  // Who the client is, what the service says of the account, and shared switches. Identity and
  // figures change on the loop thread; other threads read them through IdentitySnapshot.
  Identity identity;
  AccountFigures account;
  ProgramTargets targets;
  Flags flags;
  Identity IdentitySnapshot() const;
  std::string QuotaGib() const;
  const std::string& AppPath() const { return env_.app_path; }

  // Connections.
  std::unique_ptr<store::Database> SqliteDB;
  std::unique_ptr<store::Database> SqliteDBEx;
  web::WebContext Web;  // where the service is; read from the configuration at start
  std::unique_ptr<objectstore::TS3Storage> FS3Storage;  // from sign-in until shut-down

  // Busy marks of paths and of backup-folder roots.
  std::unique_ptr<platform::BusyMarks> BusyMarks;
  std::vector<platform::BusyMark> WatcherPathMutexList;  // roots marked while work is pending
  // The paths the client is changing itself, which change intake passes over.
  watch::OwnChanges OwnDiskChanges;
  // What workers and reconciliation reach of the controller; built after sign-in.
  std::unique_ptr<sync::WorkerContext> EngineContext;

  // Live synchronisation: a directory watcher per bound folder, change intake and the poll of
  // change reports. Watchers are added when a folder's reconciliation ends.
  // `scanned_at`: when the scan that found the folder's state began; what a lost watch missed
  // changed after it.
  void AddFolderWatcher(const std::string& folder_id, const std::string& path,
                        std::chrono::system_clock::time_point scanned_at);
  // Paths of the backup folders being watched now.
  std::vector<std::string> WatchedFolderPaths();
  // The watchers' callback (main thread): records the change for intake.
  void VaneHoldWatcherChange(watch::TFileOperation operation, const std::string& name1,
                             const std::string& name2);
  // Timer 1004 (main thread): hands the recorded changes to the intake thread.
  void ChangeIntakeTimer();

  // The progress monitor (timer 1003): tray icon and hint, root marks, completion summary.
  void TaskMonitorTimer();
  // What was done since the last idle tick; the counters are reset as they are read.
  app::CompletionSummary TakeCompletionSummary();

  // One-shot runs (--until-idle): end the run once the first synchronisation has completed and
  // the engine has had nothing to do for this long.
  std::optional<std::chrono::milliseconds> QuitWhenIdleFor;

  // The pause between two probes of the running client, and before the connection is checked
  // again after a sign-in that did not arrive or while the proxy setting cannot be used, so
  // that neither chain spins.
  std::chrono::milliseconds ProbePause{3000};

  // Process-wide locks (the fourth, TaskCountLock, belongs to the engine).
  std::mutex ReconcileLock, IntakeLock, IndexLock;

  // Seconds the completion has been shown (main thread only).
  int completion_shown_seconds = 0;

 private:
  void EnterPhase(Phase phase, std::string step = {});
  void ConnectionStateTick();
  void NotifyBoundFolders();
  void HandleUserConnected();
  // The start-up sign-in's answer, on the loop thread.
  void SignInAnswered(const SignInOutcome& outcome);
  // After sign-in: the storage client and the index download.
  void ConnectStorageAndIndex();
  void RunPostedTask();
  // The sign-in did not reach the service: logs why (once per kind of failure in a row) and
  // checks the connection again after ProbePause.
  void RetrySignInLater(const web::DeliveryFailure& why);
  void StartIndexDownloadThread();
  void CreateStorageClient();
  void HandleGetXml();
  // Says in the log which bindings of the service wait for the user, and how to accept them.
  void LogWaitingFolders();
  void BuildWorkerContext();
  void StartReconciliation(const std::string& folder_id, const std::string& path);
  void HandleFinishSync();
  void DeliverWatcherChanges();
  void StartChangeIntakeThread();
  using ScanTime = std::chrono::system_clock::time_point;
  void RescanFolder(const std::string& folder_id, const std::string& path, ScanTime changed_since);
  void WatchLost(const std::string& folder_id, const std::string& path, ScanTime scanned_at);
  void RescanDegradedFolders();
  // A backup folder's root was deleted or moved away: the user is told, its watch ends.
  void WatchEnded(const std::string& folder_id, const std::string& path);
  // One poll of change reports after `pause`; WMUserGetReportDate follows a handled reply.
  void StartReportPoll(std::chrono::milliseconds pause);

  struct WatchedFolder {
    std::string folder_id;
    std::string path;
    std::unique_ptr<watch::TFileSystemWatcher> watcher;
  };
  std::mutex WatcherListLock;  // reconciliation threads add watchers, the main thread walks them
  std::vector<WatchedFolder> WatcherList;
  std::vector<watch::FileChange> FileInfoList;  // main thread only
  // (id, path) -> when its last scan began; main thread only.
  std::map<std::pair<std::string, std::string>, ScanTime> DegradedFolders;
  // Folders whose reconciliation has started and that are still bound; main thread only.
  std::set<std::string> ReconciledFolders;
  std::set<std::pair<std::string, std::string>> EndedWatches;  // (id, path), main thread only
  static constexpr std::chrono::minutes kRescanInterval{1};
  sync::TaskList<watch::FileChange> IntakeList;

  Environment env_;
  // Held while the loop thread changes the identity or the account's figures.
  mutable std::mutex state_mutex_;
  std::atomic<Phase> phase_{Phase::kStarting};
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  std::map<std::uint64_t, std::function<void(bool)>> questions_;  // main thread only
  std::uint64_t next_question_ = 1;
  std::stop_source shutdown_;
  std::chrono::milliseconds idle_for_{0};  // counted by the progress monitor
  // What kept the last sign-in from the service; kNone after one that arrived. Main thread only.
  web::DeliveryFailure::Kind sign_in_failure_ = web::DeliveryFailure::Kind::kNone;
  bool created_ = false;
  bool destroyed_ = false;
};

}  // namespace vh::app
