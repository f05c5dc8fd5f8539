#pragma once

#include <string>
#include <string_view>

namespace vh::platform {

// $HOME, else the account's home from the password database; empty when neither is known.
std::string HomeFolder();
// $XDG_DATA_HOME / $XDG_CONFIG_HOME when set to an absolute path, else the defaults under the
// home folder (~/.local/share, ~/.config); empty when the home folder is unknown.
std::string XdgDataHome();
std::string XdgConfigHome();

// One entry ("XDG_DESKTOP_DIR", ...) of an xdg-user-dirs file with "$HOME" expanded; empty when
// the file or the entry is missing or the value is neither absolute nor under "$HOME".
std::string ReadUserDir(const std::string& dirs_file, std::string_view key,
                        const std::string& home);

// The user's desktop and documents folders from $XDG_CONFIG_HOME/user-dirs.dirs, falling back
// to ~/Desktop and ~/Documents; empty when the home folder is unknown.
std::string GetDesktopFolder();
std::string GetDocumentsFolder();
// What the wizard offers as the user's favourites: a Linux desktop keeps no folder of favourite
// links, so it is the pictures folder (XDG_PICTURES_DIR, else ~/Pictures), the other folder of
// the user's own files desktops create.
std::string GetFavoritesFolder();

// Folder of the running program file, without a trailing "/"; empty when it cannot be read.
std::string GetAppFolder();
// The running program file; empty when it cannot be read.
std::string GetProgramPath();

}  // namespace vh::platform
