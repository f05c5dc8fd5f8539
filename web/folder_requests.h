#pragma once

#include <string>
#include <vector>

#include "web/service_call.h"

namespace vh::web {

// The backup-folder registry's requests: one signed request each, never repeated. Names and
// paths travel as Base64 of their UTF-8 bytes. True when the service accepted (first line "1");
// any other reply is logged under the routine's name with the request's address.
bool AddWatcherDir(const Caller& who, const std::string& folder_id,
                   const std::string& folder_name, const std::string& folder_path);
bool BindWatcherDir(const Caller& who, const std::string& folder_id,
                    const std::string& folder_path);
bool RemoveWatcherDir(const Caller& who, const std::string& folder_id);

// A backup folder to make: a new id, its name in the account and its path here.
struct NewBackupFolder {
  std::string folder_id;
  std::string name;
  std::string path;
};

// The folder list's text as it travels (before Base64): "id|name|path*" for each folder.
std::string FolderListText(const std::vector<NewBackupFolder>& folders);
// Makes the folders backup folders of the account bound on this computer, all or none. True
// when the service accepted; nothing is written here: they come with the next index download.
bool SendVaneholdFolder(const Caller& who, const std::vector<NewBackupFolder>& folders);

// 1 removed, 9 refused because another computer still holds the folder, 0 anything else.
int PemanentlyDelFolder(const Caller& who, const std::string& folder_id,
                        const std::string& is_watcher_dir);

}  // namespace vh::web
