/*
 * Handles the sign-in form. It reads and checks the six fields, waits for the caller's turn among
 * sign-in attempts, and verifies the request's date and signature over the user name. It then
 * records the computer and, on that computer's first sign-in, binds the account's default folder
 * to it. ReadSignIn either fills a SignIn or sets a note for the log. CheckUser turns each
 * verification verdict into a reply and a note, and BindDefaultFolder runs inside CheckUser's
 * transaction.
 */
#include <array>
#include <ctime>
#include <string_view>

#include "service/accounts.h"
#include "service/backup_folders.h"
#include "service/folder_tree.h"
#include "service/endpoints.h"
#include "service/field_checks.h"
#include "service/request_verification.h"
#include "service/signed_form.h"
#include "protocol/endpoints.h"
#include "protocol/replies.h"
#include "base/paths.h"

namespace vh::service {
namespace {

constexpr std::array<std::string_view, 6> kSignInFields = {"username", "pcname", "folderid",
                                                           "folderpath", "mac", "language"};

struct SignIn {
  std::string username, computer_name, folder_id, folder_path, mac, language;
};

// Fails on the first problem found and names it in `note`. The order is a repeated field, then the
// first missing name in kSignInFields order, then a bad pcname, folderpath or folderid. The two
// Base64 text fields must decode to non-empty text. mac and language are cut to
// kMaxShortFieldLength instead of being refused, and username is taken as sent.
std::optional<SignIn> ReadSignIn(const RequestForm& form, std::string& note) {
  if (form.HasRepeatedField()) {
    note = "repeated field";
    return std::nullopt;
  }
  for (auto name : kSignInFields) {
    if (!form.Has(name)) {
      note = "missing " + std::string(name);
      return std::nullopt;
    }
  }
  SignIn s;
  s.username = *form.Single("username");
  s.folder_id = *form.Single("folderid");
  s.mac = form.Single("mac")->substr(0, kMaxShortFieldLength);
  s.language = form.Single("language")->substr(0, kMaxShortFieldLength);
  auto computer_name = DecodeTextField(*form.Single("pcname"));
  auto folder_path = DecodeTextField(*form.Single("folderpath"));
  if (!computer_name || computer_name->empty()) note = "bad pcname";
  else if (!folder_path || folder_path->empty()) note = "bad folderpath";
  else if (!IsFolderIdText(s.folder_id)) note = "bad folderid";
  // The dereferences below rely on this: when either decode failed, a note was set and the
  // function returns here.
  if (!note.empty()) return std::nullopt;
  s.computer_name = std::move(*computer_name);
  s.folder_path = std::move(*folder_path);
  return s;
}

const char* RefusalNote(Verdict verdict) {
  switch (verdict) {
    case Verdict::BadDate: return "date outside the accepted window";
    case Verdict::UnknownAccount: return "unknown account";
    case Verdict::BadSignature: return "bad signature";
    case Verdict::AccountMismatch: return "account mismatch";
    case Verdict::Repeated: return "repeated request";
    case Verdict::Accepted: break;
  }
  return "";
}

// A computer's first sign-in binds the account's default folder there, recreating the folder
// (under the id the client sent, or a fresh one if that is taken) when the account lost it.
bool BindDefaultFolder(store::Database& db, std::int64_t account_id, std::int64_t computer_id,
                       const SignIn& s) {
  std::optional<std::string> folder_id = DefaultFolderOf(db, account_id);
  if (!folder_id) {
    // The client's id is used only when no folder of any account already has it; otherwise a fresh
    // GUID avoids the clash.
    folder_id = AnyFolderHasId(db, s.folder_id) ? base::NewGuidText() : s.folder_id;
    if (!CreateFolder(db, *folder_id, account_id, kDefaultFolderName, true)) return false;
  }
  return BindFolder(db, *folder_id, computer_id, s.folder_path);
}

EndpointReply CheckUser(ServiceContext& context, const httplib::Request& req, const RequestForm& form) {
  std::string note;
  auto s = ReadSignIn(form, note);
  if (!s) return {StatusReply(protocol::status::kFailed), std::nullopt, note};
  // When the attempt counter holds this caller back, its reply is sent as is, before any signature
  // work.
  if (auto held_back = AwaitAttemptTurn(context, req, s->username)) return *held_back;
  // The signed text is the user name alone.
  const Verification verification = VerifyWebRequest(context, req, form, s->username);
  if (verification.verdict == Verdict::BadDate)
    return {FailureReply("request date outside the accepted window"), std::nullopt,
            RefusalNote(verification.verdict)};
  // A copy of a sign-in says nothing of the password: not "98", which asks for it again.
  if (verification.verdict == Verdict::Repeated)
    return {StatusReply(protocol::status::kFailed), std::nullopt, RefusalNote(verification.verdict)};
  // Unknown name and wrong password look the same from outside.
  if (verification.verdict != Verdict::Accepted) {
    // Only signature and account verdicts count as failed attempts; a stale date or a repeated
    // copy returned above without touching the counter.
    context.attempts.Failed(req.remote_addr, s->username);
    return {StatusReply(protocol::status::kSignInRefused), std::nullopt, RefusalNote(verification.verdict)};
  }
  context.attempts.Succeeded(s->username);
  const Account& account = *verification.signer;

  // Registering the computer and binding its folder share this transaction; the error returns
  // below leave before the one Commit.
  store::Transaction transaction(context.db);
  auto computer = FindOrRegisterComputer(context.db, account.id, s->computer_name, s->mac, s->language);
  if (!computer) return {FailureReply("service error"), account.id, "computer not written"};
  // Only a computer registered by this request gets the default folder; one seen before keeps its
  // bindings.
  if (computer->registered_now && !BindDefaultFolder(context.db, account.id, computer->id, *s))
    return {FailureReply("service error"), account.id, "folder not written"};
  transaction.Commit();
  return {AccountReply(account, computer->id, context.manifest), account.id, ""};
}

}  // namespace

void AddSignInEndpoints(httplib::Server& server, ServiceContext& context) {
  // Signed with the account name as the signed fields.
  AddFormEndpoint(server, context, protocol::kSignInPath, CheckUser);
}

}  // namespace vh::service
