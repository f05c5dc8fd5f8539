#pragma once

#include <cstdint>
#include <string>

#include "sync/worker_context.h"

namespace vh::sync {

enum class StoreResult {
  kStored,   // the object "<userid>_<md5>" holds the content
  kChanged,  // the file no longer has that content: identify it again
  kFailed,   // the file could not be encrypted (logged)
  kStopped,  // shut-down came first
};

// Caller's view of the file being stored.
struct ContentToStore {
  std::string path;       // the local file
  std::string root;       // its backup folder, below which it is read without following a link
  std::string file_name;  // its name, which names the cache file
  std::string md5;        // its content identity
  std::int64_t size = 0;  // its size in bytes
};

// The object name of a content: decimal user id + "_" + MD5.
std::string ObjectNameOf(std::int64_t userid, const std::string& md5);

// Encrypts the file through its cache file in ctx.cache_dir with the account's file key and
// puts it into the account's bucket, repeating the put until it is accepted. Takes the cache
// file's turn, the encryption gate and a place in the upload window on the way; the cache file
// is gone again on every way out. On success the account's use grows by the size and
// nUploadFileCount by one.
StoreResult StoreContent(WorkerContext& ctx, const ContentToStore& content);

}  // namespace vh::sync
