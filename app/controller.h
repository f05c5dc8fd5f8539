#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "app/shell.h"
#include "app/user_info.h"
#include "platform/bounded_semaphore.h"
#include "platform/busy_marks.h"
#include "platform/event_loop.h"
#include "platform/shell_notifier.h"
#include "platform/stoppable_thread.h"
#include "store/database.h"
#include "sync/task_list.h"
#include "sync/task_records.h"
#include "web/account.h"
#include "web/web_context.h"

namespace vh::app {

// Raised by FormCreate when start-up cannot go on (a database that cannot be opened).
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What FormCreate decided: connect with the stored account, or ask the user first.
enum class StartDecision { Connect, WizardLogin, WizardWelcome };

// The one long-lived object of the process: identity, connections, task machinery, counters,
// locks and flags that threads and windows share. Identity fields are written before the engine
// starts and only read afterwards; counters and flags are atomics.
class Controller {
 public:
  struct Environment {
    std::string app_path;  // data folder: configuration, both databases, cache/
    Shell* shell = nullptr;
    platform::EventLoop* loop = nullptr;
    platform::ShellNotifier* notifier = nullptr;
    std::string busy_marks_dir;
    std::function<std::string()> machine_key;  // computed each time it is needed
  };

  explicit Controller(Environment env);
  ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  StartDecision FormCreate();
  void FormDestroy();
  void ReadConfig();
  int CountPendingTasks() const;

  // Handlers of the event loop.
  void OnMessage(const platform::Message& message);
  void OnTimer(int timer_id);

  // Ends the run from any thread: requests on the main thread give up, the loop quits.
  void RequestShutdown(int exit_code);

  // The connectivity check of start-up: posts WMUserConnected or WMUserDisConnected.
  void StartCheckConnectThread();
  // One probe of the running client: sets bDisconnect, then posts WMUserInternetQuery.
  void StartInternetQueryThread();
  // Copies what sign-in or registration learnt into the controller's fields.
  void ApplyAccountInfo(const web::AccountInfo& info);

  std::string ConfigPath() const;
  std::string CachePath() const;
  std::string MachineKey() const { return env_.machine_key ? env_.machine_key() : std::string(); }
  Shell& shell() { return *env_.shell; }
  platform::EventLoop& loop() { return *env_.loop; }
  platform::ShellNotifier& notifier() { return *env_.notifier; }

  // Account and identity.
  std::string sAppPath;
  std::string sUserName;
  std::string sUserPwd;  // the password digest; the password itself is never kept
  std::string sComputerName;
  std::string sSurname;
  std::int64_t nUserid = 0;
  std::int64_t nPcid = 0;
  std::string sPublicKey, sPrivateKey;
  std::string sBucketName;
  TUserInfo UserInfo;
  // Program-file targets named at sign-in, for the self-update check.
  std::string sAppFileVersion, sAppFileMD5, sUpdateFileVersion, sUpdateFileMD5;
  std::string slanguageFileVersion, slanguageFileMD5, sdllFileVersion, sdllFileMD5;
  std::string sdllContexFileVersion, sdllContexMD5, sdbFileMD5, sdb2FileMD5;
  std::string sLanguage = "english";

  // Connections.
  std::unique_ptr<store::Database> SqliteDB;
  std::unique_ptr<store::Database> SqliteDBEx;
  web::WebContext Web;  // where the service is; read from the configuration at start

  // Task lists, their limits and semaphores.
  sync::TaskList<sync::TUploadFileInfo> UploadFileList;
  sync::TaskList<sync::TCreateFolderInfo> CreateFolderList;
  sync::TaskList<sync::TDownloadFileInfo> DownloadFileList;
  sync::TaskList<sync::TDeleteFolderInfo> DeleteFolderList;
  sync::TaskList<sync::TDeleteFileInfo> DeleteFileList;
  sync::TaskList<sync::TRenameFolderInfo> RenameFolderList;
  sync::TaskList<sync::TRenameFileInfo> RenameFileList;
  sync::TaskList<sync::TSimpleFileSynchronizeInfo> SimpleFileSynchronizeList;
  sync::TaskList<sync::TCheckBothFileInfo> CheckBothFileList;
  sync::TaskList<sync::TReportFileInfo> ReportFileList;
  sync::TaskList<sync::TReportFolderInfo> ReportFolderList;

  int nUploadFileThreadCount = 0;
  int nCreateFolderThreadCount = 0;
  int nDownloadFileThreadCount = 0;
  int nDeleteFolderThreadCount = 0;
  int nDeleteFileThreadCount = 0;
  int nRenameFolderThreadCount = 0;
  int nRenameFileThreadCount = 0;
  int nSimpleFileSynchronizeThreadCount = 0;
  int nCheckBothFileThreadCount = 0;
  int nReportFileThreadCount = 0;
  int nReportFolderThreadCount = 0;

  platform::BoundedSemaphore UploadFileSemaphore{0, 30};
  platform::BoundedSemaphore CreateFolderSemaphore{0, 20};
  platform::BoundedSemaphore DownloadFileSemaphore{0, 30};
  platform::BoundedSemaphore DeleteFolderSemaphore{0, 20};
  platform::BoundedSemaphore DeleteFileSemaphore{0, 20};
  platform::BoundedSemaphore RenameFolderSemaphore{0, 20};
  platform::BoundedSemaphore RenameFileSemaphore{0, 20};
  platform::BoundedSemaphore SimpleFileSynchronizeSemaphore{0, 20};
  platform::BoundedSemaphore CheckBothFileSemaphore{0, 30};
  platform::BoundedSemaphore ReportFileSemaphore{0, 30};
  platform::BoundedSemaphore ReportFolderSemaphore{0, 30};

  // Busy marks of paths and of backup-folder roots.
  std::unique_ptr<platform::BusyMarks> BusyMarks;

  // Counters: workers change them, the progress monitor reads and resets them.
  std::atomic<int> nTastCount{0}, nUpdateTastCount{0}, nDownloadTastCount{0};
  std::atomic<int> nUploadingCount{0}, nCopyCount{0}, nCheckFileMD5Count{0};
  std::atomic<std::int64_t> nSumUploadingSize{0};
  std::atomic<int> nCreateFolderCount{0}, nRenameFolderCount{0}, nDeleteFolderCount{0};
  std::atomic<int> nRenameFileCount{0}, nDeleteFileCount{0}, nUploadFileCount{0};
  std::atomic<int> nDownloadFileCount{0};
  std::atomic<int> nWatcherDirCount{0}, nSynWatcherDirCount{0};
  std::atomic<int> WatcherPathSytle{1};
  int nRepeatTime = 3000;
  // The pause between two probes of the running client, so that the chain never spins.
  std::chrono::milliseconds ProbePause{3000};

  // Process-wide locks.
  std::mutex TaskCountLock, ReconcileLock, IntakeLock, IndexLock;

  // Flags.
  std::atomic<bool> bAutomatically{true}, bInform{true};
  std::atomic<bool> bCheckUserInfo{false}, bSettimeOnOff{true};
  std::atomic<bool> bDisconnect{false}, bFinishSync{false}, bGetFileVersion{false};
  std::atomic<bool> bShowMessageLowSpace{true};
  std::atomic<bool> bShowMessageLocalFreeSpace_upload{true};
  std::atomic<bool> bShowMessageLocalFreeSpace_download{true};

  // Tray animation state (main thread only).
  int nImageCount = 0;
  int nBalloonHintCount = 0;

  // Every background thread the controller starts; shut-down stops and joins them all.
  platform::ThreadGroup Threads;

 private:
  void SetDefaultLimits();
  void SetStartupMenuState();
  std::string HintHead() const;
  void DisconnectedAnimationTick();
  void ConnectionStateTick();
  void NotifyBoundFolders();
  void HandleUserConnected();

  Environment env_;
  std::stop_source shutdown_;
  bool created_ = false;
  bool destroyed_ = false;
};

// "Vanehold <version>" — the first line of every tray hint.
std::string ProductLine();

}  // namespace vh::app
