#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "web/form_encoding.h"
#include "web/web_context.h"

namespace vh::web {

inline constexpr std::chrono::milliseconds kPostReadTimeout{60000};
inline constexpr std::chrono::milliseconds kRepeatTime{3000};

// Why a text request was not delivered, for the caller's log.
struct DeliveryFailure {
  enum class Kind { kNone, kProxySetting, kNotHttps, kNoAnswer, kHttpStatus, kEmptyReply };
  Kind kind = Kind::kNone;
  std::string detail;  // the proxy or URL problem, the transport's error, or the status
};

// Text request: POSTs the form to base_url + path with the "date" and "Authorization" headers
// (sent empty for an unsigned request) and returns the reply's lines. Delivered when the reply
// has at least one line; a transport failure, an HTTP status of 400 or more, or an empty reply
// is not delivered, and `failure` (when given) says which it was. A reply whose line 0 is "0" is
// logged under "PostToWeb" and still delivered.
bool PostToWeb(const WebContext& ctx, std::string_view path, const std::string& date,
               const std::string& signature, const FormFields& fields,
               std::vector<std::string>& lines, std::stop_token stop = {},
               DeliveryFailure* failure = nullptr);

// Document request: the same request with the caller's read time-out; the reply body comes back
// unchanged for the XML parser. Delivered when no error occurred.
bool PostForDocument(const WebContext& ctx, std::string_view path, const std::string& date,
                     const std::string& signature, const FormFields& fields,
                     std::chrono::milliseconds read_timeout, std::string& bytes,
                     std::stop_token stop = {});

// Repeats a signed text request until the service decides: true for line 0 "1", false for a
// final refusal "9". Every attempt is signed anew; between attempts (delivered or not) it
// waits repeat_time. Returns false at once when a stop is requested. `last_lines` receives the
// lines of the last delivered reply.
bool PostUntilDecided(const WebContext& ctx, std::string_view path, const FormFields& fields,
                      std::string_view signed_fields, std::string_view password_digest,
                      std::chrono::milliseconds repeat_time, std::stop_token stop,
                      std::vector<std::string>* last_lines = nullptr);

}  // namespace vh::web
