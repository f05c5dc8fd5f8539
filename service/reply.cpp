/*
 * Builds the line lists that protocol replies carry and joins them into a CR LF body. Positions
 * come from protocol constants, and AccountReply fills the fixed layout shared by sign-in and
 * registration.
 */
#include "service/reply.h"

#include <cassert>

#include "base/base64.h"
#include "protocol/replies.h"

namespace vh::service {

std::string ReplyBody(const ReplyLines& lines) {
  std::string body;
  // For example, {"1", ""} gives "1\r\n\r\n", and an empty list gives an empty body.
  for (const auto& line : lines) body += line + "\r\n";
  return body;
}

ReplyLines StatusReply(std::string_view code) { return {std::string(code)}; }

ReplyLines FailureReply(std::string_view reason) { return {protocol::status::kFailed, std::string(reason)}; }

ReplyLines AccountExistsReply() {
  // The lines between status and code stay empty strings, so the code lands at its fixed position.
  ReplyLines lines(protocol::kAccountExistsLine + 1);
  lines[0] = protocol::status::kFailed;
  lines[protocol::kAccountExistsLine] = protocol::kAccountExistsCode;
  return lines;
}

ReplyLines AccountReply(const Account& account, std::int64_t computer_id, const Manifest& manifest) {
  // The client Base64-decodes line 24, so the stand-in for "no name" travels encoded too.
  const std::string name_line =
      base::Base64Encode(account.display_name.empty() ? std::string("nil") : account.display_name);
  ReplyLines lines = {
      protocol::status::kAccepted,           // 0
      std::to_string(account.id),            // 1
      std::to_string(computer_id),           // 2
      account.public_key,                    // 3
      account.private_key,                   // 4
      account.account_type,                  // 5
      account.registered_at,                 // 6
      std::to_string(account.quota_gib),     // 7
      "",                                    // 8
      account.setup_code,                    // 9
      "",                                    // 10
      manifest.updater_version,              // 11
      manifest.app_version,                  // 12
      manifest.updater_md5,                  // 13
      manifest.app_md5,                      // 14
      manifest.language_version,             // 15
      manifest.language_md5,                 // 16
      manifest.shellext32_version,           // 17
      manifest.shellext32_md5,               // 18
      manifest.shellext64_version,           // 19
      manifest.shellext64_md5,               // 20
      manifest.main_db_md5,                  // 21
      manifest.shell_db_md5,                 // 22
      std::to_string(account.used_bytes),    // 23
      name_line,                             // 24
      manifest.contextmenu32_version,        // 25
      manifest.contextmenu32_md5,            // 26
      manifest.contextmenu64_version,        // 27
      manifest.contextmenu64_md5,            // 28
  };
  // Checks that the literal list matches the protocol's line count; this is compiled out when
  // NDEBUG is defined.
  assert(lines.size() == protocol::account_line::kCount);
  return lines;
}

}  // namespace vh::service
