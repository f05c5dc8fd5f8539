/*
 * Builds digest trees of a backup folder on disk and of the service's database, and checks them
 * against each other and against a content ledger. Each check returns fault lines, empty on
 * success, so a caller can gather them all. Both kinds of tree map relative paths to a file's
 * content value or "<dir>", which lets CompareTrees set one against the other.
 */
#include "tests/soak/convergence_checks.h"

#include <filesystem>

#include "base/digest.h"
#include "store/database.h"
#include "tests/soak/user_operations.h"
#include "tests/support/temp_dir.h"
#include "watch/entry_kinds.h"

namespace vh::soak {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolder = "<dir>";
// Every empty file has this digest, so the ledger checks skip empty contents: finding one cannot
// tell which write it came from.
const std::string kEmptyDigest = DigestOf("");

bool HoldsDigest(const DigestTree& tree, const std::string& digest) {
  for (const auto& [path, held] : tree)
    if (held == digest) return true;
  return false;
}

}  // namespace

DigestTree ReadDigestTree(const std::string& root) {
  DigestTree tree;
  std::error_code ec;
  // An error ends the walk quietly, so a missing or unreadable root yields an empty tree.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it); it.increment(ec)) {
    // Entries with ignored names are left out of the tree.
    if (watch::IsIgnoredName(it->path().filename().string())) continue;
    const std::string rel = fs::relative(it->path(), root).string();
    tree[rel] = it->is_directory() ? std::string(kFolder) : DigestOf(test::TempDir::ReadFile(it->path().string()));
  }
  return tree;
}

// One pass finds paths missing from b or holding another digest there, and the second pass finds
// those only in b; each fault starts with `what`.
std::vector<std::string> CompareTrees(const DigestTree& a, const DigestTree& b, const std::string& what) {
  std::vector<std::string> faults;
  for (const auto& [path, digest] : a) {
    auto other = b.find(path);
    if (other == b.end())
      faults.push_back(what + ": only on the first: '" + path + "'");
    else if (other->second != digest)
      faults.push_back(what + ": differs: '" + path + "' " + digest + " / " + other->second);
  }
  for (const auto& [path, digest] : b)
    if (!a.count(path)) faults.push_back(what + ": only on the second: '" + path + "'");
  return faults;
}

std::vector<std::string> OwedContentsPresent(const ContentLedger& ledger, const DigestTree& tree) {
  std::vector<std::string> faults;
  // Looks for the digest anywhere in the tree, so a content that was moved to another path still
  // counts as present.
  for (const ContentLedger::Owed& owed : ledger.OwedContents())
    if (owed.digest != kEmptyDigest && !HoldsDigest(tree, owed.digest))
      faults.push_back("lost: the content last written at '" + owed.path + "' (" + owed.op + ")");
  return faults;
}

std::vector<std::string> NothingDeletedCameBack(const ContentLedger& ledger, const DigestTree& tree) {
  std::vector<std::string> faults;
  for (const ContentLedger::Deletion& deletion : ledger.Deletions()) {
    auto found = tree.find(deletion.path);
    // Only the same content back at the same path is a fault; other content at that path, or the
    // old content elsewhere, passes.
    if (deletion.digest != kEmptyDigest && found != tree.end() && found->second == deletion.digest)
      faults.push_back("came back: '" + deletion.path + "' (" + deletion.op + ")");
  }
  return faults;
}

std::vector<std::string> NothingStray(const std::string& home, const std::string& backup_folder,
                                      const std::string& data_dir) {
  std::vector<std::string> faults;
  const std::string trash = home + "/.local/share/Trash";
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::end(it); it.increment(ec)) {
    const std::string path = it->path().string();
    // The backup folder and Trash are skipped with their whole subtrees, and only files count as
    // stray, so empty directories anywhere under home pass.
    if (path == backup_folder || path == trash) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_directory()) faults.push_back("outside the backup folder: " + path);
  }
  for (auto it = fs::recursive_directory_iterator(backup_folder, ec); !ec && it != fs::end(it); it.increment(ec))
    if (watch::IsIgnoredName(it->path().filename().string()))
      faults.push_back("temporary name left: " + it->path().string());
  // Any entry in the cache folder, file or directory, is a fault.
  for (auto it = fs::directory_iterator(data_dir + "/cache", ec); !ec && it != fs::end(it); it.increment(ec))
    faults.push_back("left in the cache: " + it->path().string());
  return faults;
}

DigestTree ServiceTree(const std::string& service_data_dir) {
  auto db = store::Database::Open(service_data_dir + "/service.db", "");
  DigestTree tree;
  std::vector<std::pair<std::string, std::string>> folders;  // id, relative path
  // A breadth-first walk from the default folder at the root path; the list grows while it is
  // being read.
  folders.emplace_back(db->QueryText("select folder_id from folders where is_default = 1"), "");
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // Copied out by value, and reached by index rather than iterator, because emplace_back below
    // may reallocate folders.
    const auto [id, relative] = folders[i];
    const std::string prefix = relative.empty() ? "" : relative + "/";
    // Files whose act is 'D' are left out.
    for (auto files = db->Query("select file_name, content_id from files where folder_id = ? and act <> 'D'", {id});
         !files.Eof(); files.Next())
      tree[prefix + files.AsString("file_name")] = files.AsString("content_id");
    // Only subfolders whose act is 'A' are listed and walked.
    for (auto subs = db->Query("select folder_id, folder_name from subfolders where parent_id = ? and act = 'A'",
                               {id});
         !subs.Eof(); subs.Next()) {
      std::string path = prefix + subs.AsString("folder_name");
      if (tree.count(path)) path += " (a second live folder of this name)";  // shows as a difference
      tree[path] = kFolder;
      folders.emplace_back(subs.AsString("folder_id"), path);
    }
  }
  return tree;
}

}  // namespace vh::soak
