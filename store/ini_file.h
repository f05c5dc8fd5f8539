#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vh::store {

// An INI file read and written the way the Windows profile functions do it: sections and keys
// match without regard to case, the first occurrence wins, a missing file or key gives the
// default. Lines the parser does not understand are kept as they are, so writing one key never
// loses another, even in a damaged file.
class IniFile {
 public:
  // Loads `path`; a missing or unreadable file gives an empty document.
  explicit IniFile(std::string path);

  std::string Read(std::string_view section, std::string_view key,
                   std::string_view default_value = {}) const;
  bool HasKey(std::string_view section, std::string_view key) const;

  // Changes the document in memory; Save() writes it.
  void Write(std::string_view section, std::string_view key, std::string_view value);
  void EraseKey(std::string_view section, std::string_view key);

  // Replaces the file through a new temporary file of a random name (one the watcher passes
  // over) and a rename, mode 0600 (it may hold credentials). False when the folder cannot be
  // written.
  bool Save() const;

  const std::string& Path() const { return path_; }

 private:
  struct Line {
    std::string raw;      // the text as read (or as written by Write)
    std::string section;  // the section the line belongs to ("" before the first header)
    std::string key;      // non-empty for "key=value" lines
    bool is_header = false;
  };

  std::optional<std::size_t> FindKey(std::string_view section, std::string_view key) const;
  std::optional<std::size_t> FindSectionEnd(std::string_view section) const;

  std::string path_;
  std::vector<Line> lines_;
};

// One-shot helpers for callers that touch a single value.
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view default_value = {});
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace vh::store
