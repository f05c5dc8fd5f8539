#pragma once

#include <cstdint>
#include <set>
#include <stop_token>
#include <string>

#include "sync/task_engine.h"

namespace vh::sync {

// What the upload workers share: one encryption at a time in the whole program, at most 30 MB
// of encrypted content in flight (unless one upload is alone), one cache file per name, and one
// store of a content at a time.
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

// Holds one name of a family until destroyed; another turn of the same name waits for it.
// Held() is false when the stop came first.
class NameTurn {
 public:
  ~NameTurn();
  NameTurn(const NameTurn&) = delete;
  NameTurn& operator=(const NameTurn&) = delete;
  bool Held() const { return held_; }

 protected:
  NameTurn(std::set<std::string>& in_use, std::string name, std::stop_token stop);

 private:
  std::set<std::string>& in_use_;
  std::string name_;
  bool held_ = false;
};

// The right to use the cache file of one path: two uploads of equal file names from different
// folders take turns.
class CacheFileTurn : public NameTurn {
 public:
  CacheFileTurn(std::string cache_path, std::stop_token stop);
};

// The right to store and report one content, by its object name: an upload of an equal content
// waits until the first one has ended, and then finds the content stored unless that one failed.
class ContentTurn : public NameTurn {
 public:
  ContentTurn(std::string object_name, std::stop_token stop);
};

}  // namespace vh::sync
