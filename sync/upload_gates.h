#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

#include "sync/task_engine.h"

namespace vh::sync {

// What the upload workers share: one encryption at a time in the whole program, at most 30 MB
// of encrypted content in flight (unless one upload is alone), and one cache file per name.
// Each wait is a condition wait, ended early by `stop`; test and take are one step under a
// single lock, woken by every release.

inline constexpr double kUploadWindowMiB = 30.0;

// Whether an upload of `size` encrypted bytes may start while `uploading` uploads with `in_flight`
// bytes are being sent.
bool UploadWindowAdmits(int uploading, std::int64_t in_flight, std::int64_t size);

// Holds the encryption gate (nCopyCount = 1) until destroyed. Held() is false when the stop came
// first.
class EncryptionTurn {
 public:
  EncryptionTurn(TaskEngine& engine, std::stop_token stop);
  ~EncryptionTurn();
  EncryptionTurn(const EncryptionTurn&) = delete;
  EncryptionTurn& operator=(const EncryptionTurn&) = delete;
  bool Held() const { return held_; }

 private:
  TaskEngine& engine_;
  bool held_ = false;
};

// A place in the upload window (nUploadingCount, nSumUploadingSize) for `size` bytes until
// destroyed. Held() is false when the stop came first.
class UploadWindowPlace {
 public:
  UploadWindowPlace(TaskEngine& engine, std::int64_t size, std::stop_token stop);
  ~UploadWindowPlace();
  UploadWindowPlace(const UploadWindowPlace&) = delete;
  UploadWindowPlace& operator=(const UploadWindowPlace&) = delete;
  bool Held() const { return held_; }

 private:
  TaskEngine& engine_;
  std::int64_t size_;
  bool held_ = false;
};

// The right to use the cache file of one path: two uploads of equal file names from different
// folders take turns. Held() is false when the stop came first.
class CacheFileTurn {
 public:
  CacheFileTurn(std::string cache_path, std::stop_token stop);
  ~CacheFileTurn();
  CacheFileTurn(const CacheFileTurn&) = delete;
  CacheFileTurn& operator=(const CacheFileTurn&) = delete;
  bool Held() const { return held_; }

 private:
  std::string path_;
  bool held_ = false;
};

}  // namespace vh::sync
