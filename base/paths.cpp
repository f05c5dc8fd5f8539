/*
 * Path text helpers for absolute "/"-separated paths, plus random names and checks on outside
 * input. SplitPath is the base of ParentOf and NameOf. JoinPath builds paths, and TemporaryNameIn
 * uses it together with NewGuidText, whose 32-digit form IsOwnTemporaryName checks for.
 * IsSafeEntryName and SplitIntoEntryNames vet names from outside before they are joined under a
 * folder. None of these functions touch the file system.
 */
#include "base/paths.h"

#include <algorithm>

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace vh::base {

// Splits at the last "/", so "/a/b.txt" gives dir "/a/" and name "b.txt"; a path ending in "/"
// gives an empty name.
SplitResult SplitPath(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return {true, std::string(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}

std::string ParentOf(std::string_view path) {
  auto split = SplitPath(path);
  if (!split.found) return {};
  // Drops the "/" that SplitPath keeps at the end of dir, so "/a/b" gives "/a".
  split.dir.pop_back();
  return split.dir;
}

std::string NameOf(std::string_view path) { return SplitPath(path).name; }

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string joined(dir);
  // An empty dir adds no "/", so JoinPath("", "x") is "x".
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

bool IsBelow(std::string_view path, std::string_view folder) {
  // The size test requires at least one character after the separating "/"; with folder "/a",
  // "/a/b" passes while "/a" and "/ab" fail.
  return !folder.empty() && path.size() > folder.size() + 1 && path.starts_with(folder) &&
         path[folder.size()] == '/';
}

std::optional<std::string> RelativeTo(std::string_view folder, std::string_view path) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  if (folder.empty()) return std::nullopt;
  if (path == folder) return std::string();
  // The root keeps its "/", so the rest starts right after it; e.g. folder "/a/" is trimmed to
  // "/a", and path "/a/b/c" gives start 3, path[2] is "/", result "b/c".
  const std::size_t start = folder == "/" ? 1 : folder.size() + 1;
  if (path.size() <= start || !path.starts_with(folder) || path[start - 1] != '/') return std::nullopt;
  return std::string(path.substr(start));
}

std::string NewGuidText() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop keeps
    // asking for the rest.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");  // only without a kernel entropy source
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(32);
  // Each byte becomes two digits, high half first, giving 32 characters.
  for (const auto b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  return text;
}

bool IsSafeEntryName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool SplitIntoEntryNames(std::string_view relative, std::vector<std::string>& names) {
  for (;;) {
    const std::size_t slash = relative.find('/');
    const std::string_view name = relative.substr(0, slash);
    // An empty piece from "a//b", from a leading or trailing "/", or from an empty text fails
    // here.
    if (!IsSafeEntryName(name)) return false;
    names.emplace_back(name);
    if (slash == std::string_view::npos) return true;
    relative.remove_prefix(slash + 1);
  }
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    std::uint32_t code = 0;
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    // The lead byte needs `extra` continuation bytes after it, at indices i+1 to i+extra.
    if (i + extra >= text.size()) return false;  // cut short
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits; "\xC3\xA9" gives (0x03 << 6) | 0x29 = 0xE9.
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string TemporaryNameIn(std::string_view folder, std::string_view kind) {
  return JoinPath(folder, "~vh" + std::string(kind) + "-" + NewGuidText() + ".tmp");
}

bool IsOwnTemporaryName(std::string_view name) {
  constexpr std::size_t kGuidDigits = 32;
  if (!name.starts_with("~vh") || !name.ends_with(".tmp")) return false;
  name.remove_suffix(4);
  // After ".tmp" is cut, the name needs "~vh", the "-" and at least 32 digits. The kind between
  // them may be empty, so "~vh-" plus 32 digits plus ".tmp" counts. Only upper-case digits pass,
  // matching what NewGuidText makes.
  if (name.size() < 3 + 1 + kGuidDigits || name[name.size() - kGuidDigits - 1] != '-') return false;
  const std::string_view guid = name.substr(name.size() - kGuidDigits);
  return std::all_of(guid.begin(), guid.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  });
}

}  // namespace vh::base
