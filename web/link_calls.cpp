/*
 * Builds the file-link forms and sends them. Each call starts from the account form and adds the
 * link id, folder id or Base64 text it needs. It then hands the form to FetchSignedDocument for an
 * XML listing, or to SendSigned for a yes/no answer judged by IsAccepted. LinkForm and FileForm
 * only choose which ids join the signed text, and the order of the Signed calls is the order the
 * signed values are joined in. Tokens and public addresses are text helpers that send nothing.
 */
#include "web/link_calls.h"

#include "base/base64.h"
#include "base/random_text.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "web/account_form.h"

namespace vh::web {
namespace {

namespace field = protocol::field;

// With sign_link the link id is appended after the account's signed values, so update and delete
// sign account then link; the listings send it unsigned.
OutgoingForm LinkForm(const Caller& caller, std::int64_t link_id, bool sign_link) {
  OutgoingForm form = AccountForm(caller);
  if (sign_link)
    form.Signed(field::kLinkId, std::to_string(link_id));
  else
    form.Unsigned(field::kLinkId, std::to_string(link_id));
  return form;
}

// The link id is never signed here. Only delete signs the folder id, after the account's signed
// values. The file name always goes as Base64 and unsigned.
OutgoingForm FileForm(const Caller& caller, const LinkFileRequest& request, bool sign_folder) {
  OutgoingForm form = LinkForm(caller, request.link_id, false);
  if (sign_folder)
    form.Signed(field::kFolderId, request.folder_id);
  else
    form.Unsigned(field::kFolderId, request.folder_id);
  form.Unsigned(field::kFileName, base::Base64Encode(request.file_name));
  return form;
}

}  // namespace

std::string NewLinkToken() { return base::RandomHexText(16); }

// Plain concatenation with no slash added or removed, so a base URL ending in '/' keeps that slash
// before the prefix.
std::string PublicFileLink(std::string_view base_url, std::string_view token) {
  return std::string(base_url) + protocol::kPublicFilePrefix + std::string(token);
}

DocumentReply XMLLinks(const Caller& caller, std::chrono::milliseconds read_timeout) {
  return FetchSignedDocument(caller, protocol::kLinksPath, AccountForm(caller), read_timeout);
}

DocumentReply XMLLinkFiles(const Caller& caller, std::int64_t link_id, std::chrono::milliseconds read_timeout) {
  return FetchSignedDocument(caller, protocol::kLinkFilesPath, LinkForm(caller, link_id, false), read_timeout);
}

DocumentReply XMLCheckLink(const Caller& caller, const CheckLinkRequest& request,
                           std::chrono::milliseconds read_timeout) {
  OutgoingForm form = AccountForm(caller);
  // The name goes as Base64 while the token and folder id travel as given; none of the three is
  // signed.
  form.Unsigned(field::kLinkName, base::Base64Encode(request.link_name))
      .Unsigned(field::kLinkAddress, request.token)
      .Unsigned(field::kFolderId, request.folder_id);
  return FetchSignedDocument(caller, protocol::kCheckLinkPath, form, read_timeout);
}

bool UpdateLinkInfo(const Caller& caller, const UpdateLinkRequest& request) {
  OutgoingForm form = LinkForm(caller, request.link_id, true);
  form.Unsigned(field::kLinkName, base::Base64Encode(request.name))
      .Unsigned(field::kSummary, base::Base64Encode(request.summary));
  return IsAccepted(SendSigned(caller, protocol::kUpdateLinkPath, form));
}

bool AddShareFile(const Caller& caller, const LinkFileRequest& request) {
  return IsAccepted(SendSigned(caller, protocol::kAddLinkFilePath, FileForm(caller, request, false)));
}

bool DelShareFile(const Caller& caller, const LinkFileRequest& request) {
  return IsAccepted(SendSigned(caller, protocol::kRemoveLinkFilePath, FileForm(caller, request, true)));
}

bool DelLinkInfo(const Caller& caller, std::int64_t link_id) {
  return IsAccepted(SendSigned(caller, protocol::kDeleteLinkPath, LinkForm(caller, link_id, true)));
}

}  // namespace vh::web
