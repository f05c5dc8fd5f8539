/*
 * Removes group and other permissions from a folder tree. The top folder is handled first, then
 * each entry a recursive iterator yields, and the walk stops at the first chmod failure or read
 * error.
 */
#include "service/private_files.h"

#include <sys/stat.h>

#include <filesystem>

namespace vh::service {
namespace {

bool MakeEntryPrivate(const std::filesystem::path& path, std::string& error) {
  struct stat info {};
  // lstat does not follow a link, so a link and its target are both left alone; an entry that has
  // vanished counts as done.
  if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return true;  // gone or a link
  // The mask keeps the owner's bits and the setuid, setgid and sticky bits: 0755 becomes 0700,
  // while 0600 needs no chmod at all.
  if ((info.st_mode & 077) == 0 || chmod(path.c_str(), info.st_mode & 07700) == 0) return true;
  error = "cannot make " + path.string() + " private";
  return false;
}

}  // namespace

bool MakePrivate(const std::string& folder, std::string& error) {
  if (!MakeEntryPrivate(folder, error)) return false;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!MakeEntryPrivate(it->path(), error)) return false;
  }
  // A failed iteration ends the loop with `ec` set, and it is reported even if every entry seen so
  // far was changed.
  if (ec) error = "cannot read " + folder + ": " + ec.message();
  return !ec;
}

}  // namespace vh::service
