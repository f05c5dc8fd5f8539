#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/accounts.h"
#include "service/endpoints.h"
#include "service/files.h"
#include "service/recycle_bin.h"
#include "service/signed_endpoint.h"
#include "service/unused_objects.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"

namespace vh::service {
namespace {

namespace field = protocol::field;
using Folder = SignedEndpointRules::Folder;

// The columns of the index's "s3synchronize" rows: a version and a deleted file are read by the
// client as one of those.
constexpr std::initializer_list<const char*> kFileColumns = {
    "id", "s3fileid", "folderid", "act", "filename", "version", "size", "pcid", "lastmodifiedtime"};

EndpointReply DocumentOf(std::int64_t account, IndexDocument document) {
  return {{protocol::status::kAccepted}, account, "", std::make_shared<const IndexDocument>(std::move(document))};
}

// Every version the service keeps of the name in the folder, oldest first: the last is the
// current one. A name the folder never held has none (an empty table, not a refusal).
EndpointReply FileVersions(SignedCall& call) {
  const std::int64_t account = call.account;
  auto name = DecodeEntryName(call[field::kFileName]);
  if (!name) return Refuse("bad filename", account);
  IndexDocument document(call.db());
  document.Table("s3synchronize",
                 "select f.file_id as id, v.content_id as s3fileid, f.folder_id as folderid, v.act,"
                 " f.file_name as filename, v.version, v.size, v.computer_id as pcid,"
                 " v.stored_at as lastmodifiedtime"
                 " from file_versions v join files f on f.file_id = v.file_id"
                 " where f.account_id = ? and f.folder_id = ? and f.file_name = ? order by v.version",
                 {account, call.folder->id, *name}, kFileColumns, {"filename"});
  return DocumentOf(account, std::move(document));
}

// The recycle bin: every deleted file's row, in the order they were deleted (the last is the
// newest), files of deleted folders included.
EndpointReply DeletedFiles(SignedCall& call) {
  IndexDocument document(call.db());
  document.Table("s3synchronize",
                 "select file_id as id, content_id as s3fileid, folder_id as folderid, act,"
                 " file_name as filename, version, size, computer_id as pcid,"
                 " modified_at as lastmodifiedtime"
                 " from files where account_id = ? and act = 'D' order by modified_at, file_id",
                 {call.account}, kFileColumns, {"filename"});
  return DocumentOf(call.account, std::move(document));
}

// After a purge's rows committed: the objects no version names any more go, which lowers the
// account's bytes in use, and the reply is that count.
EndpointReply AfterPurge(SignedCall& call, const std::vector<std::string>& unused) {
  call.Commit();
  DeleteUnusedObjects(call.context, call.account, unused);
  const std::optional<Account> account = FindAccountById(call.db(), call.account);
  if (!account) return Refuse("account not read", call.account);
  return {{std::to_string(account->used_bytes)}, call.account, "", nullptr};
}

EndpointReply EmptyRecycleBin(SignedCall& call) {
  auto unused = PurgeRecycleBin(call.db(), call.account);
  if (!unused) return Refuse("recycle bin not emptied", call.account);
  return AfterPurge(call, *unused);
}

// Only a file in the recycle bin can be purged: a live one, or a name the folder does not hold,
// is refused.
EndpointReply PurgeOneFile(SignedCall& call) {
  const std::int64_t account = call.account;
  auto name = DecodeEntryName(call[field::kFileName]);
  if (!name) return Refuse("bad filename", account);
  const std::optional<FileRow> file = FindFile(call.db(), call.folder->id, *name);
  if (!file || file->act != "D") return Refuse("no such deleted file", account);
  auto unused = PurgeDeletedFile(call.db(), account, file->id);
  if (!unused) return Refuse("file not purged", account);
  return AfterPurge(call, *unused);
}

}  // namespace

void AddHistoryEndpoints(httplib::Server& server, ServiceContext& context) {
  const std::vector<std::string_view> file{field::kUserId, field::kFolderId, field::kFileName};
  AddSignedEndpoint(server, context, protocol::kFileVersionsPath,
                    {.required = file,
                     .signed_fields = {field::kUserId, field::kFolderId},
                     .folder = Folder::kOfAccount},
                    FileVersions);
  AddSignedEndpoint(server, context, protocol::kDeletedFilesPath,
                    {.required = {field::kUserId}, .signed_fields = {field::kUserId}}, DeletedFiles);
  AddSignedEndpoint(server, context, protocol::kEmptyRecycleBinPath,
                    {.required = {field::kUserId}, .signed_fields = {field::kUserId}, .transaction = true},
                    EmptyRecycleBin);
  // The client signs only the account here, so the folder is checked to be the signer's.
  AddSignedEndpoint(server, context, protocol::kPurgeDeletedFilePath,
                    {.required = file,
                     .signed_fields = {field::kUserId},
                     .transaction = true,
                     .folder = Folder::kOfAccount},
                    PurgeOneFile);
}

}  // namespace vh::service
