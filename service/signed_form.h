#pragma once

#include <httplib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/accounts.h"
#include "service/endpoint.h"
#include "service/request_form.h"
#include "service/request_verification.h"
#include "store/database.h"

namespace vh::service {

// A signed request whose fields were all present once and whose signature checked out.
struct SignedForm {
  Account signer;
  std::map<std::string, std::string, std::less<>> fields;

  const std::string& operator[](std::string_view name) const { return fields.find(name)->second; }
};

// VerifySignedRequest for a request of the web interface, now. An exact repeat of a request
// accepted before (path, date, signature and body alike) is refused while its date is accepted,
// unless it comes within a second of the first (see RecentRequests): the client signs every
// attempt anew, so later on only a copy of a request sent before can be the same.
Verification VerifyWebRequest(ServiceContext& context, const httplib::Request& req,
                              const RequestForm& form, std::string_view signed_fields);

// VerifySignedByAnyOf for a request of the web interface, now, with the repeat check of
// VerifyWebRequest. Nothing, with `note` set, when no account of `accounts` signed it.
std::optional<Account> VerifyWebRequestByAnyOf(ServiceContext& context, const httplib::Request& req,
                                               const RequestForm& form, std::string_view signed_fields,
                                               const std::vector<Account>& accounts, std::string& note);

// Reads a signed request: every name of `required` given exactly once (and no field repeated),
// signed by the account the form names over the values of `signed_fields` (each also in
// `required`) joined in that order.
// Nothing, with `note` set to a reason for the log (never a value), otherwise. The account is
// found in `identity` when given (a form whose "username" is data, not the signer's name).
std::optional<SignedForm> ReadSignedForm(ServiceContext& context, const httplib::Request& req,
                                         const RequestForm& form,
                                         const std::vector<std::string_view>& required,
                                         const std::vector<std::string_view>& signed_fields,
                                         std::string& note, const RequestForm* identity = nullptr);

// A decimal count (digits only, at most 18 of them); nothing otherwise.
std::optional<std::int64_t> ParseCount(std::string_view text);

// The number of one of the account's computers; nothing when `pcid` names none of them.
std::optional<std::int64_t> ComputerOfAccount(store::Database& db, std::int64_t account_id,
                                              std::string_view pcid);

// A content id as the client makes it: 32 lower-case hexadecimal digits (an MD5).
bool IsContentId(std::string_view text);

// A file or folder name field: Base64 of UTF-8 that decodes to one safe entry name (not empty,
// no "/" or NUL, not "." or ".."). Nothing otherwise.
std::optional<std::string> DecodeEntryName(std::string_view base64);

}  // namespace vh::service
