#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/shell_notifier.h"
#include "platform/unique_fd.h"

namespace vh::platform {

// Published name of a path's busy mark: 32 lowercase hexadecimal digits of the MD5 of the Base64
// text of the path's Windows-1252 bytes. Paths that differ only in characters the code page
// cannot hold share one published name; their marks are still told apart by the full path.
std::string PathMutexName(std::string_view path_utf8);

class BusyMarks;

// One reference to a busy mark; the mark lives while any reference does. Move-only.
class BusyMark {
 public:
  BusyMark() = default;
  BusyMark(BusyMark&& other) noexcept;
  BusyMark& operator=(BusyMark&& other) noexcept;
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;
  ~BusyMark() { Reset(); }

  // Drops the reference now.
  void Reset();
  bool Held() const { return owner_ != nullptr; }
  const std::string& Path() const { return path_; }

 private:
  friend class BusyMarks;
  BusyMark(BusyMarks* owner, std::string name, std::string path)
      : owner_(owner), name_(std::move(name)), path_(std::move(path)) {}

  BusyMarks* owner_ = nullptr;
  std::string name_;
  std::string path_;
};

// The process's busy marks: reference-counted marks, one per path, that say a path is being
// worked on. While a mark exists it is published as an empty file named PathMutexName(path) in
// the folder, for the desktop integration to see; a file shared by several live marks stays
// until the last of them goes. Each mark's appearance and disappearance is announced to the
// notifier with the path. Thread-safe. Must outlive every BusyMark it hands out.
// The folder is a private folder of this user, and every file in it is reached through the
// folder's descriptor without following a link.
class BusyMarks {
 public:
  // Empties `folder` (marks of an earlier run are stale) and publishes there from now on. A
  // folder that is not private (see private_folder.h) is left alone and nothing is published.
  BusyMarks(ShellNotifier& notifier, std::string folder);
  BusyMarks(const BusyMarks&) = delete;
  BusyMarks& operator=(const BusyMarks&) = delete;

  // A new mark, or nothing when the path's mark already exists (the path is already queued or
  // being worked on).
  std::optional<BusyMark> CreateIfAbsent(const std::string& path);
  // Another reference to the path's mark, creating it when absent.
  BusyMark Create(const std::string& path);
  bool Exists(const std::string& path) const;
  const std::string& Folder() const { return folder_; }

 private:
  friend class BusyMark;
  // Adds a reference unless `only_if_absent` and the mark exists; true when it was added.
  bool AddReference(const std::string& name, const std::string& path, bool only_if_absent);
  void DropReference(const std::string& name, const std::string& path);
  void Publish(const std::string& name) const;
  void Unpublish(const std::string& name) const;

  ShellNotifier& notifier_;
  const std::string folder_;
  UniqueFd folder_fd_;  // invalid when the folder was refused
  mutable std::mutex mutex_;
  std::unordered_map<std::string, int> references_;  // by path
  std::unordered_map<std::string, int> published_;   // live marks by published name
};

}  // namespace vh::platform
