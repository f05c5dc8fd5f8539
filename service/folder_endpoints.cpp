#include <string>

#include "service/endpoints.h"
#include "service/field_checks.h"
#include "service/folder_tree.h"
#include "service/signed_form.h"
#include "service/time_text.h"

namespace vh::service {
namespace {

EndpointReply CreateFolderEndpoint(ServiceContext& context, const httplib::Request& req,
                                   const RequestForm& form) {
  std::string note;
  auto f = ReadSignedForm(context, req, form,
                          {"userid", "folderid", "prefolderid", "foldername", "pcid"},
                          {"userid", "folderid", "prefolderid", "pcid"}, note);
  if (!f) return Refuse(note);
  store::Database& db = context.db;
  const std::int64_t account = f->signer.id;
  auto name = DecodeEntryName((*f)["foldername"]);
  if (!name) return Refuse("bad foldername", account);
  if (!IsFolderIdText((*f)["folderid"])) return Refuse("bad folderid", account);

  store::Transaction transaction(db);
  auto computer = ComputerOfAccount(db, account, (*f)["pcid"]);
  if (!computer) return Refuse("computer of another account", account);
  auto parent = FindAccountFolder(db, account, (*f)["prefolderid"]);
  if (!parent) return Refuse("parent of another account", account);
  const FolderNode folder{(*f)["folderid"], parent->id, *name, false};
  if (auto existing = FindAccountFolder(db, account, folder.id)) {
    // A retry of a creation the client did not hear answered.
    if (existing->parent_id == folder.parent_id && existing->name == folder.name) return Accept(account);
    return Refuse("folderid taken", account);
  }
  if (AnyFolderHasId(db, folder.id)) return Refuse("folderid taken", account);
  if (auto same = FindLiveSubFolder(db, folder.parent_id, folder.name)) {
    // A second creation of one folder (reported twice, or by two computers): a final refusal
    // that names the folder to use instead.
    return {ReplyLines{"9", *same}, account, "folder name taken"};
  }
  const ChangeClock::Stamp stamp = context.changes.Begin();
  if (!CreateSubFolder(db, account, folder, *computer, stamp.Time()))
    return Refuse("folder not written", account);
  transaction.Commit();
  return Accept(account);
}

EndpointReply UpdateFolderEndpoint(ServiceContext& context, const httplib::Request& req,
                                   const RequestForm& form) {
  std::string note;
  auto f = ReadSignedForm(context, req, form, {"userid", "folderid", "foldername", "act", "pcid"},
                          {"userid", "folderid", "act", "pcid"}, note);
  if (!f) return Refuse(note);
  store::Database& db = context.db;
  const std::int64_t account = f->signer.id;
  auto name = DecodeEntryName((*f)["foldername"]);
  if (!name) return Refuse("bad foldername", account);
  if ((*f)["act"] != "A") return Refuse("bad act", account);  // the client only renames live folders

  store::Transaction transaction(db);
  auto computer = ComputerOfAccount(db, account, (*f)["pcid"]);
  if (!computer) return Refuse("computer of another account", account);
  auto folder = FindAccountFolder(db, account, (*f)["folderid"]);
  if (!folder) return Refuse("folder of another account", account);
  const ChangeClock::Stamp stamp = context.changes.Begin();
  if (!RenameFolder(db, *folder, *name, *computer, stamp.Time()))
    return Refuse("folder not written", account);
  transaction.Commit();
  return Accept(account);
}

EndpointReply DeleteFolderEndpoint(ServiceContext& context, const httplib::Request& req,
                                   const RequestForm& form) {
  std::string note;
  auto f = ReadSignedForm(context, req, form, {"userid", "folderid", "pcid"},
                          {"userid", "folderid", "pcid"}, note);
  if (!f) return Refuse(note);
  store::Database& db = context.db;
  const std::int64_t account = f->signer.id;

  store::Transaction transaction(db);
  auto computer = ComputerOfAccount(db, account, (*f)["pcid"]);
  if (!computer) return Refuse("computer of another account", account);
  auto folder = FindAccountFolder(db, account, (*f)["folderid"]);
  if (!folder) return Refuse("folder of another account", account);
  std::optional<std::string> seen;
  if (form.Has("seen")) {
    seen = form.Single("seen").value_or("");
    if (!IsServiceTime(*seen)) return Refuse("bad seen", account);
  }
  std::vector<std::string> kept;
  const ChangeClock::Stamp stamp = context.changes.Begin();
  if (!MarkFolderTreeDeleted(db, *folder, *computer, stamp.Time(), seen, &kept))
    return Refuse("folder not written", account);
  transaction.Commit();
  ReplyLines reply{"1"};
  reply.insert(reply.end(), kept.begin(), kept.end());
  return {std::move(reply), account, ""};
}

}  // namespace

void AddFolderEndpoints(httplib::Server& server, ServiceContext& context) {
  const auto endpoint = [&](const char* path, auto handler) {
    AddFormEndpoint(server, path, [&context, handler](const httplib::Request& req, const RequestForm& form) {
      return handler(context, req, form);
    });
  };
  endpoint("/interface/win/createfolder_d.php", CreateFolderEndpoint);
  endpoint("/interface/win/updatefolder_d.php", UpdateFolderEndpoint);
  endpoint("/interface/win/delfolder_d.php", DeleteFolderEndpoint);
}

}  // namespace vh::service
