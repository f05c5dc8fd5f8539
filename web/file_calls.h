#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "web/service_call.h"

namespace vh::web {

// The checks below ask until the service decides ("1" yes, "9" no), pausing `repeat_time`
// after every attempt. `yes` is false as well when stopped first (callers check the stop).
struct CheckReply {
  bool decided = false;
  bool yes = false;
};

// Does the account store this content (from any file)?
struct StoredContentRequest {
  std::string content_id;  // the content's MD5
};
CheckReply CheckContentStored(const Caller& caller, const StoredContentRequest& request,
                              std::chrono::milliseconds repeat_time);

// Is this content some version of that file of the folder?
struct KnownContentRequest {
  std::string folder_id;
  std::string file_name;
  std::string content_id;
};
CheckReply CheckContentKnown(const Caller& caller, const KnownContentRequest& request,
                             std::chrono::milliseconds repeat_time);

// One report of an uploaded file. `version` is the version this computer holds as current (0
// for a name it has never seen), `size` the content's size in bytes.
struct UploadReportRequest {
  std::string folder_id;
  std::string content_id;
  std::string file_name;
  std::int64_t version = 0;
  std::int64_t size = 0;
};

// The service's answer. Codes 1 to 6 decide; 6 is a conflict, for which the client's content
// was stored under `conflict_name` and the version the service kept is described by the kept_
// fields. Any other code (0 for a line 0 that is not a number) is asked again.
struct UploadReportReply {
  bool delivered = false;
  int code = 0;
  std::string conflict_name_base64;  // as sent: the caller decides what an undecodable one means
  std::int64_t version = 0;          // 0 when not a number
  std::string act;
  std::string time;
  std::string kept_time;
  std::string kept_content_id;
  std::vector<std::string> lines;  // as received, for the log

  bool Decided() const { return code >= 1 && code <= 6; }
  // The lines joined by line feeds.
  std::string Text() const;
};
UploadReportReply ReportUpload(const Caller& caller, const UploadReportRequest& request);
// Reads a reply's lines (used by ReportUpload; open for the tests of odd replies).
UploadReportReply ReadUploadReportReply(std::vector<std::string> lines);

// A name gone from a folder: renamed or deleted here. `version` is the version this computer
// last had (0 when unknown: not sent), so that a newer one made elsewhere meanwhile is kept.
// Asks until the service accepts; false only when stopped first.
struct NameGoneRequest {
  std::string folder_id;
  std::string file_name;
  std::int64_t version = 0;
};
bool ReportFileRenamed(const Caller& caller, const NameGoneRequest& request,
                       std::chrono::milliseconds repeat_time);
bool ReportFileDeleted(const Caller& caller, const NameGoneRequest& request,
                       std::chrono::milliseconds repeat_time);

}  // namespace vh::web
