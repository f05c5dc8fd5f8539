#include <string>

#include "app/controller.h"
#include "app/messages.h"

namespace vh::app {
namespace {

constexpr TrayIcon kBusyFrames[] = {TrayIcon::Frame0, TrayIcon::Frame1, TrayIcon::Frame2,
                                    TrayIcon::Frame3, TrayIcon::Frame4};

void AddCountLine(std::string& text, const char* label, int count) {
  if (count > 0) text += std::string("\n") + label + std::to_string(count);
}

}  // namespace

std::string Controller::CompletionSummary() {
  struct Line {
    std::atomic<int>& counter;
    const char* words;
  };
  const Line lines[] = {{nCreateFolderCount, " folders created."}, {nRenameFolderCount, " folders renamed."},
                        {nDeleteFolderCount, " folders deleted."}, {nDownloadFileCount, " files downloaded."},
                        {nUploadFileCount, " files changed."},     {nDeleteFileCount, " files deleted."},
                        {nRenameFileCount, " files renamed."}};
  std::string summary;
  for (const Line& line : lines) {
    // Read and reset in one step, so a completion that lands meanwhile counts next time.
    int count = line.counter.exchange(0);
    if (count <= 0) continue;
    if (!summary.empty()) summary += "\n";
    summary += std::to_string(count) + line.words;
  }
  return summary;
}

void Controller::TaskMonitorTimer() {
  const bool busy = CountPendingTasks() > 0 || nTastCount > 0;
  idle_for_ = busy ? std::chrono::milliseconds(0) : idle_for_ + std::chrono::milliseconds(100);
  if (QuitWhenIdleFor && bFinishSync && idle_for_ >= *QuitWhenIdleFor) loop().Quit(0);
  if (busy) {
    if (!bDisconnect) {
      ++nImageCount;
      shell().SetTrayIcon(kBusyFrames[nImageCount % 5]);
      std::string hint = ProductLine() + "\nUser:" + sUserName;
      AddCountLine(hint, "Remain download tasks: ", DownloadFileList.Count() + nDownloadTastCount);
      AddCountLine(hint, "Remain upload tasks: ", UploadFileList.Count() + nUpdateTastCount);
      AddCountLine(hint, "Finished tasks: ", nUploadFileCount + nDownloadFileCount);
      shell().SetTrayHint(hint);
    }
    if (WatcherPathSytle == 1) {
      store::ResultTable roots = SqliteDBEx->Query("select local_path from watcherpath");
      for (; !roots.Eof(); roots.Next()) {
        std::string path = roots.AsString("local_path");
        if (auto mark = BusyMarks->CreateIfAbsent(path)) WatcherPathMutexList.push_back(std::move(*mark));
      }
      WatcherPathSytle = 0;
    }
    return;
  }

  if (!bDisconnect) {
    shell().SetTrayIcon(TrayIcon::Connected);
    shell().SetTrayHint(ProductLine() + "\nUser:" + sUserName + "\nStatus:Your backup is complete");
  }
  std::string summary = CompletionSummary();
  if (WatcherPathSytle == 0) {
    // Closing a mark tells the shell itself; no pause on the main thread is needed for it.
    while (!WatcherPathMutexList.empty()) WatcherPathMutexList.pop_back();
    WatcherPathSytle = 1;
  }
  if (!summary.empty() && bInform) {
    shell().ShowBalloon("Vanehold message", summary);
    nBalloonHintCount = 0;
    loop().StartTimer(kTimerBalloonEnd, std::chrono::milliseconds(1000));
  }
}

}  // namespace vh::app
