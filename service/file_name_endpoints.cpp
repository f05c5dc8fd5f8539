#include <optional>
#include <string>

#include "service/endpoints.h"
#include "service/files.h"
#include "service/folder_tree.h"
#include "service/signed_endpoint.h"
#include "service/time_text.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"

namespace vh::service {
namespace {

namespace field = protocol::field;
using Folder = SignedEndpointRules::Folder;

// A name gone from a folder on the client (renamed or deleted there): the file goes to the
// recycle bin with its versions. The client repeats the request until it hears "1", so a name
// that is unknown or in the recycle bin already is accepted as well; otherwise a stale index
// row would keep it asking for ever. A renamed file's new name arrives as an upload of its own.
// An optional `version` names the version the client saw go: a newer one, made elsewhere before
// the request arrived, stays (the client then hears of it in its change report), since an edit
// must not be lost to a deletion made without knowing it.
EndpointReply DropFileName(SignedCall& call) {
  const std::int64_t account = call.account;
  auto name = DecodeEntryName(call[field::kFileName]);
  if (!name) return Refuse("bad filename", account);
  std::optional<std::int64_t> seen_version;
  if (call.form.Has(field::kVersion)) {
    seen_version = ParseCount(call.form.Single(field::kVersion).value_or(""));
    if (!seen_version) return Refuse("bad version", account);
  }
  store::Database& db = call.db();
  const std::optional<FileRow> current = FindFile(db, call.folder->id, *name);
  if (seen_version && current && current->act != "D" && current->version > *seen_version)
    return Accept(account);
  const ChangeClock::Stamp stamp = call.context.changes.Begin();
  if (!MarkFileDeleted(db, call.folder->id, *name, call.computer, stamp.Time()))
    return Refuse("file not written", account);
  call.Commit();
  return Accept(account);
}

}  // namespace

void AddFileNameEndpoints(httplib::Server& server, ServiceContext& context) {
  for (const char* path : {protocol::kRenameFilePath, protocol::kDeleteFilePath}) {
    AddSignedEndpoint(server, context, path,
                      {.required = {field::kUserId, field::kFolderId, field::kComputerId, field::kFileName},
                       .signed_fields = {field::kUserId, field::kComputerId},
                       .transaction = true,
                       .own_computer = true,
                       .folder = Folder::kOfAccount},
                      DropFileName);
  }
}

}  // namespace vh::service
