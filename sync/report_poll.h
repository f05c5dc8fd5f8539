#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"
#include "sync/task_records.h"
#include "sync/worker_context.h"

namespace vh::sync {

inline constexpr std::chrono::milliseconds kReportTimeout{60000};
// The default pause between one handled poll and the next, and after a failed attempt.
inline constexpr std::chrono::milliseconds kReportPollPause{1000};

// A change report as the service sends it, rows in document order.
struct ReportDocument {
  std::vector<TReportFolderInfo> folders;  // "folderlist"
  std::vector<TReportFileInfo> files;      // "s3synchronize"
  std::vector<std::string> report_times;   // "reporttime"
};

// Reads a whole report before anything is queued: nothing (with `error`) when it is not
// well-formed, lacks one of its three tables, or a row lacks a column or has a malformed number.
// Rows whose names cannot be entries of a folder here ("/", NUL, ".", "..", empty) are left out
// and logged, the rest kept.
std::optional<ReportDocument> ParseReportDocument(std::string_view bytes, std::string& error);

// The report time the next poll sends: `reporttime` of the first row of userlastupdate, empty
// when there is none.
std::string StoredReportTime(store::Database& db);

// One attempt: asks the service for the changes since `report_time`, queues a TReportFolderInfo
// per folder row and then a TReportFileInfo per file row on the engine's report lists, and
// records the new report time. False (nothing queued, report time unchanged) when the request
// failed or the reply could not be read.
bool GetReportData(WorkerContext& ctx, const std::string& report_time, std::stop_token stop);

// The poll thread's body: reads the stored report time, then repeats GetReportData until it
// handles a reply (true), pausing `pause` after each failed attempt; false when stopped first.
bool RunReportPoll(WorkerContext& ctx, std::chrono::milliseconds pause, std::stop_token stop);

}  // namespace vh::sync
