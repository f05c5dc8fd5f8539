/*
 * Keeps an INI file in memory as its list of lines, each tagged with the section in force where it
 * stands, the key it sets if any, and whether it is a header. Read, HasKey, Write and EraseKey all
 * find keys through FindKey's linear scan, where the first match wins, and Write also uses
 * FindSectionEnd to place a new key. Nothing reaches disk until Save, which writes every line's
 * text back in order, so lines that were never touched keep their text.
 */
#include "store/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/paths.h"

namespace vh::store {
namespace {

std::string_view Trim(std::string_view s) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The profile functions drop one pair of matching quotes around a value.
std::string_view Unquote(std::string_view v) {
  // Both ends must hold the same quote character: 'abc' gives abc, while "abc' or a lone " stays
  // as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v.remove_prefix(1);
    v.remove_suffix(1);
  }
  return v;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string section;
  std::istringstream lines(text);
  for (std::string raw; std::getline(lines, raw);) {
    // A trailing CR is dropped so CRLF files parse; Save writes every line back ending in a bare
    // newline.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    Line line{raw, section, {}, false};
    std::string_view t = Trim(raw);
    // A line starting with [ but lacking ] is kept as plain text of the current section, with no
    // key; any text after ] is ignored.
    if (t.size() >= 2 && t.front() == '[') {
      auto close = t.find(']');
      if (close != std::string_view::npos) {
        section = std::string(Trim(t.substr(1, close - 1)));
        line.section = section;
        line.is_header = true;
      }
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
      auto eq = t.find('=');
      // A line starting with = gets no key, nor do comment lines starting with ; or #, so FindKey
      // skips them.
      if (eq != std::string_view::npos && eq > 0) line.key = std::string(Trim(t.substr(0, eq)));
    }
    lines_.push_back(std::move(line));
  }
}

std::optional<std::size_t> IniFile::FindKey(std::string_view section, std::string_view key) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (!l.is_header && !l.key.empty() && SameText(l.section, section) && SameText(l.key, key))
      return i;
  }
  return std::nullopt;
}

// Index just past the last key line of the first section of that name.
std::optional<std::size_t> IniFile::FindSectionEnd(std::string_view section) const {
  std::optional<std::size_t> header;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].is_header && SameText(lines_[i].section, section)) {
      header = i;
      break;
    }
  }
  if (!header) return std::nullopt;
  std::size_t end = *header + 1;
  for (std::size_t i = *header + 1; i < lines_.size() && !lines_[i].is_header; ++i) {
    // Blank lines do not move the end, but comments do, so a new key lands before the blank lines
    // that close the section: with the header at 3, a key at 4, a blank at 5 and the next header
    // at 6, the result is 5.
    if (!Trim(lines_[i].raw).empty()) end = i + 1;
  }
  return end;
}

std::string IniFile::Read(std::string_view section, std::string_view key,
                          std::string_view default_value) const {
  auto at = FindKey(section, key);
  if (!at) return std::string(default_value);
  std::string_view raw = lines_[*at].raw;
  // The value is everything after the first =, trimmed and then unquoted: name = "a=b" reads a=b.
  return std::string(Unquote(Trim(raw.substr(raw.find('=') + 1))));
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
  return FindKey(section, key).has_value();
}

void IniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
  std::string raw = std::string(key) + "=" + std::string(value);
  if (auto at = FindKey(section, key)) {
    lines_[*at].raw = raw;
    return;
  }
  if (auto end = FindSectionEnd(section)) {
    // The new line copies the section text already stored, which keeps the file's own spelling and
    // case of the name.
    const std::string& name = lines_[*end - 1].section;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*end),
                  Line{raw, name, std::string(key), false});
    return;
  }
  lines_.push_back(Line{"[" + std::string(section) + "]", std::string(section), {}, true});
  lines_.push_back(Line{raw, std::string(section), std::string(key), false});
}

void IniFile::EraseKey(std::string_view section, std::string_view key) {
  while (auto at = FindKey(section, key)) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
}

bool IniFile::Save() const {
  std::string text;
  for (const Line& l : lines_) text += l.raw + "\n";
  // A fresh random name, never an existing file or a link someone planted under a fixed name.
  const std::string tmp = base::TemporaryNameIn(base::ParentOf(path_), "ini");
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A short write counts as failure, and fsync puts the bytes on disk before the rename can
  // replace the old file.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // On any failure the temporary file is removed and the file at path_ is left as it was.
  if (!ok || std::rename(tmp.c_str(), path_.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view default_value) {
  return IniFile(path).Read(section, key, default_value);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  IniFile ini(path);
  ini.Write(section, key, value);
  return ini.Save();
}

}  // namespace vh::store
