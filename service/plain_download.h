#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "service/endpoint.h"

namespace vh::service {

// What a public page serves: one stored file of an account, decrypted.
struct PlainFile {
  std::int64_t owner = 0;   // the account the content belongs to
  std::string owner_name;   // its name, from which the file key is made
  std::string content_id;   // names the object "<owner>_<content_id>" in the shared bucket
  std::string file_name;    // sent in Content-Disposition; its extension chooses the type
};

// The Content-Type for a file name, by its extension (letter case aside); unknown ones are
// "application/octet-stream".
std::string ContentTypeOfName(std::string_view file_name);

// The Content-Disposition of a download: attachment, the name in ASCII (others as "_") for old
// browsers and in full as UTF-8 (RFC 6266, RFC 8187).
std::string AttachmentHeader(std::string_view file_name);

// Answers with the file's plain bytes, decrypted with the owner's file key as they are read
// from the store, in chunks: memory use does not depend on the file's size. False (nothing
// answered) when the object is not in the store. A stored object that does not decrypt whole is
// cut off before its end, so no browser takes a part for the file.
bool SendPlainFile(ServiceContext& context, httplib::Response& res, const PlainFile& file);

}  // namespace vh::service
