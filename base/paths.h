#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vh::base {

// Paths are absolute, "/"-separated UTF-8 texts without a trailing "/".
struct SplitResult {
  bool found = false;  // false when the path holds no "/"; dir and name are then empty
  std::string dir;     // up to and including the last "/"
  std::string name;    // the text after the last "/"
};

SplitResult SplitPath(std::string_view path);
// The folder holding `path` without its trailing "/"; empty when the path has no "/".
std::string ParentOf(std::string_view path);
// The last component; empty when the path has no "/".
std::string NameOf(std::string_view path);
// dir + "/" + name, without doubling a "/" that dir already ends with.
std::string JoinPath(std::string_view dir, std::string_view name);
// True when `path` lies inside `folder` (at any depth, not at it).
bool IsBelow(std::string_view path, std::string_view folder);
// `path` relative to `folder`: empty for the folder itself, "a/b" for one below it; nothing when
// it lies elsewhere or the folder is empty. A trailing "/" of the folder is ignored.
std::optional<std::string> RelativeTo(std::string_view folder, std::string_view path);

// A random (version 4) GUID as 32 upper-case hexadecimal digits.
std::string NewGuidText();

// A new name in `folder` for a file the client writes before it is complete: "~vh<kind>-" + a
// new GUID + ".tmp", a name the directory watcher and reconciliation pass over.
std::string TemporaryNameIn(std::string_view folder, std::string_view kind = {});

// True for a name TemporaryNameIn makes (of any kind).
bool IsOwnTemporaryName(std::string_view name);

// A name received from outside may be used as one entry of a folder only when this holds, so
// that nothing it names can lie outside that folder.
bool IsSafeEntryName(std::string_view name);
// The "/"-separated components of a relative path, each a safe entry name; false (and `names`
// partly filled) when one is not, an empty text included.
bool SplitIntoEntryNames(std::string_view relative, std::vector<std::string>& names);
bool IsValidUtf8(std::string_view text);

}  // namespace vh::base
