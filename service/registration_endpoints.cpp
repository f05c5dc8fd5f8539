/*
 * Reads the unsigned registration form and refuses it on the first bad field. It slows name
 * guesses as sign-in does, then in one transaction creates the account, its computer and its
 * default folder bound to the client's path, plus any referral. On success it answers with the
 * account's reply lines.
 */
#include <array>
#include <string_view>

#include "service/accounts.h"
#include "service/backup_folders.h"
#include "service/folder_tree.h"
#include "service/endpoints.h"
#include "service/field_checks.h"
#include "service/referrals.h"
#include "service/storage_keys.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "base/digest.h"

namespace vh::service {
namespace {

// Each of these must appear exactly once. The referral field is not among them and stays optional.
constexpr std::array<std::string_view, 8> kRegistrationFields = {
    "username", "surname", "pwd", "pcname", "folderid", "folderpath", "mac", "language"};

struct Registration {
  std::string username, display_name, password, computer_name, folder_id, folder_path, mac,
      language;
};

// Checks the form; on a refusal `note` says why (a field name, never a value).
std::optional<Registration> ReadRegistration(const RequestForm& form, std::string& note) {
  // Repeats are refused first. Single gives nothing for a repeated name, so this check and the Has
  // loop together make the dereferences below well-defined.
  if (form.HasRepeatedField()) {
    note = "repeated field";
    return std::nullopt;
  }
  for (auto name : kRegistrationFields) {
    if (!form.Has(name)) {
      note = "missing " + std::string(name);
      return std::nullopt;
    }
  }
  Registration r;
  r.username = *form.Single("username");
  r.password = *form.Single("pwd");
  r.folder_id = *form.Single("folderid");
  // The mac and language fields are cut to kMaxShortFieldLength rather than refused.
  r.mac = form.Single("mac")->substr(0, kMaxShortFieldLength);
  r.language = form.Single("language")->substr(0, kMaxShortFieldLength);
  // DecodeTextField gives nothing for undecodable text. The surname may decode to empty, but
  // pcname and folderpath may not.
  auto display_name = DecodeTextField(*form.Single("surname"));
  auto computer_name = DecodeTextField(*form.Single("pcname"));
  auto folder_path = DecodeTextField(*form.Single("folderpath"));
  // Only the first failing check sets `note`, so this order decides which reason is reported.
  if (!IsEmailAddress(r.username)) note = "username is not an e-mail address";
  else if (r.password.empty()) note = "empty pwd";
  else if (!display_name) note = "bad surname";
  else if (!computer_name || computer_name->empty()) note = "bad pcname";
  else if (!folder_path || folder_path->empty()) note = "bad folderpath";
  else if (!IsFolderIdText(r.folder_id)) note = "bad folderid";
  // Past this point the else-if chain has proved all three decoded fields present, so the moves
  // below are sound.
  if (!note.empty()) return std::nullopt;
  r.display_name = std::move(*display_name);
  r.computer_name = std::move(*computer_name);
  r.folder_path = std::move(*folder_path);
  return r;
}

EndpointReply Register(ServiceContext& context, const httplib::Request& req, const RequestForm& form) {
  std::string note;
  auto r = ReadRegistration(form, note);
  if (!r) return Refuse(note);
  // Asking for taken names tells which accounts exist: such guesses are slowed as sign-ins are.
  if (auto held_back = AwaitAttemptTurn(context, req, r->username)) return *held_back;
  const StorageKeyPair keys = NewStorageKeyPair();

  // Account, computer and default folder exist together or not at all.
  store::Transaction transaction(context.db);
  // A taken name counts as a failed attempt for this address and name, which feeds the throttling.
  // The reply carries no account id.
  if (AccountNameTaken(context.db, r->username)) {
    context.attempts.Failed(req.remote_addr, r->username);
    return {AccountExistsReply(), std::nullopt, "account exists"};
  }
  // The client's folder id must be unused in every account, not just this one.
  if (AnyFolderHasId(context.db, r->folder_id)) return Refuse("folderid taken");
  auto account = CreateAccount(context.db, {r->username, base::MD5Text(r->password),
                                            r->display_name, context.quota_gib, keys.public_key,
                                            keys.private_key});
  // Each Refuse from here returns before the Commit at 453.
  if (!account) return Refuse("account not written");
  auto computer = FindOrRegisterComputer(context.db, account->id, r->computer_name, r->mac, r->language);
  if (!computer) return Refuse("computer not written");
  if (!CreateFolder(context.db, r->folder_id, account->id, kDefaultFolderName, true) ||
      !BindFolder(context.db, r->folder_id, computer->id, r->folder_path))
    return Refuse("folder not written");
  // The referral is optional, and the result of RecordReferral is not checked, so a bad code never
  // stops a registration.
  if (const auto referral = form.Single(protocol::field::kReferral)) RecordReferral(context.db, account->id, *referral);
  transaction.Commit();
  return {AccountReply(*account, computer->id, context.manifest), account->id, ""};
}

}  // namespace

void AddRegistrationEndpoints(httplib::Server& server, ServiceContext& context) {
  // Unsigned: the account does not exist yet.
  AddFormEndpoint(server, context, protocol::kRegisterPath, Register);
}

}  // namespace vh::service
