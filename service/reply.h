#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "service/accounts.h"
#include "service/manifest.h"

namespace vh::service {

using ReplyLines = std::vector<std::string>;

// The reply body: every line ends with CR LF, so an empty last line still counts as a line for a
// reader that drops a final empty segment.
std::string ReplyBody(const ReplyLines& lines);

// Just a status line: "0" failure, "98" refused sign-in, …
ReplyLines StatusReply(std::string_view code);
// A failure with a short reason on line 1 for the client's error log (no values from the request).
ReplyLines FailureReply(std::string_view reason);
// Registration of a name that is taken: "0", then line 5 "1062".
ReplyLines AccountExistsReply();

// The 29 lines of a successful sign-in or registration.
ReplyLines AccountReply(const Account& account, std::int64_t computer_id, const Manifest& manifest);

}  // namespace vh::service
