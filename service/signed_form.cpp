/*
 * Checks signed web requests. VerifyWebRequest and VerifyWebRequestByAnyOf add a repeat check,
 * through the context's record of recent requests, to the signature and date checks.
 * ReadSignedForm builds on VerifyWebRequest to collect the required fields and their signer. The
 * remaining helpers check single field values: decimal counts, computer ownership, content ids and
 * entry names.
 */
#include "service/signed_form.h"

#include <algorithm>
#include <ctime>

#include "service/field_checks.h"
#include "service/request_verification.h"
#include "base/paths.h"
#include "web/signature.h"

namespace vh::service {

namespace {

// Whether a request whose signature checked out is not the repeat of one accepted before.
bool AdmitOnce(ServiceContext& context, const httplib::Request& req, const RequestForm& form,
               const std::string& date, const std::string& authorization, std::time_t now) {
  std::time_t sent = 0;
  web::ParseDateText822(date, sent);  // it parsed in the verification
  // The key joins path, date, Authorization header and body with newlines, so two requests count
  // as the same only when all four match.
  const std::string request = req.path + '\n' + date + '\n' + authorization + '\n' + form.Body();
  return context.recent_requests.Admit(request, sent, now);
}

}  // namespace

Verification VerifyWebRequest(ServiceContext& context, const httplib::Request& req,
                              const RequestForm& form, std::string_view signed_fields) {
  const std::string date = req.get_header_value("date");
  const std::string authorization = req.get_header_value("Authorization");
  // Read once, so the date window and the repeat record judge the request at the same instant.
  const std::time_t now = std::time(nullptr);
  Verification v = VerifySignedRequest(context.db, form, date, authorization, signed_fields, now);
  if (v.verdict != Verdict::Accepted) return v;
  // Requests that fail verification never reach the repeat record.
  if (!AdmitOnce(context, req, form, date, authorization, now)) return {Verdict::Repeated, {}};
  return v;
}

std::optional<Account> VerifyWebRequestByAnyOf(ServiceContext& context, const httplib::Request& req,
                                               const RequestForm& form, std::string_view signed_fields,
                                               const std::vector<Account>& accounts, std::string& note) {
  const std::string date = req.get_header_value("date");
  const std::string authorization = req.get_header_value("Authorization");
  const std::time_t now = std::time(nullptr);
  std::optional<Account> signer = VerifySignedByAnyOf(accounts, date, authorization, signed_fields, now);
  if (!signer) {
    note = "refused signature";
    return std::nullopt;
  }
  if (!AdmitOnce(context, req, form, date, authorization, now)) {
    note = "repeated request";
    return std::nullopt;
  }
  return signer;
}

std::optional<SignedForm> ReadSignedForm(ServiceContext& context, const httplib::Request& req,
                                         const RequestForm& form,
                                         const std::vector<std::string_view>& required,
                                         const std::vector<std::string_view>& signed_fields,
                                         std::string& note, const RequestForm* identity) {
  if (form.HasRepeatedField()) {
    note = "repeated field";
    return std::nullopt;
  }
  SignedForm signed_form;
  for (std::string_view name : required) {
    auto value = form.Single(name);
    if (!value) {
      note = "missing " + std::string(name);
      return std::nullopt;
    }
    signed_form.fields.emplace(std::string(name), std::move(*value));
  }
  std::string signed_text;
  // Values are joined with no separator: with signed_fields {"a","b"} holding "12" and "3", the
  // signed text is "123". Each name must also be in `required`, since operator[] assumes the field
  // is present.
  for (std::string_view name : signed_fields) signed_text += signed_form[name];
  Verification v = VerifyWebRequest(context, req, identity ? *identity : form, signed_text);
  if (v.verdict != Verdict::Accepted) {
    // Every verdict other than Repeated, a bad date included, is logged as a refused signature.
    note = v.verdict == Verdict::Repeated ? "repeated request" : "refused signature";
    return std::nullopt;
  }
  signed_form.signer = std::move(*v.signer);
  return signed_form;
}

std::optional<std::int64_t> ParseCount(std::string_view text) {
  // At most 18 digits keeps the value below 10^18, inside int64, so stoll cannot overflow; a sign,
  // a blank or empty text is refused.
  if (text.empty() || text.size() > 18 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoll(std::string(text));
}

std::optional<std::int64_t> ComputerOfAccount(store::Database& db, std::int64_t account_id,
                                              std::string_view pcid) {
  // A pcid like "0042" parses to 42; the query then requires that computer to belong to the
  // account.
  auto number = ParseCount(pcid);
  if (!number) return std::nullopt;
  if (db.Query("SELECT 1 FROM computers WHERE computer_id = ? AND account_id = ?",
               {*number, account_id})
          .Eof())
    return std::nullopt;
  return number;
}

bool IsContentId(std::string_view text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::optional<std::string> DecodeEntryName(std::string_view base64) {
  auto name = DecodeTextField(base64);
  if (!name || !base::IsSafeEntryName(*name)) return std::nullopt;
  return name;
}

}  // namespace vh::service
