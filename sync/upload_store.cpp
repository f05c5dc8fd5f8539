#include "sync/upload_store.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "platform/stoppable_thread.h"
#include "base/cipher.h"
#include "base/digest.h"
#include "base/error_log.h"
#include "sync/upload_gates.h"
#include "watch/backup_entries.h"
#include "watch/file_ops.h"
#include "base/paths.h"
#include "base/text_helpers.h"
#include "web/connectivity.h"

namespace vh::sync {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kConnectPause{1000};
constexpr milliseconds kLowDiskPause{10000};

// Removes the cache file on every way out.
struct CacheFileRemover {
  const std::string& path;
  ~CacheFileRemover() { std::remove(path.c_str()); }
};

std::int64_t SizeOnDisk(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

// Waits until the cache folder's file system has room for the content; warns once per run.
// Free space that cannot be read does not hold the upload back: the encryption then fails on
// its own if the disk really is full.
bool WaitForFreeSpace(WorkerContext& ctx, const ContentToStore& content) {
  for (;;) {
    const std::int64_t free_bytes = watch::GetFreeDiskSpace(ctx.cache_dir);
    if (free_bytes < 0 || content.size < free_bytes) return true;
    if (ctx.show_local_free_space_upload.exchange(false) && ctx.warn)
      ctx.warn(kLowDiskCaption, "Free Space(" + ctx.cache_dir + "):" +
                                    base::FormatSizeText(free_bytes) + "\n" +
                                    "There is not enough space to upload this option:" + "\n" +
                                    content.path + "\n" + "please free up some disk space.");
    if (!platform::SleepFor(ctx.stop, kLowDiskPause)) return false;
  }
}

bool WaitForService(WorkerContext& ctx) {
  while (!web::TestConnect(ctx.web, ctx.stop))
    if (!platform::SleepFor(ctx.stop, kConnectPause)) return false;
  return !ctx.stop.stop_requested();
}

// Encrypts under the gate; false (logged) when the encryption failed.
bool Encrypt(WorkerContext& ctx, const ContentToStore& content, const std::string& cache_path) {
  try {
    const platform::Beneath file = watch::OpenFileBelow(content.root, content.path);
    if (!file.Ok()) throw base::CipherError(base::kEncryptStreamError);
    base::EncryptFile(file.fd.Get(), base::FileKeyOf(ctx.user_name), cache_path,
                      base::KeyType::Aes256);
    return true;
  } catch (const std::exception& error) {
    base::WriteErrorLog("UploadFileWorker", std::string(error.what()) + "_" + content.path);
    return false;
  }
}

bool PutUntilAccepted(WorkerContext& ctx, const std::string& object, const std::string& cache_path) {
  bool told = false;
  for (int status; (status = ctx.s3.PutS3Object(ctx.bucket, object, cache_path, true)) != 200;) {
    // Said once: a refusal that lasts (a full quota on the store) must not be retried in silence.
    if (!told)
      base::WriteErrorLog("UploadFileWorker", "The object store did not take " + object + " (HTTP status " +
                                                  std::to_string(status) + "); trying again");
    told = true;
    if (!platform::SleepFor(ctx.stop, ctx.repeat_time)) return false;
  }
  return !ctx.stop.stop_requested();
}

}  // namespace

std::string ObjectNameOf(std::int64_t userid, const std::string& md5) {
  return std::to_string(userid) + "_" + md5;
}

StoreResult StoreContent(WorkerContext& ctx, const ContentToStore& content) {
  std::error_code ignored;
  std::filesystem::create_directories(ctx.cache_dir, ignored);
  const std::string cache_path = base::JoinPath(ctx.cache_dir, content.file_name);

  CacheFileTurn cache_turn(cache_path, ctx.stop);
  if (!cache_turn.Held()) return StoreResult::kStopped;
  const CacheFileRemover remover{cache_path};
  if (!WaitForFreeSpace(ctx, content) || !WaitForService(ctx)) return StoreResult::kStopped;

  {
    EncryptionTurn encryption(ctx.engine, ctx.stop);
    if (!encryption.Held()) return StoreResult::kStopped;
    if (!Encrypt(ctx, content, cache_path)) return StoreResult::kFailed;
  }
  // The object is named by the MD5 taken before: if the file was written meanwhile, the cache
  // file may hold other bytes, and storing it under that name would corrupt the content for
  // every file of the account that shares it.
  if (watch::ContentMD5Below(content.root, content.path) != content.md5) return StoreResult::kChanged;

  const std::int64_t encrypted_size = SizeOnDisk(cache_path);
  UploadWindowPlace place(ctx.engine, encrypted_size, ctx.stop);
  if (!place.Held()) return StoreResult::kStopped;
  if (!PutUntilAccepted(ctx, ObjectNameOf(ctx.userid, content.md5), cache_path))
    return StoreResult::kStopped;
  ctx.total_use_size += content.size;
  ctx.engine.nUploadFileCount += 1;
  return StoreResult::kStored;
}

}  // namespace vh::sync
