/*
 * Gathers text that identifies this computer and its user: a short serial from the machine id
 * file, the short host name, the first usable hardware address under the sysfs network folder, and
 * the English name of the locale's language. The file and host readers return an empty string
 * rather than failing when their source is missing or malformed. The language reader falls back to
 * "English" instead.
 */
#include "platform/machine_identity.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vh::platform {
namespace {

// Longest language name handed out; a longer table entry yields an empty string.
constexpr std::size_t kMaxLocaleText = 18;

struct Language {
  std::string_view code;
  std::string_view name;
};

constexpr Language kLanguages[] = {
    {"ar", "Arabic"},     {"bg", "Bulgarian"},  {"ca", "Catalan"},    {"cs", "Czech"},
    {"da", "Danish"},     {"de", "German"},     {"el", "Greek"},      {"en", "English"},
    {"es", "Spanish"},    {"et", "Estonian"},   {"fa", "Persian"},    {"fi", "Finnish"},
    {"fr", "French"},     {"he", "Hebrew"},     {"hi", "Hindi"},      {"hr", "Croatian"},
    {"hu", "Hungarian"},  {"id", "Indonesian"}, {"is", "Icelandic"},  {"it", "Italian"},
    {"ja", "Japanese"},   {"ko", "Korean"},     {"lt", "Lithuanian"}, {"lv", "Latvian"},
    {"ms", "Malay"},      {"nb", "Norwegian"},  {"nl", "Dutch"},      {"nn", "Norwegian"},
    {"no", "Norwegian"},  {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"},
    {"ru", "Russian"},    {"sk", "Slovak"},     {"sl", "Slovenian"},  {"sr", "Serbian"},
    {"sv", "Swedish"},    {"th", "Thai"},       {"tr", "Turkish"},    {"uk", "Ukrainian"},
    {"vi", "Vietnamese"}, {"zh", "Chinese"},
};

// A missing or unreadable file gives an empty string, because getline fails on the closed stream.
// The newline is not kept.
std::string FirstLine(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The cast keeps isxdigit away from negative char values, for which it is undefined.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// "aa:bb:cc:dd:ee:ff" as "AA-BB-CC-DD-EE-FF"; empty unless it is six pairs and not all zero.
std::string FormatHardwareAddress(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  // 17 is six pairs plus five colons. Trailing whitespace, such as the file's newline, was trimmed
  // above.
  if (text.size() != 17) return {};
  bool all_zero = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Separators sit at 2, 5, 8, 11 and 14. So "00:1a:2b:3c:4d:5e" becomes "00-1A-2B-3C-4D-5E",
    // while "00:00:00:00:00:00" passes every check and still comes back empty.
    if (i % 3 == 2) {
      if (text[i] != ':') return {};
      text[i] = '-';
    } else {
      if (!IsHex(text[i])) return {};
      all_zero = all_zero && text[i] == '0';
    }
  }
  return all_zero ? std::string() : Upper(text);
}

}  // namespace

std::string GetSystemVolumeSerial(const std::string& machine_id_file) {
  const std::string id = FirstLine(machine_id_file);
  // Only the first 8 characters are checked. "0a1b2c3d9f..." gives "0A1B2C3D", and a line of "abc"
  // gives an empty string.
  if (id.size() < 8 || !std::all_of(id.begin(), id.begin() + 8, IsHex)) return {};
  return Upper(id.substr(0, 8));
}

std::string MachineKey() { return GetSystemVolumeSerial(); }

std::string GetComputerNameText() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte is held back, so the name stays NUL-terminated even if gethostname truncates it.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  const std::string host = name;
  // "build.lan" gives "build". Without a dot, find returns npos and the whole name is kept.
  return host.substr(0, host.find('.'));
}

std::string GetMacAddress(const std::string& sysfs_net) {
  namespace fs = std::filesystem;
  std::vector<std::string> interfaces;
  std::error_code error;
  // A listing error stops the loop, but names read so far are still tried. A missing folder gives
  // no names.
  for (fs::directory_iterator it(sysfs_net, error), end; !error && it != end; it.increment(error)) {
    interfaces.push_back(it->path().filename().string());
  }
  // Sorting makes the choice independent of directory order: "eth0" is tried before "wlan0".
  std::sort(interfaces.begin(), interfaces.end());
  for (const std::string& name : interfaces) {
    if (name == "lo") continue;
    std::string address = FormatHardwareAddress(FirstLine(sysfs_net + "/" + name + "/address"));
    if (!address.empty()) return address;
  }
  return {};
}

std::string LanguageNameOfLocale(std::string_view locale) {
  // The code ends at the first "_", "." or "@". "de_DE.UTF-8" gives "de" and "sr@latin" gives
  // "sr", while "C" matches nothing and becomes "English".
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
  const auto known =
      std::find_if(std::begin(kLanguages), std::end(kLanguages),
                   [code](const Language& language) { return language.code == code; });
  const std::string_view name = known == std::end(kLanguages) ? "English" : known->name;
  return name.size() > kMaxLocaleText ? std::string() : std::string(name);
}

std::string GetLocaleLanguageName() {
  // An empty value counts as unset, so the next variable is consulted.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return LanguageNameOfLocale(value);
  }
  // With none set, the empty code matches nothing and yields "English".
  return LanguageNameOfLocale("");
}

}  // namespace vh::platform
