#pragma once

#include <string>
#include <string_view>

#include "platform/user_folders.h"  // GetDesktopFolder, GetDocumentsFolder, GetAppFolder

namespace vh::platform {

// First 8 hexadecimal digits of the machine id, upper case; empty when the file cannot be read
// or does not start with 8 hexadecimal digits.
std::string GetSystemVolumeSerial(const std::string& machine_id_file = "/etc/machine-id");

// The key text that ties stored secrets to this computer: GetSystemVolumeSerial(). Computed
// each time, never stored; a secret, so never logged.
std::string MachineKey();

// The host name up to its first ".".
std::string GetComputerNameText();

// First hardware address among the network interfaces (sorted by name), skipping "lo" and
// all-zero addresses, as six upper-case hexadecimal pairs joined by "-"; empty when none.
std::string GetMacAddress(const std::string& sysfs_net = "/sys/class/net");

// English name of the user's language (LC_ALL, else LC_MESSAGES, else LANG); "English" for an
// unknown or unset language, and empty for a name longer than the 18 characters it may use.
std::string GetLocaleLanguageName();
// The same for one locale text such as "de_DE.UTF-8".
std::string LanguageNameOfLocale(std::string_view locale);

}  // namespace vh::platform
