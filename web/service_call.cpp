/*
 * Builds, signs and sends requests. OutgoingForm gathers the fields and the signed text.
 * SendSigned stamps one attempt with the current date and its signature. SendUntilDecided leaves
 * the repeating to PostUntilDecided, and IsAccepted reads the status line.
 */
#include "web/service_call.h"

#include "protocol/replies.h"
#include "web/signature.h"
#include "web/web_request.h"

namespace vh::web {

OutgoingForm& OutgoingForm::Signed(std::string_view name, const std::string& value) {
  // The value joins the signed text before its field is added, so the signed order always follows
  // the order of the Signed calls.
  signed_text_ += value;
  return Unsigned(name, value);
}

OutgoingForm& OutgoingForm::Unsigned(std::string_view name, const std::string& value) {
  fields_.push_back(std::string(name) + "=" + value);
  return *this;
}

const std::string& TextReply::Line(std::size_t index) const {
  // A static empty string lets lines that are out of range still be returned by reference.
  static const std::string kNone;
  return index < lines.size() ? lines[index] : kNone;
}

const std::string& TextReply::Status() const { return Line(0); }

TextReply SendSigned(const Caller& caller, std::string_view path, const OutgoingForm& form) {
  const std::string date = DateTextNow();
  const std::string signature = RequestSignature(form.SignedText(), date, caller.password_digest);
  TextReply reply;
  reply.delivered = PostToWeb(caller.web, path, date, signature, form.Fields(), reply.lines, caller.stop);
  return reply;
}

TextReply SendUntilDecided(const Caller& caller, std::string_view path, const OutgoingForm& form,
                           std::chrono::milliseconds repeat_time) {
  TextReply last;
  PostUntilDecided(caller.web, path, form.Fields(), form.SignedText(), caller.password_digest,
                   repeat_time, caller.stop, &last.lines);
  // Delivery is inferred from having at least one line.
  last.delivered = !last.lines.empty();
  return last;
}

bool IsAccepted(const TextReply& reply) { return reply.delivered && reply.Status() == protocol::status::kAccepted; }

}  // namespace vh::web
