/*
 * Sends the file requests: content checks, upload reports and reports of names gone. The checks
 * and the name-gone reports go through SendUntilDecided, which repeats them with repeat_time
 * pauses. ReportUpload sends once through SendSigned and turns the reply's lines into an
 * UploadReportReply by the line positions in protocol::upload_line. Names always travel
 * Base64-encoded and unsigned.
 */
#include "web/file_calls.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "base/base64.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"
#include "web/reply_text.h"

namespace vh::web {
namespace {

namespace field = protocol::field;

CheckReply Check(const Caller& caller, const char* path, const OutgoingForm& form,
                 std::chrono::milliseconds repeat_time) {
  const TextReply reply = SendUntilDecided(caller, path, form, repeat_time);
  const bool yes = IsAccepted(reply);
  // Decided when the reply is accepted or is a delivered final refusal. An accepted reply gives
  // {true, true}, a final refusal gives {true, false}, and a stop or an undelivered reply gives
  // {false, false}.
  return {yes || (reply.delivered && reply.Status() == protocol::status::kFinalRefusal), yes};
}

// Digits only (no sign, nothing after them), blanks around them ignored.
std::optional<std::int64_t> DecimalOf(std::string_view text) {
  text = TrimBlanks(text);
  std::int64_t value = 0;
  // The first-character test rejects "-3" and "+3", which from_chars would otherwise read or stop
  // on. For example, " 12 " gives 12, while "12a" or a value past int64 gives nullopt.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool ReportNameGone(const Caller& caller, const char* path, const NameGoneRequest& request,
                    std::chrono::milliseconds repeat_time) {
  OutgoingForm form;
  form.Signed(field::kUserId, std::to_string(caller.userid))
      .Unsigned(field::kFolderId, request.folder_id)
      .Signed(field::kComputerId, std::to_string(caller.pcid))
      .Unsigned(field::kFileName, base::Base64Encode(request.file_name));
  // A version of 0 is left out of the form altogether rather than sent as "0".
  if (request.version > 0) form.Unsigned(field::kVersion, std::to_string(request.version));
  return IsAccepted(SendUntilDecided(caller, path, form, repeat_time));
}

}  // namespace

CheckReply CheckContentStored(const Caller& caller, const StoredContentRequest& request,
                              std::chrono::milliseconds repeat_time) {
  OutgoingForm form;
  form.Signed(field::kUserId, std::to_string(caller.userid)).Signed(field::kContentId, request.content_id);
  return Check(caller, protocol::kSameContentPath, form, repeat_time);
}

CheckReply CheckContentKnown(const Caller& caller, const KnownContentRequest& request,
                             std::chrono::milliseconds repeat_time) {
  OutgoingForm form;
  form.Signed(field::kUserId, std::to_string(caller.userid))
      .Unsigned(field::kFolderId, request.folder_id)
      .Unsigned(field::kFileName, base::Base64Encode(request.file_name))
      .Signed(field::kContentId, request.content_id);
  return Check(caller, protocol::kKnownContentPath, form, repeat_time);
}

std::string UploadReportReply::Text() const {
  std::string text;
  // Joins lines without a trailing feed: for example, {"1", "a"} becomes "1\na".
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

UploadReportReply ReadUploadReportReply(std::vector<std::string> lines) {
  namespace line = protocol::upload_line;
  UploadReportReply reply;
  // A reply with no lines counts as not delivered.
  reply.delivered = !lines.empty();
  reply.lines = std::move(lines);
  // Missing lines read as an empty string, so a short reply gives empty fields and version 0
  // instead of indexing past the end.
  const auto at = [&](std::size_t index) -> const std::string& {
    static const std::string kNone;
    return index < reply.lines.size() ? reply.lines[index] : kNone;
  };
  const auto code = DecimalOf(at(0));
  if (code && *code <= 1000000) reply.code = static_cast<int>(*code);
  reply.conflict_name_base64 = at(line::kConflictName);
  reply.version = DecimalOf(at(line::kVersion)).value_or(0);
  reply.act = at(line::kAct);
  reply.time = at(line::kTime);
  reply.kept_time = at(line::kKeptTime);
  reply.kept_content_id = at(line::kKeptContentId);
  return reply;
}

UploadReportReply ReportUpload(const Caller& caller, const UploadReportRequest& request) {
  OutgoingForm form;
  form.Signed(field::kUserId, std::to_string(caller.userid))
      .Signed(field::kFolderId, request.folder_id)
      .Signed(field::kContentId, request.content_id)
      .Unsigned(field::kFileName, base::Base64Encode(request.file_name))
      .Signed(field::kComputerId, std::to_string(caller.pcid))
      .Signed(field::kVersion, std::to_string(request.version))
      .Signed(field::kSize, std::to_string(request.size));
  TextReply reply = SendSigned(caller, protocol::kUploadReportPath, form);
  // An undelivered reply returns the default reply, with code 0, and its lines are dropped.
  if (!reply.delivered) return {};
  return ReadUploadReportReply(std::move(reply.lines));
}

bool ReportFileRenamed(const Caller& caller, const NameGoneRequest& request,
                       std::chrono::milliseconds repeat_time) {
  return ReportNameGone(caller, protocol::kRenameFilePath, request, repeat_time);
}

bool ReportFileDeleted(const Caller& caller, const NameGoneRequest& request,
                       std::chrono::milliseconds repeat_time) {
  return ReportNameGone(caller, protocol::kDeleteFilePath, request, repeat_time);
}

}  // namespace vh::web
