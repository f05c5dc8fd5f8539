#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "web/document_calls.h"
#include "web/service_call.h"

namespace vh::web {

// The history requests: a file's versions, the recycle bin, and its purges. One attempt each,
// signed with the account (and the folder, for the versions); the windows decide on retries.

// Read time-outs the windows give the listings: the versions pane waits 5 s for a live file's
// versions, the recycle bin 60 s for a deleted file's and 10 s for its list.
inline constexpr std::chrono::milliseconds kVersionsTimeout{5000};
inline constexpr std::chrono::milliseconds kDeletedFileVersionsTimeout{60000};
inline constexpr std::chrono::milliseconds kDeletedFilesTimeout{10000};

// Every version of the name in the folder: an XML document whose "s3synchronize" rows are the
// versions, oldest first. The caller parses the bytes (a refusal arrives as the text "0" and
// fails to parse).
struct FileVersionsRequest {
  std::string folder_id;
  std::string file_name;  // sent as Base64 of its UTF-8 bytes
};
DocumentReply XMLPreviousVersions(const Caller& caller, const FileVersionsRequest& request,
                                  std::chrono::milliseconds read_timeout);

// The account's deleted files, one "s3synchronize" row each, as above.
DocumentReply XMLDeleteVersions(const Caller& caller, std::chrono::milliseconds read_timeout);

// The purges answer the account's bytes in use afterwards; 0 means failure: no reply, a first
// line "0", or one that is not all decimal digits or does not fit 64 bits. A purge that leaves
// nothing stored is answered "0" too, and so reads as a failure although it happened.
std::int64_t EmptyDeletedFiles(const Caller& caller);

struct PurgeFileRequest {
  std::string folder_id;
  std::string file_name;  // sent as Base64 of its UTF-8 bytes
};
std::int64_t EmptyDeletedFiles_onefile(const Caller& caller, const PurgeFileRequest& request);

// Reads a purge's reply as described above (used by both; open for the tests of odd replies).
std::int64_t UsedBytesOfPurge(const TextReply& reply);

}  // namespace vh::web
