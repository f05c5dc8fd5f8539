#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "web/service_call.h"

namespace vh::web {

// The folders inside backup folders. Each call asks until the service decides ("1" or "9"),
// pausing `repeat_time` after every attempt; nothing is accepted when stopped first.

struct CreateFolderRequest {
  std::string folder_id;  // the new folder's id, made here
  std::string parent_id;
  std::string name;
};
// The answer to a creation or a rename.
struct FolderNameReply {
  bool accepted = false;
  // A refusal because the parent holds another live folder of the name already: that folder's
  // id as sent (the caller checks its form); empty otherwise.
  std::string existing_folder_id;
};
using CreateFolderReply = FolderNameReply;
CreateFolderReply CreateFolder(const Caller& caller, const CreateFolderRequest& request,
                               std::chrono::milliseconds repeat_time);

struct RenameFolderRequest {
  std::string folder_id;
  std::string new_name;
};
FolderNameReply RenameFolder(const Caller& caller, const RenameFolderRequest& request,
                             std::chrono::milliseconds repeat_time);

struct DeleteFolderRequest {
  std::string folder_id;
  // The service time up to which this computer holds every change it was told of; empty when
  // unknown (not sent). What changed elsewhere after it is kept.
  std::string seen;
};
struct DeleteFolderReply {
  bool accepted = false;
  std::vector<std::string> kept_folder_ids;  // as sent, parents first
};
DeleteFolderReply DeleteFolder(const Caller& caller, const DeleteFolderRequest& request,
                               std::chrono::milliseconds repeat_time);

}  // namespace vh::web
