#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vh::watch {

// Calls `visit` for every entry of the folder ("." and ".." left out) with whether it is a
// folder. A final symbolic link is neither followed into nor counted as a folder. A folder
// that cannot be opened visits nothing.
void ForEachEntry(const std::string& folder_path,
                  const std::function<void(std::string_view name, bool is_folder)>& visit);

}  // namespace vh::watch
