#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

#include "web/web_context.h"

namespace vh::web {

// Who asks: the signed-in account and this computer.
struct FolderRequester {
  WebContext web;
  std::int64_t userid = 0;
  std::int64_t pcid = 0;
  std::string password_digest;  // signs every request; never logged
  std::stop_token stop;
};

// The backup-folder registry's requests: one signed request each, never repeated. Names and
// paths travel as Base64 of their UTF-8 bytes. True when the service accepted (first line "1");
// any other reply is logged under the routine's name with the request's address.
bool AddWatcherDir(const FolderRequester& who, const std::string& folder_id,
                   const std::string& folder_name, const std::string& folder_path);
bool BindWatcherDir(const FolderRequester& who, const std::string& folder_id,
                    const std::string& folder_path);
bool RemoveWatcherDir(const FolderRequester& who, const std::string& folder_id);

// 1 removed, 9 refused because another computer still holds the folder, 0 anything else.
int PemanentlyDelFolder(const FolderRequester& who, const std::string& folder_id,
                        const std::string& is_watcher_dir);

}  // namespace vh::web
