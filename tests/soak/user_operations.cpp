/*
 * Performs random user edits on a backup folder, always picking targets from what is on disk at
 * that moment, and records each effect in the shared ContentLedger and the operation log. Random
 * draws one operation by weight; each operation logs a line first, then changes the disk, then
 * tells the ledger what was written, destroyed, moved or deleted, tagging ledger entries with that
 * log line. Operations that need an existing file fall back to NewFile when there is none, except
 * the deletions. Filesystem errors raised mid-operation propagate to the caller, after scratch
 * files are cleaned up where that matters.
 */
#include "tests/soak/user_operations.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/digest.h"
#include "tests/support/temp_dir.h"
#include "watch/entry_kinds.h"

namespace vh::soak {
namespace {

namespace fs = std::filesystem;

// Names a user might give: non-Latin letters (two of equal length, whose Windows-1252 renderings
// are equal), blanks, quotes.
const char* const kBaseNames[] = {"notes", "report", "naïve café", "Ωμέγα", "Дождь", "日本語 ファイル",
                                  "it's mine", "\"quoted\" name", "two  blanks", "plan", "données", "draft"};
const char* const kExtensions[] = {".txt", ".doc", ".md", ""};

std::string ReadAll(const std::string& path) { return test::TempDir::ReadFile(path); }

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// An editor's scratch file left by a save that failed because the client moved its folder
// meanwhile: the editor would clear it, wherever the folder went, and an ignored name never
// reaches the other computer to be compared there.
void RemoveScratchWherever(const std::string& root, const std::string& name) {
  // Matches are collected first and removed afterwards, so removal does not disturb the directory
  // walk; any error ends the walk early.
  std::error_code ec;
  std::vector<fs::path> found;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it); it.increment(ec))
    if (it->path().filename() == name) found.push_back(it->path());
  for (const auto& path : found) fs::remove(path, ec);
}

}  // namespace

std::string DigestOf(const std::string& bytes) { return base::MD5Hex(bytes); }

// `who_` is set by the public entry points, so each line names the computer acting.
void UserOperations::Log(const std::string& text) { log_.push_back(who_ + ": " + text); }

// Walks `root` recursively and returns root-relative paths of folders only or of regular files
// only. Ignored names are skipped and ignored folders are not descended into, so operations never
// pick the client's own scratch entries. Entries whose kind cannot be read are skipped, and a walk
// error ends the listing with what was gathered.
std::vector<UserOperations::Entry> UserOperations::List(const std::string& root, bool folders) const {
  std::vector<Entry> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (watch::IsIgnoredName(name)) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    std::error_code kind_error;
    const bool is_folder = it->is_directory(kind_error);
    if (kind_error || is_folder != folders) continue;
    if (!is_folder && !it->is_regular_file(kind_error)) continue;
    entries.push_back({fs::relative(it->path(), root).string(), is_folder});
  }
  return entries;
}

std::string UserOperations::PickFolder(const std::string& root) {
  std::vector<Entry> folders = List(root, true);
  // With three folders, Below(5) returns 0–2 for a folder and 3 or 4 for the root, giving the root
  // a 2/5 chance.
  const int choice = Below(static_cast<int>(folders.size()) + 2);  // the root is chosen more often
  return choice < static_cast<int>(folders.size()) ? folders[choice].relative : std::string();
}

bool UserOperations::PickFile(const std::string& root, std::string& relative) {
  std::vector<Entry> files = List(root, false);
  // Callers rely on this false to avoid Below(0), which would divide by zero.
  if (files.empty()) return false;
  relative = files[Below(static_cast<int>(files.size()))].relative;
  return true;
}

// Tries "notes.txt", then "notes 1.txt", "notes 2.txt" and so on until no entry exists at that
// path. symlink_status is used so that a dangling symbolic link also counts as taken.
std::string UserOperations::FreshName(const std::string& root, const std::string& folder,
                                      const std::string& extension) {
  const std::string base = kBaseNames[Below(std::size(kBaseNames))];
  for (int n = 0;; ++n) {
    std::string name = n == 0 ? base + extension : base + " " + std::to_string(n) + extension;
    std::string relative = folder.empty() ? name : folder + "/" + name;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root + "/" + relative, ec))) return relative;
  }
}

// One draw in eight gives an empty content, one in eight gives 100000–399999 bytes, and the other
// six give under 4000 bytes.
std::size_t UserOperations::SmallSize() {
  switch (Below(8)) {
    case 0: return 0;
    case 1: return 100000 + Below(300000);
    default: return Below(4000);
  }
}

// The header carries a per-instance counter and the computer's name, so any two contents differ
// and their digests stay distinct in the ledger even when the random tail is empty.
std::string UserOperations::NewContent(std::size_t size) {
  std::string bytes = "content #" + std::to_string(++counter_) + " by " + who_ + "\n";
  bytes.reserve(bytes.size() + size);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789 \n";
  // The size minus one leaves out the array's terminating null, so only the visible letters,
  // digits, blank and newline are drawn.
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(kLetters[random_() % (sizeof kLetters - 1)]);
  return bytes;
}

void UserOperations::Replacing(const std::string& root, const std::string& relative) {
  std::error_code ec;
  // Only a regular file has content to lose; a missing path, which is a new file, records nothing.
  if (fs::is_regular_file(root + "/" + relative, ec)) ledger_.Destroyed(DigestOf(ReadAll(root + "/" + relative)));
}

void UserOperations::WriteFile(const std::string& root, const std::string& relative, const std::string& bytes) {
  WriteAll(root + "/" + relative, bytes);
  // The newest log line, normally the current operation's, is kept with the entry; an empty log
  // gives an empty tag.
  ledger_.Written(relative, DigestOf(bytes), log_.empty() ? std::string() : log_.back());
}

// Maps each root-relative path of a regular file to its digest: one entry when `relative` is a
// file, every file below it when it is a folder. Movers read this before renaming so the ledger
// learns which contents now live under the new path.
std::map<std::string, std::string> UserOperations::ContentsBelow(const std::string& root,
                                                                 const std::string& relative) const {
  std::map<std::string, std::string> contents;
  std::error_code ec;
  const std::string folder = root + "/" + relative;
  if (fs::is_regular_file(folder, ec)) {
    contents[relative] = DigestOf(ReadAll(folder));
    return contents;
  }
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it); it.increment(ec))
    if (it->is_regular_file())
      contents[fs::relative(it->path(), root).string()] = DigestOf(ReadAll(it->path().string()));
  return contents;
}

void UserOperations::NewFile(const std::string& root) {
  const std::string relative = FreshName(root, PickFolder(root), kExtensions[Below(std::size(kExtensions))]);
  Log("new file " + Pretty(relative));
  WriteFile(root, relative, NewContent(SmallSize()));
}

void UserOperations::Overwrite(const std::string& root) {
  std::string relative;
  if (!PickFile(root, relative)) return NewFile(root);
  Log("overwrite " + Pretty(relative));
  Replacing(root, relative);
  WriteFile(root, relative, NewContent(SmallSize()));
}

void UserOperations::Append(const std::string& root) {
  std::string relative;
  if (!PickFile(root, relative)) return NewFile(root);
  const std::string path = root + "/" + relative;
  const std::string old = ReadAll(path);
  const std::string piece = "\nappended " + NewContent(Below(2000));
  Log("append to " + Pretty(relative));
  // The ledger digest is computed from the bytes read before and the piece appended, not from a
  // reread of the file.
  std::ofstream(path, std::ios::binary | std::ios::app) << piece;
  ledger_.Destroyed(DigestOf(old));
  ledger_.Written(relative, DigestOf(old + piece), log_.back());
}

void UserOperations::Truncate(const std::string& root) {
  std::string relative;
  if (!PickFile(root, relative)) return NewFile(root);
  const std::string path = root + "/" + relative;
  const std::string old = ReadAll(path);
  // `keep` is below the old size, so a non-empty file always loses at least one byte; an empty
  // file keeps 0 without calling Below(0). With 10 bytes and keep 4, the ledger expects the first
  // 4 bytes followed by the mark.
  const std::size_t keep = old.empty() ? 0 : Below(static_cast<int>(old.size()));
  const std::string mark = "\ntruncated, " + NewContent(0);
  Log("truncate " + Pretty(relative) + " to " + std::to_string(keep));
  fs::resize_file(path, keep);
  std::ofstream(path, std::ios::binary | std::ios::app) << mark;
  ledger_.Destroyed(DigestOf(old));
  ledger_.Written(relative, DigestOf(old.substr(0, keep) + mark), log_.back());
}

void UserOperations::RenameFile(const std::string& root, bool other_folder) {
  std::string relative;
  if (!PickFile(root, relative)) return NewFile(root);
  // A plain rename stays in the file's own folder; a move may also land in the root.
  const std::string folder = other_folder ? PickFolder(root) : fs::path(relative).parent_path().string();
  const std::string target = FreshName(root, folder, kExtensions[Below(std::size(kExtensions))]);
  Log(std::string(other_folder ? "move file " : "rename file ") + Pretty(relative) + " -> " + Pretty(target));
  // Contents are read before the rename, while the old path still holds them.
  const auto seen = ContentsBelow(root, relative);
  fs::rename(root + "/" + relative, root + "/" + target);
  ledger_.Moved(relative, target, seen);
}

void UserOperations::DeleteFile(const std::string& root) {
  std::string relative;
  // Unlike the edits, nothing is done in place of a delete when there is no file.
  if (!PickFile(root, relative)) return;
  Log("delete file " + Pretty(relative));
  const std::string digest = DigestOf(ReadAll(root + "/" + relative));
  fs::remove(root + "/" + relative);
  ledger_.Deleted(relative, digest, log_.back());
}

void UserOperations::NewFolder(const std::string& root) {
  const std::string relative = FreshName(root, PickFolder(root), "");
  Log("new folder " + Pretty(relative));
  fs::create_directories(root + "/" + relative);
  // Half the new folders stay empty; the rest get one to three files, counting down from Below(3)
  // to 0, and a nested folder with one file.
  if (Below(2) == 0) return;
  for (int i = Below(3); i >= 0; --i) WriteFile(root, FreshName(root, relative, ".txt"), NewContent(SmallSize()));
  const std::string nested = FreshName(root, relative, "");
  fs::create_directories(root + "/" + nested);
  WriteFile(root, FreshName(root, nested, ".txt"), NewContent(SmallSize()));
}

void UserOperations::RenameFolder(const std::string& root, bool other_parent) {
  std::vector<Entry> folders = List(root, true);
  if (folders.empty()) return NewFolder(root);
  const std::string relative = folders[Below(static_cast<int>(folders.size()))].relative;
  std::string parent = fs::path(relative).parent_path().string();
  if (other_parent) {
    std::vector<std::string> targets{""};
    // The root is always a possible parent; folders IsAtOrBelow reports for the chosen folder are
    // left out as targets.
    for (const Entry& folder : folders)
      if (!IsAtOrBelow(folder.relative, relative)) targets.push_back(folder.relative);
    parent = targets[Below(static_cast<int>(targets.size()))];
  }
  const std::string target = FreshName(root, parent, "");
  Log(std::string(other_parent ? "move folder " : "rename folder ") + Pretty(relative) + " -> " + Pretty(target));
  const auto seen = ContentsBelow(root, relative);
  fs::rename(root + "/" + relative, root + "/" + target);
  ledger_.Moved(relative, target, seen);
}

void UserOperations::DeleteFolder(const std::string& root) {
  std::vector<Entry> folders = List(root, true);
  if (folders.empty()) return;
  const std::string relative = folders[Below(static_cast<int>(folders.size()))].relative;
  Log("delete folder " + Pretty(relative));
  const auto seen = ContentsBelow(root, relative);
  // The client may add or remove entries inside meanwhile (a download's temporary file), which
  // makes one pass fail half way, as it would for the user's own "rm -r".
  std::error_code ec;
  // Up to ten passes, stopping as soon as the folder is gone; errors are collected in `ec` and
  // never thrown.
  for (int pass = 0; pass < 10 && fs::exists(root + "/" + relative, ec); ++pass) fs::remove_all(root + "/" + relative, ec);
  // Every file seen before the removal is recorded as deleted at its own path, then the folder
  // path itself is dropped from the ledger.
  for (const auto& [path, digest] : seen) ledger_.Deleted(path, digest, log_.back());
  ledger_.PathRemoved(relative);
}

void UserOperations::SaveThroughTemporary(const std::string& root) {
  std::string relative;
  if (!PickFile(root, relative)) return NewFile(root);
  const fs::path path(relative);
  // An ignored name (most editors), or one the client does see (a stream helper's name).
  const std::string temporary_name = Below(2) == 0 ? "." + path.filename().string() + ".swx.tmp"
                                                   : ".goutputstream-" + std::to_string(counter_);
  const std::string temporary = (path.parent_path() / temporary_name).string();
  Log("save " + Pretty(relative) + " through " + Pretty(temporary));
  const std::string bytes = NewContent(SmallSize());
  WriteAll(root + "/" + temporary, bytes);
  try {
    Replacing(root, relative);
    fs::rename(root + "/" + temporary, root + "/" + relative);
  } catch (const std::exception&) {
    // Removes the scratch file wherever the client may have moved it, then rethrows so the caller
    // logs the interruption.
    RemoveScratchWherever(root, temporary_name);
    throw;
  }
  ledger_.Written(relative, DigestOf(bytes), log_.back());
}

void UserOperations::SaveWithBackup(const std::string& root) {
  std::string relative;
  if (!PickFile(root, relative)) return NewFile(root);
  const std::string backup = relative + "~";
  const bool keep_backup = Below(2) == 0;  // one editor keeps it, the other removes it after the write
  Log("save " + Pretty(relative) + " moving the old one aside to " + Pretty(backup) +
      (keep_backup ? " (kept)" : " (removed)"));
  const auto seen = ContentsBelow(root, relative);
  // An earlier backup at the same name is destroyed by the rename below, so its content is
  // recorded first.
  Replacing(root, backup);
  fs::rename(root + "/" + relative, root + "/" + backup);
  ledger_.Moved(relative, backup, seen);
  // Probe in the file's own folder, written and removed before the new content.
  const std::string probe = (fs::path(root + "/" + relative).parent_path() / "4913").string();
  WriteAll(probe, "");  // the write test one editor makes first
  fs::remove(probe);
  WriteFile(root, relative, NewContent(SmallSize()));
  if (keep_backup) return;
  fs::remove(root + "/" + backup);
  // `seen` holds the single file moved aside, so its content is recorded as deleted at the backup
  // path.
  for (const auto& [old_path, digest] : seen) ledger_.Deleted(backup, digest, log_.back());
}

void UserOperations::SaveWithLockFile(const std::string& root) {
  std::string relative;
  if (!PickFile(root, relative)) return NewFile(root);
  const fs::path path(relative);
  const std::string lock = (path.parent_path() / (".~lock." + path.filename().string() + "#")).string();
  Log("save " + Pretty(relative) + " with a lock file beside it");
  const std::string lock_bytes = NewContent(40);
  WriteAll(root + "/" + lock, lock_bytes);
  try {
    // The pauses leave the lock file on disk long enough for the client to notice it before and
    // after the save.
    Pause(50 + Below(300));
    Replacing(root, relative);
    WriteFile(root, relative, NewContent(SmallSize()));
    Pause(Below(300));
    fs::remove(root + "/" + lock);
  } catch (const std::exception&) {
    RemoveScratchWherever(root, fs::path(lock).filename());
    throw;
  }
  // Recorded as deleted because the client may have copied the lock file to the other computer
  // while it existed.
  ledger_.Deleted(lock, DigestOf(lock_bytes), log_.back());
}

void UserOperations::LargeRewrittenWhileUploading(const std::string& root) {
  std::string relative;
  // Half the time a new ".bin" file is made even when files exist, and always when there are none.
  if (Below(2) == 0 || !PickFile(root, relative))
    relative = FreshName(root, PickFolder(root), ".bin");
  Log("large file " + Pretty(relative) + " rewritten while it uploads");
  Replacing(root, relative);
  // Both writes are 2–6 MB, and the pause of 100–1299 ms between them places the second write
  // while the first may still be uploading.
  const std::string first = NewContent(2'000'000 + Below(4'000'000));
  WriteFile(root, relative, first);
  Pause(100 + Below(1200));
  // What the second write replaces is what the path holds now: a download from the other
  // computer may have landed meanwhile, with the first content kept aside as a conflict copy.
  Replacing(root, relative);
  WriteFile(root, relative, NewContent(2'000'000 + Below(4'000'000)));
}

void UserOperations::Random(const std::string& root, const std::string& who) {
  who_ = who;
  struct Choice {
    int weight;
    std::function<void()> run;
  };
  // Weights add up to 86; a draw of 30 passes NewFile (14) and Overwrite (12) with 4 left, which
  // is below Append's 6, so Append runs.
  const Choice choices[] = {
      {14, [&] { NewFile(root); }},
      {12, [&] { Overwrite(root); }},
      {6, [&] { Append(root); }},
      {4, [&] { Truncate(root); }},
      {7, [&] { RenameFile(root, false); }},
      {5, [&] { RenameFile(root, true); }},
      {7, [&] { DeleteFile(root); }},
      {7, [&] { NewFolder(root); }},
      {4, [&] { RenameFolder(root, false); }},
      {3, [&] { RenameFolder(root, true); }},
      {3, [&] { DeleteFolder(root); }},
      {5, [&] { SaveThroughTemporary(root); }},
      {4, [&] { SaveWithBackup(root); }},
      {3, [&] { SaveWithLockFile(root); }},
      {2, [&] { LargeRewrittenWhileUploading(root); }},
  };
  int total = 0;
  for (const Choice& c : choices) total += c.weight;
  int pick = Below(total);
  for (const Choice& c : choices) {
    if (pick < c.weight) {
      c.run();
      return;
    }
    pick -= c.weight;
  }
}

void UserOperations::Burst(const std::string& root, const std::string& who, const std::string& staging) {
  who_ = who;
  // The folder name is fresh, so a burst never merges into an existing folder.
  const std::string relative = FreshName(root, PickFolder(root), "");
  // 100–299 files; half the time they are written in staging and renamed into the root at once, so
  // the client sees a whole folder appear in one step.
  const int count = 100 + Below(200);
  const bool moved_in = Below(2) == 0;
  Log("burst of " + std::to_string(count) + " files in " + Pretty(relative) + (moved_in ? " (moved in)" : ""));
  const std::string base = moved_in ? staging + "/burst" : root + "/" + relative;
  fs::create_directories(base);
  std::vector<std::pair<std::string, std::string>> written;
  for (int i = 0; i < count; ++i) {
    const std::string name = "file " + std::to_string(i) + ".txt";
    const std::string bytes = NewContent(100 + Below(2000));
    WriteAll(base + "/" + name, bytes);
    written.emplace_back(relative + "/" + name, bytes);
  }
  if (moved_in) fs::rename(base, root + "/" + relative);
  // The ledger is told only after the files are in place under their final paths.
  for (const auto& [path, bytes] : written) ledger_.Written(path, DigestOf(bytes), log_.back());
}

void UserOperations::WriteNew(const std::string& root, const std::string& relative, const std::string& who) {
  who_ = who;
  Log("new file " + Pretty(relative));
  // The caller chooses the name, and the content is 100 random bytes after the header.
  WriteFile(root, relative, NewContent(100));
}

}  // namespace vh::soak
