#pragma once

#include <string>

namespace vh::cli {

// The data folder: --app-dir when given, else $XDG_DATA_HOME/vanehold (~/.local/share/vanehold).
// Created (mode 0700) when missing; returned absolute, without a trailing "/".
// Empty when it cannot be created.
std::string ResolveAppDir(const std::string& requested);

// The folder of this data folder's run-time files (instance lock, busy marks), so that two
// clients with different data folders can run side by side. When the shared run-time folder is
// refused it lies under the data folder's "run"; empty when that is refused too.
std::string InstanceRuntimeDir(const std::string& app_dir);

}  // namespace vh::cli
