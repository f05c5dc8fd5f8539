#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/soak/content_ledger.h"

namespace vh::soak {

// What a user does to a backup folder, chosen at random against what is on disk now, and
// recorded in the ledger and the operation log.
class UserOperations {
 public:
  UserOperations(std::mt19937_64& random, ContentLedger& ledger, std::vector<std::string>& log)
      : random_(random), ledger_(ledger), log_(log) {}

  // One random operation in `root` (the backup folder of computer `who`).
  void Random(const std::string& root, const std::string& who);
  // A file of a few hundred small files, written in place or moved in from `staging` at once.
  void Burst(const std::string& root, const std::string& who, const std::string& staging);
  // A new file with a name of its own, written now (used for the sentinels).
  void WriteNew(const std::string& root, const std::string& relative, const std::string& who);

 private:
  struct Entry {
    std::string relative;
    bool folder = false;
  };
  std::vector<Entry> List(const std::string& root, bool folders) const;
  std::string PickFolder(const std::string& root);  // "" is the root itself
  bool PickFile(const std::string& root, std::string& relative);
  std::string FreshName(const std::string& root, const std::string& folder, const std::string& extension);
  std::string NewContent(std::size_t size);
  std::size_t SmallSize();

  // Writes `bytes` over `relative` (made or replaced) and records it.
  void WriteFile(const std::string& root, const std::string& relative, const std::string& bytes);
  // What is at `relative` now: the user destroys it by replacing it.
  void Replacing(const std::string& root, const std::string& relative);
  std::map<std::string, std::string> ContentsBelow(const std::string& root, const std::string& relative) const;

  void NewFile(const std::string& root);
  void Overwrite(const std::string& root);
  void Append(const std::string& root);
  void Truncate(const std::string& root);
  void RenameFile(const std::string& root, bool other_folder);
  void DeleteFile(const std::string& root);
  void NewFolder(const std::string& root);
  void RenameFolder(const std::string& root, bool other_parent);
  void DeleteFolder(const std::string& root);
  void SaveThroughTemporary(const std::string& root);
  void SaveWithBackup(const std::string& root);
  void SaveWithLockFile(const std::string& root);
  void LargeRewrittenWhileUploading(const std::string& root);

  void Log(const std::string& text);
  std::string Pretty(const std::string& relative) const { return "'" + relative + "'"; }
  int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }

  std::mt19937_64& random_;
  ContentLedger& ledger_;
  std::vector<std::string>& log_;
  std::string who_;
  int counter_ = 0;
};

// The name of a content in the ledger.
std::string DigestOf(const std::string& bytes);

}  // namespace vh::soak
