/*
 * Holds a download back until the service answers and until the target's file system has room,
 * polling with stoppable sleeps between checks. Both waits return false once a stop is requested
 * or a sleep is cut short. The free-space wait measures the nearest folder that exists, using the
 * context's free-space function or the default query. It warns once per run, and the warning names
 * the mount point of the measured folder.
 */
#include "sync/download_waits.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/paths.h"
#include "base/text_helpers.h"
#include "platform/stoppable_thread.h"
#include "watch/file_ops.h"

namespace vh::sync {
namespace {

// The mount point of the file system holding `folder`; the folder itself when unknown.
std::string MountPointOf(const std::string& folder) {
  struct stat info{};
  // A folder that cannot be stat'd gives no device to compare against, so it is shown as given.
  if (stat(folder.c_str(), &info) != 0) return folder;
  std::error_code error;
  std::filesystem::path path = std::filesystem::canonical(folder, error);
  if (error) return folder;
  // Climbs while the parent has the same st_dev: for /mnt/data/x on a disk mounted at /mnt/data,
  // it stops at /mnt/data because / is on another device.
  while (path.has_relative_path()) {
    struct stat parent{};
    if (stat(path.parent_path().c_str(), &parent) != 0 || parent.st_dev != info.st_dev) break;
    path = path.parent_path();
  }
  return path.string();
}

std::string LowDiskText(const std::string& folder, std::int64_t free_bytes,
                        const std::string& shown_as) {
  return "Free Space(" + MountPointOf(folder) + "):" + base::FormatSizeText(free_bytes) + "\n" +
         "There is not enough space to download this option:" + "\n" + shown_as + "\n" +
         "please free up some disk space.";
}

// Strips trailing parts until a path exists, keeping "/" as the last stop: "/a/b/c" with only "/a"
// present gives "/a".
std::string NearestExisting(std::string folder) {
  while (folder.size() > 1 && access(folder.c_str(), F_OK) != 0) folder = base::ParentOf(folder);
  return folder;
}

}  // namespace

bool WaitForService(WorkerContext& ctx) {
  // With no probe set there is nothing to wait for, and only the stop is checked.
  if (!ctx.service_reachable) return !ctx.stop.stop_requested();
  while (!ctx.service_reachable(ctx.stop)) {
    if (!platform::SleepFor(ctx.stop, ctx.reachable_pause)) return false;
  }
  return !ctx.stop.stop_requested();
}

bool WaitForFreeSpace(WorkerContext& ctx, const std::string& folder, std::int64_t needed,
                      const std::string& shown_as) {
  const auto free_space = ctx.free_space ? ctx.free_space : watch::GetFreeDiskSpace;
  for (;;) {
    const std::string existing = NearestExisting(folder);
    const std::int64_t free_bytes = free_space(existing);
    // A negative figure means no figure and is not waited on. Equal amounts still wait: needed
    // 100, free 100 loops.
    if (free_bytes < 0 || free_bytes > needed) return !ctx.stop.stop_requested();
    // exchange clears the flag even when warn is unset, so at most one warning goes out until the
    // flag is set again.
    if (ctx.show_local_free_space_download.exchange(false) && ctx.warn)
      ctx.warn(kLowDiskCaption, LowDiskText(existing, free_bytes, shown_as));
    if (!platform::SleepFor(ctx.stop, ctx.free_space_pause)) return false;
  }
}

}  // namespace vh::sync
