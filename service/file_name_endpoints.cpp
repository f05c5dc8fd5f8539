#include <optional>
#include <string>

#include "service/endpoints.h"
#include "service/files.h"
#include "service/folder_tree.h"
#include "service/signed_form.h"
#include "service/time_text.h"

namespace vh::service {
namespace {

// A name gone from a folder on the client (renamed or deleted there): the file goes to the
// recycle bin with its versions. The client repeats the request until it hears "1", so a name
// that is unknown or in the recycle bin already is accepted as well; otherwise a stale index
// row would keep it asking for ever. A renamed file's new name arrives as an upload of its own.
// An optional `version` names the version the client saw go: a newer one, made elsewhere before
// the request arrived, stays (the client then hears of it in its change report), since an edit
// must not be lost to a deletion made without knowing it.
EndpointReply DropFileName(ServiceContext& context, const httplib::Request& req,
                           const RequestForm& form) {
  std::string note;
  auto f = ReadSignedForm(context, req, form, {"userid", "folderid", "pcid", "filename"},
                          {"userid", "pcid"}, note);
  if (!f) return Refuse(note);
  store::Database& db = context.db;
  const std::int64_t account = f->signer.id;
  auto name = DecodeEntryName((*f)["filename"]);
  if (!name) return Refuse("bad filename", account);

  store::Transaction transaction(db);
  auto computer = ComputerOfAccount(db, account, (*f)["pcid"]);
  if (!computer) return Refuse("computer of another account", account);
  auto folder = FindAccountFolder(db, account, (*f)["folderid"]);
  if (!folder) return Refuse("folder of another account", account);
  std::optional<std::int64_t> seen_version;
  if (form.Has("version")) {
    seen_version = ParseCount(form.Single("version").value_or(""));
    if (!seen_version) return Refuse("bad version", account);
  }
  const std::optional<FileRow> current = FindFile(db, folder->id, *name);
  if (seen_version && current && current->act != "D" && current->version > *seen_version)
    return {StatusReply("1"), account, ""};
  const ChangeClock::Stamp stamp = context.changes.Begin();
  if (!MarkFileDeleted(db, folder->id, *name, *computer, stamp.Time()))
    return Refuse("file not written", account);
  transaction.Commit();
  return {StatusReply("1"), account, ""};
}

}  // namespace

void AddFileNameEndpoints(httplib::Server& server, ServiceContext& context) {
  for (const char* path : {"/interface/win/renamefile_d.php", "/interface/win/delonefile_d.php"}) {
    AddFormEndpoint(server, path, [&context](const httplib::Request& req, const RequestForm& form) {
      return DropFileName(context, req, form);
    });
  }
}

}  // namespace vh::service
