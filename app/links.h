#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vh::app {

// A public file link of the account: a named address through which anyone can download the
// files on it. Links live on the service only; nothing of them is stored here.
struct FileLink {
  std::int64_t id = 0;  // the service's id
  std::string name;
  std::string token;  // the address token
  std::string summary;
  std::string created;     // service time
  std::string public_url;  // the service's base URL + "/file/" + token
};

// A file on a link: a name in one of the account's folders.
struct LinkedFile {
  std::int64_t link_id = 0;
  std::string folder_id;
  std::string file_name;
  std::int64_t download_count = 0;
  std::string created;  // service time of its addition
  std::string local_path;  // its folder's path here + "/" + name
  std::optional<std::int64_t> size_here;  // the size of the file at local_path; none when missing
};

enum class LinkResult {
  kDone,
  kNotSignedIn,
  kNotInBackupFolder,  // the path is not a file of a folder this computer's index holds
  kEmptyName,          // "Enter your link name."
  kFailed,             // every attempt at the request failed, or the service refused it
};

struct LinkListing {
  LinkResult result = LinkResult::kFailed;
  std::vector<FileLink> links;  // in the order they were made
};

struct LinkFilesListing {
  LinkResult result = LinkResult::kFailed;
  // In the order they were added; a file whose folder is not in this computer's index is left out.
  std::vector<LinkedFile> files;
};

// The link an editor opens, with its files.
struct OpenedLink {
  LinkResult result = LinkResult::kFailed;
  FileLink link;
  std::vector<LinkedFile> files;
};

// A folder as the link editor's file picker shows it: the folders found in it on disk, to go
// further down, and the files the index holds in it, which are the ones a link can carry.
struct BackedUpFile {
  std::string name;
  std::int64_t size = 0;  // as the index last noted it
  std::string path;       // the folder's path here + "/" + name
};

struct BackedUpFolder {
  bool indexed = false;              // a live folder of this computer's index is at the path
  std::vector<std::string> folders;  // the directories in it on disk (links not followed), by name
  std::vector<BackedUpFile> files;   // the index's live files in it, by name
};

}  // namespace vh::app
