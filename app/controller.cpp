/*
 * Runs the controller's lifecycle and its loop-thread plumbing. FormCreate resets the run's state,
 * reads the configuration, opens both databases and starts the first timers. It then decides from
 * the saved credentials whether to connect or show the wizard. FormDestroy undoes this in a fixed
 * order: it stops the threads, clears the queues, refreshes the shell, optionally unlinks, then
 * kills the timers and releases the stores. RunOnLoop and RunPostedTask pass tasks to the loop
 * thread, and Ask and AnswerQuestion pair question ids with callbacks.
 */
#include "app/controller.h"

#include <filesystem>

#include "app/computer_unlink.h"
#include "app/messages.h"
#include "store/config.h"
#include "base/error_log.h"
#include "store/schema.h"
#include "watch/file_ops.h"

namespace vh::app {

Controller::Controller(Environment env) : env_(std::move(env)) {}

// The copy is taken under state_mutex_, so readers on other threads never see a sign-in half
// written.
Identity Controller::IdentitySnapshot() const {
  std::lock_guard lock(state_mutex_);
  return identity;
}

std::string Controller::QuotaGib() const {
  std::lock_guard lock(state_mutex_);
  return account.quota_gib;
}

// FormDestroy guards itself, so this does nothing when FormCreate never ran or teardown already
// happened.
Controller::~Controller() { FormDestroy(); }

std::string Controller::ConfigPath() const { return AppPath() + "/" + store::kConfigFileName; }
std::string Controller::CachePath() const { return AppPath() + "/cache"; }

void Controller::ReadConfig() {
  store::StartOptions options = store::ReadConfig(ConfigPath());
  flags.login_automatically = options.automatically;
  flags.inform = options.inform;
  identity.language = options.language;
}

void Controller::EnterPhase(Phase phase, std::string step) {
  phase_ = phase;
  Publish(PhaseChanged{phase, std::move(step)});
}

// One WMUserRunTask message is posted per task. Three tasks posted give three messages, each
// running one task, oldest first.
void Controller::RunOnLoop(std::function<void()> task) {
  {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(task));
  }
  loop().Post({WMUserRunTask});
}

void Controller::RunPostedTask() {
  std::function<void()> task;
  {
    // One per message, so that tasks keep their place among the other messages.
    std::lock_guard lock(posted_mutex_);
    // A message left over with no queued task does nothing.
    if (posted_.empty()) return;
    task = std::move(posted_.front());
    posted_.pop_front();
  }
  // The task runs after posted_mutex_ is released, so it may post further tasks.
  task();
}

void Controller::Ask(QuestionKind kind, std::vector<std::string> args, std::function<void(bool)> on_answer) {
  // Ids only increase, so each pending question has its own callback.
  const std::uint64_t id = next_question_++;
  questions_.emplace(id, std::move(on_answer));
  Publish(Question{id, kind, std::move(args)});
}

void Controller::AnswerQuestion(std::uint64_t id, bool yes) {
  auto question = questions_.find(id);
  // An unknown id, or a second answer to the same question, is ignored.
  if (question == questions_.end()) return;
  // The callback is moved out and erased before it runs, so it may ask a new question.
  auto on_answer = std::move(question->second);
  questions_.erase(question);
  on_answer(yes);
}

StartDecision Controller::FormCreate() {
  created_ = true;
  identity.language = "english";
  identity.display_name.clear();
  flags.disconnected = false;
  flags.first_sync_done = false;
  nUploadingCount = 0;
  nSumUploadingSize = 0;
  account.quota_gib = "0";

  // Encrypted working copies of an earlier run are useless now.
  std::error_code ignored;
  if (std::filesystem::is_directory(CachePath(), ignored)) watch::DeleteFolderTree(CachePath());

  flags.warn_quota = true;
  flags.warn_disk_space_upload = true;
  flags.warn_disk_space_download = true;
  nRepeatTime = 3000;
  WatcherPathSytle = 1;
  flags.loading_file_list = false;
  ReadConfig();
  Web = web::FromConfig(ConfigPath(), env_.machine_key);

  try {
    SqliteDB = store::OpenMainDatabase(AppPath());
    SqliteDBEx = store::OpenShellDatabase(AppPath());
  } catch (const store::DatabaseError& e) {
    // Failure to open either database stops the start with StartupError, before any timer starts.
    throw StartupError(e.what());
  }
  // The shell sees no bound folder until reconciliation begins.
  SqliteDBEx->Execute("delete from watcherpath");

  BusyMarks = std::make_unique<platform::BusyMarks>(notifier(), env_.busy_marks_dir);

  loop().StartTimer(kTimerStartupAnimation, std::chrono::milliseconds(500));
  loop().StartTimer(kTimerConnectionState, std::chrono::milliseconds(1000));
  EnterPhase(Phase::kConnecting);

  SetDefaultLimits();
  // The both-sides check has its slots from the start, the other kinds when the engine starts.
  CheckBothFileSemaphore.Release(nCheckBothFileThreadCount);
  flags.signed_in_by_wizard = false;
  flags.work_timers_pending = true;

  auto credentials = store::LoadCredentials(ConfigPath(), MachineKey());
  // Without saved credentials the wizard begins at its welcome page.
  if (!credentials) return StartDecision::WizardWelcome;
  {
    std::lock_guard lock(state_mutex_);
    identity.account_name = credentials->user_name;
    identity.password_digest = credentials->password_digest;
    identity.computer_name = credentials->computer_name;
  }
  base::RegisterSecret(identity.password_digest);
  Publish(AccountChanged{identity.account_name});
  // With saved credentials, the login_automatically option read from the configuration chooses
  // between connecting at once and the wizard's login page.
  return flags.login_automatically ? StartDecision::Connect : StartDecision::WizardLogin;
}

// Lets the shell redraw every bound folder without the client's marks.
void Controller::NotifyBoundFolders() {
  if (!SqliteDB) return;
  store::ResultTable rows = SqliteDB->Query("select folderpath from localwatcherfolderlist");
  for (; !rows.Eof(); rows.Next()) notifier().ItemUpdated(rows.AsString("folderpath"));
}

void Controller::FormDestroy() {
  // Teardown runs at most once, and only after FormCreate.
  if (!created_ || destroyed_) return;
  destroyed_ = true;
  // Threads use everything below, so they end first.
  shutdown_.request_stop();
  Pausing.Stop();
  {
    std::lock_guard lock(WatcherListLock);
    WatcherList.clear();
  }
  // Workers use the lists, the databases and the storage client, so every thread is joined before
  // any of these is cleared or reset.
  Threads.RequestStopAll();
  Threads.JoinAll();

  ClearLists();

  NotifyBoundFolders();
  // Nothing writes the tables any more.
  if (flags.unlink_at_exit && SqliteDB) ForgetThisComputer(*SqliteDB, ConfigPath());
  for (int timer : {kTimerProgressMonitor, kTimerChangeIntake, kTimerConnectionState, kTimerRescan,
                    kTimerConnectRetry})
    loop().KillTimer(timer);

  // The shared resources are reset last, once no thread can still reach them.
  WatcherPathMutexList.clear();
  EngineContext.reset();
  BusyMarks.reset();
  FS3Storage.reset();
  SqliteDB.reset();
  SqliteDBEx.reset();
}

}  // namespace vh::app
