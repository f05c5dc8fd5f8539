#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "web/form_encoding.h"
#include "web/web_context.h"

namespace vh::web {

// Who asks: the signed-in account and this computer.
struct Caller {
  WebContext web;
  std::int64_t userid = 0;
  std::int64_t pcid = 0;
  std::string password_digest;  // signs every request; never logged
  std::stop_token stop;
};

// A request's fields in the order they travel. The signature covers the values added with
// Signed(), joined without separators in the order they were added.
class OutgoingForm {
 public:
  OutgoingForm& Signed(std::string_view name, const std::string& value);
  OutgoingForm& Unsigned(std::string_view name, const std::string& value);

  const FormFields& Fields() const { return fields_; }
  const std::string& SignedText() const { return signed_text_; }

 private:
  FormFields fields_;
  std::string signed_text_;
};

// The lines of a text reply; not delivered when no reply with a line came (see PostToWeb).
struct TextReply {
  bool delivered = false;
  std::vector<std::string> lines;

  // Line 0, or empty when not delivered.
  const std::string& Status() const;
  // The line, or empty when the reply is shorter.
  const std::string& Line(std::size_t index) const;
};

// One attempt, signed with the date it is sent at.
TextReply SendSigned(const Caller& caller, std::string_view path, const OutgoingForm& form);

// Repeats the request, signed anew each time, until the service decides: line 0 "1" or "9".
// Every attempt (delivered or not) is followed by a pause of `repeat_time`. The last delivered
// reply, or an undelivered one when stopped first.
TextReply SendUntilDecided(const Caller& caller, std::string_view path, const OutgoingForm& form,
                           std::chrono::milliseconds repeat_time);

// True for a reply whose line 0 is "1".
bool IsAccepted(const TextReply& reply);

}  // namespace vh::web
