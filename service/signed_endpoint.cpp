/*
 * Registers signed endpoints, checking each request against its SignedEndpointRules before the
 * handler runs with a SignedCall. First, fields sent twice are reduced to one copy. Then the
 * required fields and the signature are read, a transaction is opened if the rules ask for one,
 * and the computer and folder the request names are looked up inside it. The first failed step
 * refuses the request with a note for the log.
 */
#include "service/signed_endpoint.h"

#include <utility>

#include "protocol/fields.h"

namespace vh::service {
namespace {

using Folder = SignedEndpointRules::Folder;
namespace field = protocol::field;

bool HasEachOnce(const RequestForm& form, const std::vector<std::string_view>& names) {
  if (form.HasRepeatedField()) return false;
  for (std::string_view name : names)
    if (!form.Single(name)) return false;
  return true;
}

EndpointReply Answer(ServiceContext& context, const httplib::Request& req, const RequestForm& sent,
                     const SignedEndpointRules& rules, const SignedHandler& handler) {
  // Each name in sent_twice collapses to one copy; once a collapse fails, `once` stays empty and
  // the remaining names are skipped.
  std::optional<RequestForm> once = sent;
  for (std::string_view name : rules.sent_twice)
    if (once) once = once->WithoutRepeatsOf(name);
  if (!once) return Refuse("repeated field");
  const RequestForm& form = *once;
  if (rules.name_missing_field && !HasEachOnce(form, rules.required))
    return {FailureReply("missing field"), std::nullopt, "missing field"};
  std::string note;
  // When username carries data, the signer is looked up in a copy of the form without that field.
  const std::optional<RequestForm> identity =
      rules.username_is_data ? std::optional(form.Without(field::kUserName)) : std::nullopt;
  auto signed_form = ReadSignedForm(context, req, form, rules.required, rules.signed_fields, note,
                                    identity ? &*identity : nullptr);
  if (!signed_form) return Refuse(note);
  SignedCall call{context, req, form, std::move(*signed_form)};
  call.account = call.signed_form.signer.id;
  store::Database& db = context.db;
  // Opened before the ownership lookups, so that they and the handler's work share one
  // transaction, which the handler commits.
  if (rules.transaction) call.transaction.emplace(db);
  if (rules.own_computer) {
    auto computer = ComputerOfAccount(db, call.account, call[field::kComputerId]);
    if (!computer) return Refuse("computer of another account", call.account);
    call.computer = *computer;
  }
  if (rules.folder == Folder::kOfAccount) {
    call.folder = FindAccountFolder(db, call.account, call[rules.folder_field]);
    if (!call.folder) return Refuse("folder of another account", call.account);
  } else if (rules.folder == Folder::kBackupFolder) {
    call.backup_folder = FindBackupFolder(db, call.account, call[rules.folder_field]);
    if (!call.backup_folder) return Refuse("not a backup folder of the account", call.account);
  }
  return handler(call);
}

}  // namespace

void AddSignedEndpoint(httplib::Server& server, ServiceContext& context, const char* path,
                       SignedEndpointRules rules, SignedHandler handler) {
  // The rules and handler are moved into the lambda once and used by every request to `path`.
  AddFormEndpoint(server, context, path,
                  [rules = std::move(rules), handler = std::move(handler)](
                      ServiceContext& context, const httplib::Request& req, const RequestForm& form) {
                    return Answer(context, req, form, rules, handler);
                  });
}

}  // namespace vh::service
