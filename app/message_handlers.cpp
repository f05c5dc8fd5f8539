/*
 * Runs the controller's loop messages and the chain from sign-in to the first synchronisation.
 * OnMessage sends each posted message to its handler. Slow network steps run on Threads workers,
 * which report back by posting messages or RunOnLoop tasks. The order is WMUserConnected, then
 * HandleUserConnected and SignInAnswered, then ConnectStorageAndIndex, then the index download
 * thread, which posts WMUserGetXml, and finally HandleGetXml, which binds the watched folders and
 * starts reconciliation. Workers read the account through IdentitySnapshot copies, and ApplySignIn
 * writes it under state_mutex_, so the loop thread and the workers share one identity without
 * holding the lock across network calls.
 */
#include "app/controller.h"
#include "app/folder_registry.h"
#include "app/messages.h"
#include "sync/report_poll.h"
#include "base/error_log.h"
#include "index/index_download.h"
#include "protocol/endpoints.h"
#include "store/config.h"
#include "store/local_bindings.h"
#include "web/connectivity.h"

namespace vh::app {

// Runs on the loop thread, and ids it does not list are dropped. WMUserDisConnected does not mark
// anything offline; it starts a fresh probe, which reposts it while the service stays silent.
void Controller::OnMessage(const platform::Message& message) {
  switch (message.id) {
    case WMUserExits:
      loop().Quit(0);
      break;
    case WMUserConnected:
      HandleUserConnected();
      break;
    case WMUserDisConnected:
      StartCheckConnectThread();
      break;
    case WMUserInternetQuery:
      StartInternetQueryThread();
      break;
    case WMUserGetXml:
      HandleGetXml();
      break;
    case WMUserFinishSync:
      HandleFinishSync();
      break;
    case WMUserGetReportDate:
      StartReportPoll(sync::kReportPollPause);
      break;
    case WMUserWatcherChange:
      DeliverWatcherChanges();
      break;
    case WMUserRunTask:
      RunPostedTask();
      break;
    default:
      break;
  }
}

// Blocks on the service and is meant for a worker thread. It changes no controller state: the
// answer and the account data travel back in the outcome, and any warning the service sends on the
// way is published as a kWarningText notice.
Controller::SignInOutcome Controller::RequestSignIn(const Identity& who, std::stop_token stop) const {
  SignInOutcome outcome;
  outcome.result = web::CheckUser(
      Web, who.account_name, who.password_digest, who.computer_name, outcome.info,
      [this](const std::string& caption, const std::string& text) {
        Publish(Notice{NoticeId::kWarningText, {caption, text}});
      },
      std::move(stop));
  return outcome;
}

// Takes the account data of a successful sign-in under state_mutex_, so an IdentitySnapshot taken
// elsewhere sees either all of it or none. The names, the password digest and the quota are
// replaced only by non-empty values, so a field the service leaves empty keeps what is held
// already.
void Controller::ApplySignIn(const web::AccountInfo& info) {
  {
    std::lock_guard lock(state_mutex_);
    identity.account_number = info.account_number;
    identity.computer_number = info.computer_number;
    identity.storage_key = info.public_key;
    identity.storage_secret = info.private_key;
    identity.display_name = info.display_name;
    if (!info.user_name.empty()) identity.account_name = info.user_name;
    if (!info.computer_name.empty()) identity.computer_name = info.computer_name;
    if (!info.password_digest.empty()) identity.password_digest = info.password_digest;
    // The target versions and digests are replaced as a whole, including any empty value the
    // service sends.
    targets = ProgramTargets{info.app_version,        info.app_md5,
                             info.updater_version,    info.updater_md5,
                             info.language_version,   info.language_md5,
                             info.shell_extension_version, info.shell_extension_md5,
                             info.context_menu_version, info.context_menu_md5,
                             info.main_db_md5,        info.shell_db_md5};
    account.user_type = info.user_type;
    account.registration_time = info.registration_time;
    if (!info.user_space.empty()) account.quota_gib = info.user_space;
    account.setup_code = info.setup_code;
    account.used_bytes = info.total_use_size;
  }
  if (!info.password_digest.empty()) base::RegisterSecret(info.password_digest);
  // Sign-in asked for the default folder at the desktop path, so a binding there is our own.
  if (SqliteDB) store::RecordDefaultFolderBinding(*SqliteDB, web::DefaultFolderPath());
  // Takes a new snapshot so that the published name includes a user name the service just
  // supplied.
  Publish(AccountChanged{IdentitySnapshot().account_name});
}

// A wizard sign-in has already fetched the account, so the service is not asked a second time.
void Controller::HandleUserConnected() {
  if (flags.signed_in_by_wizard) {
    ConnectStorageAndIndex();
    return;
  }
  // The service may take its time; the loop keeps its timers and messages meanwhile.
  Threads.Start([this, who = IdentitySnapshot()](std::stop_token stop) {
    // The worker asks with the identity copied when it started, so changes made on the loop thread
    // meanwhile do not alter this request.
    SignInOutcome outcome = RequestSignIn(who, stop);
    // On shut-down the answer is dropped and no state changes.
    if (stop.stop_requested()) return;
    // The account is applied on the worker before the loop hears of it, so SignInAnswered and
    // ConnectStorageAndIndex already see the new keys and numbers.
    if (outcome.result == web::kAccountSignedIn) ApplySignIn(outcome.info);
    RunOnLoop([this, outcome = std::move(outcome)] { SignInAnswered(outcome); });
  });
}

// Decides what a sign-in answer leads to. If the service could not be reached, a retry timer is
// armed. If it answered without signing in, the user is asked to sign in again. If it signed in,
// storage and the index come next.
void Controller::SignInAnswered(const SignInOutcome& outcome) {
  // A task posted just before shut-down can still arrive here, and it does nothing.
  if (shutdown_.stop_requested()) return;
  // The service could not be asked: check the connection again rather than the password.
  if (!outcome.info.delivered) {
    RetrySignInLater(outcome.info.undelivered);
    return;
  }
  // The service was reached, so the failure kind last logged is forgotten, and the next
  // undelivered attempt is logged again.
  sign_in_failure_ = web::DeliveryFailure::Kind::kNone;
  if (outcome.result != web::kAccountSignedIn) {
    // Whoever signs in again goes on with the account the controller then holds.
    Ask(QuestionKind::kSignInAgain, {IdentitySnapshot().account_name}, [this](bool signed_in) {
      if (signed_in) {
        ConnectStorageAndIndex();
      } else {
        loop().Quit(kRunEndedWithoutAccount);
      }
    });
    return;
  }
  ConnectStorageAndIndex();
}

// Fixes the bucket under the lock, logs the account and computer numbers, builds the storage
// client, and only then starts the index download.
void Controller::ConnectStorageAndIndex() {
  {
    std::lock_guard lock(state_mutex_);
    identity.bucket = "vadire";
  }
  const Identity who = IdentitySnapshot();
  base::WriteInfoLog("SignIn", "signed in as account " + std::to_string(who.account_number) +
                                    ", computer " + std::to_string(who.computer_number));
  CreateStorageClient();
  StartIndexDownloadThread();
}

// Logs a failure only when its kind differs from the kind logged last. For example, three timeouts
// in a row give one log line, but all three arm the one-shot retry timer. The kind is cleared
// again at 110 once the service is reached.
void Controller::RetrySignInLater(const web::DeliveryFailure& why) {
  if (why.kind != sign_in_failure_) {
    base::WriteErrorLog("SignIn", "the sign-in did not reach the service (" + why.detail +
                                       "); trying again every " +
                                       std::to_string(ProbePause.count()) + " ms");
    sign_in_failure_ = why.kind;
  }
  loop().StartTimer(kTimerConnectRetry, ProbePause);
}

// Builds the object-store client from the s3 endpoint in the config file's service settings, Web's
// CA file, the machine key and the shutdown token. Assigning the unique_ptr destroys any client
// made by an earlier sign-in.
void Controller::CreateStorageClient() {
  objectstore::S3Environment env;
  env.endpoint = store::ReadServiceSettings(ConfigPath()).s3;
  env.ca_file = Web.ca_file;
  env.config_path = ConfigPath();
  env.machine_key = env_.machine_key;
  env.stop = shutdown_.get_token();
  const Identity who = IdentitySnapshot();
  FS3Storage = std::make_unique<objectstore::TS3Storage>(who.storage_key, who.storage_secret, std::move(env));
}

void Controller::StartIndexDownloadThread() {
  // Cleared before the thread starts, so it stays false until this download has stored the index.
  flags.index_stored = false;
  const Identity me = IdentitySnapshot();
  const index::IndexAccount who{me.account_number, me.computer_number, me.account_name, me.password_digest};
  // The worker copies Web and the account fields, so later changes made on the loop do not reach a
  // download already running.
  Threads.Start([this, web = Web, who](std::stop_token stop) {
    bool stored = index::RunIndexDownload(
        web, *SqliteDB, who, IndexLock,
        [this](const std::string&) { EnterPhase(Phase::kIndexing); }, stop);
    // A failed or stopped download posts nothing, and nothing here retries it.
    if (!stored) return;
    loop().Post({WMUserGetXml});
    flags.index_stored = true;
  });
}

// Runs once the index is stored. It counts the folders bound on this computer, resets the synced
// count, builds the worker context and logs the folders that wait for acceptance. Then, for each
// binding, it records a watcherpath row in SqliteDBEx, tells the shell about the path and starts
// its reconciliation.
void Controller::HandleGetXml() {
  // The shell sees the folders bound here from now on.
  store::ResultTable bound = SqliteDB->Query("select folderid, folderpath from localwatcherfolderlist");
  nWatcherDirCount = bound.Count();
  nSynWatcherDirCount = 0;
  base::WriteInfoLog("Index", "index stored; " + std::to_string(nWatcherDirCount.load()) +
                                   " backup folder(s) bound on this computer");
  BuildWorkerContext();
  LogWaitingFolders();
  if (nWatcherDirCount == 0 && QuitWhenIdleFor) {
    // Nothing is bound here, so no synchronisation will ever complete.
    base::WriteInfoLog("Engine", "no backup folder is bound on this computer");
    // Quit only asks the loop to stop; the function goes on, but with no bound rows the loop below
    // does nothing.
    loop().Quit(0);
  }
  for (; !bound.Eof(); bound.Next()) {
    SqliteDBEx->Execute("insert into watcherpath(folderid,local_path) values(?,?)",
                        {bound.AsString("folderid"), bound.AsString("folderpath")});
    notifier().ItemUpdated(bound.AsString("folderpath"));
    StartReconciliation(bound.AsString("folderid"), bound.AsString("folderpath"));
  }
}

// Only folders that carry a waiting_path are logged; folders bound normally or not bound at all
// are skipped.
void Controller::LogWaitingFolders() {
  for (const BackupFolder& folder : AccountFolders(*SqliteDB)) {
    if (folder.waiting_path.empty()) continue;
    base::WriteInfoLog("Folders", "backup folder \"" + folder.name + "\" is not synced: the service binds it to " +
                                      folder.waiting_path +
                                      " on this computer, but this computer did not make that binding. It waits"
                                      " until you accept it with: " + AcceptCommand(folder.name));
  }
}

void Controller::RequestShutdown(int exit_code) {
  // The stop is requested before the loop quits, so worker threads and service calls holding
  // tokens from shutdown_ see it.
  shutdown_.request_stop();
  loop().Quit(exit_code);
}

// Bundles Web with the current account number, computer number and digest and the shutdown token,
// so any call made with it carries the shut-down request.
web::Caller Controller::ServiceCaller() const {
  const Identity who = IdentitySnapshot();
  return {Web, who.account_number, who.computer_number, who.password_digest, shutdown_.get_token()};
}

// Probes the service once. If it answers, WMUserConnected starts the sign-in. If it is silent and
// the proxy is fine, WMUserDisConnected starts another probe. If the proxy setting is the problem,
// that is published and the retry timer is armed.
void Controller::StartCheckConnectThread() {
  Threads.Start([this, web = Web, pause = ProbePause](std::stop_token stop) {
    bool answered = web::CheckConnectRun(web, stop);
    if (stop.stop_requested()) return;
    if (answered) {
      loop().Post({WMUserConnected});
      return;
    }
    const std::string proxy_problem = web::ProxyProblem(web);
    if (proxy_problem.empty()) {
      // OnMessage answers this by starting another probe thread, so the check repeats until the
      // service answers or a proxy problem turns up.
      loop().Post({WMUserDisConnected});
      return;
    }
    // Not offline: the setting stops every request. Say so, and look again after a pause, since
    // a corrected setting applies to the next request.
    Publish(ConnectionChanged{Connection::kProxyUnusable, proxy_problem});
    loop().StartTimer(kTimerConnectRetry, pause);
  });
}

// Keeps flags.disconnected current. It checks the test path with a 5 s limit, waits ProbePause,
// and reposts WMUserInternetQuery, which starts the next round. The chain runs until a stop is
// requested.
void Controller::StartInternetQueryThread() {
  Threads.Start([this, web = Web, pause = ProbePause](std::stop_token stop) {
    bool reachable = web::CheckUrl(web.base_url + protocol::kTestConnectPath,
                                   std::chrono::milliseconds(5000), web.ca_file, stop);
    if (stop.stop_requested()) return;
    flags.disconnected = !reachable;
    // A reachable service answers at once; without a pause the chain would never rest.
    if (!platform::SleepFor(stop, pause)) return;
    loop().Post({WMUserInternetQuery});
  });
}

}  // namespace vh::app
