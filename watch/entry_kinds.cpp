/*
 * Builds an attribute word from lstat() results and classifies entries by looking that exact word
 * up in two fixed tables, folders before files. It also filters names against fixed names, a
 * leading "~" and a few extensions, and reports file sizes. AttributesOf and GetPathKind each call
 * lstat() once and pass only the path's last component as the name, so the hidden bit and the
 * "."/".." check see that component alone.
 */
#include "watch/entry_kinds.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vh::watch {
namespace {

// Membership is by exact value, so any word not listed here or in kFileValues falls through to
// kKindOther.
constexpr std::array<std::uint32_t, 29> kFolderValues = {
    16,    17,    18,    19,    20,    21,    22,    23,    48,    49,
    50,    2064,  2066,  2096,  2098,  8208,  8210,  8240,  8242,  10256,
    10258, 10288, 10290, 16400, 16402, 16432, 16434, 24624, 24626};

constexpr std::array<std::uint32_t, 28> kFileValues = {
    1,    2,    3,    4,    6,    7,    32,   33,    34,    35,    36,    38,    39,    128,
    2049, 2080, 2083, 2086, 8192, 8193, 8195, 8224, 8227, 10241, 12582, 16416, 16419, 24577};

template <std::size_t N>
bool Contains(const std::array<std::uint32_t, N>& values, std::uint32_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// A path without "/" is returned whole; "a/b/" gives an empty name, which gets no hidden bit.
std::string_view LastComponent(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  // The cast to unsigned char keeps tolower() defined for bytes above 127.
  for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

}  // namespace

std::uint32_t AttributesFromStat(const struct stat& info, std::string_view name) {
  // Sockets, fifos and devices keep this default; only the three branches below replace it.
  std::uint32_t word = kAttrDevice;
  if (S_ISDIR(info.st_mode)) {
    word = kAttrDirectory;
  } else if (S_ISREG(info.st_mode)) {
    word = kAttrArchive;
  } else if (S_ISLNK(info.st_mode)) {
    word = kAttrReparsePoint;
  }
  if ((info.st_mode & S_IWUSR) == 0) word |= kAttrReadOnly;
  // For example, a writable directory ".cache" gives 16 | 2 = 18.
  if (!name.empty() && name.front() == '.') word |= kAttrHidden;
  return word;
}

std::optional<std::uint32_t> AttributesOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return std::nullopt;
  return AttributesFromStat(info, LastComponent(path));
}

EntryKind GetEntryKind(std::string_view name, std::uint32_t attributes) {
  if (name == "." || name == "..") return kKindNone;
  if (Contains(kFolderValues, attributes)) return kKindFolder;
  if (Contains(kFileValues, attributes)) return kKindFile;
  return kKindOther;
}

EntryKind GetPathKind(const std::string& path) {
  const auto name = LastComponent(path);
  if (name == "." || name == "..") return kKindNone;
  const auto attributes = AttributesOf(path);
  return attributes ? GetEntryKind(name, *attributes) : kKindOther;
}

bool IsIgnoredName(std::string_view name) {
  const std::string lowered = Lowered(name);
  if (lowered == "desktop.ini" || lowered == "cbknowledge.sync" || lowered == "thumbs.db") {
    return true;
  }
  if (!lowered.empty() && lowered.front() == '~') return true;
  // Only the last extension counts: "a.tmp.txt" is kept, while "X.TMP" is ignored after lowering.
  const auto dot = lowered.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string_view extension = std::string_view(lowered).substr(dot);
  return extension == ".tmp" || extension == ".ldb" || extension == ".ac$";
}

std::int64_t GetFileSize64(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return -1;
  // lstat() does not follow a link, so a symbolic link reports 0 here, not its target's size.
  return S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
}

}  // namespace vh::watch
