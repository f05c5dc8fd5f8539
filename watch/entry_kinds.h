#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vh::watch {

// What the client does with a directory entry.
enum EntryKind : int {
  kKindNone = 0,    // "." and ".."
  kKindFolder = 1,  // synchronised as a folder
  kKindFile = 2,    // synchronised as a file
  kKindOther = 3,   // neither synchronised nor counted; also a missing path
};

// Bits of the attribute word. The word is synthesised from lstat() so that entries are classified
// by the same exact value tables the service's other clients use.
inline constexpr std::uint32_t kAttrReadOnly = 1;
inline constexpr std::uint32_t kAttrHidden = 2;
inline constexpr std::uint32_t kAttrDirectory = 16;
inline constexpr std::uint32_t kAttrArchive = 32;
inline constexpr std::uint32_t kAttrDevice = 64;         // socket, fifo, device
inline constexpr std::uint32_t kAttrReparsePoint = 1024;  // symbolic link

// The attribute word of an entry: directory 16, regular file 32, symbolic link 1024, anything
// else 64; +1 when the owner has no write permission (a property of the file, like the
// read-only attribute, so root's ability to write everything does not hide it); +2 when the
// name starts with ".". Links and special files never fall into the folder or file tables.
std::uint32_t AttributesFromStat(const struct stat& info, std::string_view name);
// The same for a path (never follows a final symbolic link); nullopt when it does not exist.
std::optional<std::uint32_t> AttributesOf(const std::string& path);

// Classifies by the exact attribute value (exhaustive tables, not bit tests).
EntryKind GetEntryKind(std::string_view name, std::uint32_t attributes);
// kKindNone for "." and "..", kKindOther when the path does not exist.
EntryKind GetPathKind(const std::string& path);

// Names that are never synchronised: desktop.ini, cbknowledge.sync, thumbs.db, the extensions
// .tmp, .ldb and .ac$, and names starting with "~" (all without regard to case).
bool IsIgnoredName(std::string_view name);

// Size of a regular file; 0 for other entries; -1 when the path does not exist.
std::int64_t GetFileSize64(const std::string& path);

}  // namespace vh::watch
