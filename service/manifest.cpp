/*
 * Turns "key = value" text into a Manifest. One table pairs each key name with a pointer to its
 * member and a flag for digests, so defaults, key lookup and parsing all walk the same list.
 * Parsing starts from DefaultManifest, so a key left out keeps the program's own version or an
 * empty digest. Each line is trimmed, its key looked up, repeats rejected, digests normalised, and
 * the value stored through the member pointer. `out` is written only after the whole text has
 * parsed.
 */
#include "service/manifest.h"

#include <fstream>
#include <iterator>
#include <set>

#include "platform/version.h"

namespace vh::service {
namespace {

// `name` is the key as written in the manifest, `member` the field it fills, and `is_digest`
// selects the 32-hex-digit check and lower-casing.
struct ManifestKey {
  std::string_view name;
  std::string Manifest::*member;
  bool is_digest;
};

// A Manifest member without an entry here is never set: DefaultManifest leaves it empty, and a
// line naming it fails as an unknown key.
constexpr ManifestKey kKeys[] = {
    {"updater_version", &Manifest::updater_version, false},
    {"updater_md5", &Manifest::updater_md5, true},
    {"app_version", &Manifest::app_version, false},
    {"app_md5", &Manifest::app_md5, true},
    {"language_version", &Manifest::language_version, false},
    {"language_md5", &Manifest::language_md5, true},
    {"shellext32_version", &Manifest::shellext32_version, false},
    {"shellext32_md5", &Manifest::shellext32_md5, true},
    {"shellext64_version", &Manifest::shellext64_version, false},
    {"shellext64_md5", &Manifest::shellext64_md5, true},
    {"main_db_md5", &Manifest::main_db_md5, true},
    {"shell_db_md5", &Manifest::shell_db_md5, true},
    {"contextmenu32_version", &Manifest::contextmenu32_version, false},
    {"contextmenu32_md5", &Manifest::contextmenu32_md5, true},
    {"contextmenu64_version", &Manifest::contextmenu64_version, false},
    {"contextmenu64_md5", &Manifest::contextmenu64_md5, true},
};

// Strips spaces, tabs and carriage returns from both ends, so files with CRLF line ends parse;
// "\n" never reaches here because lines are split on it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// An empty digest is allowed: it names no file to check.
bool NormaliseDigest(std::string& value) {
  if (value.empty()) return true;
  // Upper-case letters are lowered in place, so "AB..." is stored as "ab...". A later bad
  // character still fails the whole parse, so the half-lowered value is never kept.
  if (value.size() != 32) return false;
  for (char& c : value) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

const ManifestKey* FindKey(std::string_view name) {
  for (const auto& key : kKeys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

}  // namespace

Manifest DefaultManifest() {
  Manifest m;
  for (const auto& key : kKeys) {
    if (!key.is_digest) m.*key.member = platform::kProgramVersion;
  }
  return m;
}

bool ParseManifest(std::string_view text, Manifest& out, std::string& error) {
  Manifest m = DefaultManifest();
  // Holds views of the table's names, which are static, so they stay valid after `text` goes.
  std::set<std::string_view> seen;
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    auto end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // A last line without "\n" gives npos, which empties `text` and ends the loop after this line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    // The count includes skipped blank and comment lines, so the number in a message matches the
    // line in the file.
    const std::string where = "manifest line " + std::to_string(line_number) + ": ";
    auto eq = line.find('=');
    if (eq == std::string_view::npos) {
      error = where + "no \"=\"";
      return false;
    }
    std::string_view name = Trim(line.substr(0, eq));
    const ManifestKey* key = FindKey(name);
    if (key == nullptr) {
      error = where + "unknown key \"" + std::string(name) + "\"";
      return false;
    }
    // A repeat is caught by key, not by spelling: "app_md5=..." and "  app_md5 = ..." are the same
    // key.
    if (!seen.insert(key->name).second) {
      error = where + "\"" + std::string(name) + "\" given twice";
      return false;
    }
    std::string value(Trim(line.substr(eq + 1)));
    if (key->is_digest && !NormaliseDigest(value)) {
      error = where + "\"" + std::string(name) + "\" is not 32 hexadecimal digits";
      return false;
    }
    // An empty value is accepted, and for a version it replaces the default with an empty string.
    m.*key->member = std::move(value);
  }
  out = std::move(m);
  return true;
}

bool LoadManifest(const std::string& path, Manifest& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read manifest " + path;
    return false;
  }
  // The whole file is read into memory in binary mode; "\r" is removed later by Trim.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseManifest(text, out, error);
}

}  // namespace vh::service
