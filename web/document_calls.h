#pragma once

#include <chrono>
#include <string>

#include "web/service_call.h"

namespace vh::web {

// The XML documents: one attempt each, signed with the account and computer numbers. The
// caller parses the bytes (a refusal arrives as a text reply and fails to parse).
struct DocumentReply {
  bool delivered = false;
  std::string bytes;
};

// One signed request whose reply is a document: the form as given, signed with the date it is
// sent at (the calls below and the history's listings).
DocumentReply FetchSignedDocument(const Caller& caller, const char* path, const OutgoingForm& form,
                                  std::chrono::milliseconds read_timeout);

// The whole index; `last_download` is the service time the previous download answered with
// (empty for none).
struct IndexRequest {
  std::string last_download;
};
DocumentReply FetchIndex(const Caller& caller, const IndexRequest& request,
                         std::chrono::milliseconds read_timeout);

// The changes made elsewhere since `report_time`, the time the previous report answered with.
struct ChangeReportRequest {
  std::string report_time;
};
DocumentReply FetchChangeReport(const Caller& caller, const ChangeReportRequest& request,
                                std::chrono::milliseconds read_timeout);

}  // namespace vh::web
