/*
 * Polls the service for a change report since the stored report time and turns its XML into folder
 * and file tasks, queuing those the local index does not hold yet. RunReportPoll reads the time
 * once, then retries GetReportData after each pause until one succeeds or a stop is requested.
 * GetReportData fetches the reply, parses it through ParseReportDocument, appends the tasks to the
 * engine's report lists and only then stores the report times it gave. A reply missing a required
 * table or column is refused whole.
 */
#include "sync/report_poll.h"

#include <pugixml.hpp>

#include <exception>

#include "index/index_document.h"
#include "index/reply_values.h"
#include "platform/stoppable_thread.h"
#include "base/error_log.h"
#include "sync/change_queueing.h"
#include "sync/report_repeats.h"
#include "web/document_calls.h"

namespace vh::sync {
namespace {

constexpr std::string_view kTag = "GetReportData";

// Only element rows are read, so text or comment children are skipped; one row without the column
// fails the whole reading, and the times already appended are then dropped with the document.
bool ReadReportTimes(pugi::xml_node root, std::vector<std::string>& times, std::string& error) {
  const pugi::xml_node table = index::FindTable(root, "reporttime");
  if (!table) {
    error = "no table \"reporttime\"";
    return false;
  }
  for (pugi::xml_node row : table.children()) {
    if (row.type() != pugi::node_element) continue;
    const pugi::xml_node column = row.child("reporttime");
    if (!column) {
      error = "table \"reporttime\": a row without column \"reporttime\"";
      return false;
    }
    times.emplace_back(index::TrimLayout(column.text().get()));
  }
  return true;
}

// Every folder task of one document carries the same `now`, taken once while parsing.
TReportFolderInfo FolderTask(const index::FolderRow& row, double now) {
  return {row.folderid, row.prefolderid, row.foldername, row.act, row.lastmodifiedtime, row.pcid, now, 0};
}

TReportFileInfo FileTask(const index::FileRow& row) {
  return {row.s3fileid, row.folderid, row.filename, row.version, row.act, row.size, row.lastmodifiedtime,
          row.pcid, 0, 0};
}

std::optional<ReportDocument> ParseXml(std::string_view bytes, std::string& error) {
  pugi::xml_document xml;
  const pugi::xml_parse_result parsed = xml.load_buffer(bytes.data(), bytes.size());
  if (!parsed || !xml.document_element()) {
    error = std::string("not well-formed XML: ") + parsed.description();
    return std::nullopt;
  }
  ReportDocument report;
  if (!ReadReportTimes(xml.document_element(), report.report_times, error)) return std::nullopt;
  index::IndexDocument tables;
  if (!index::ReadFolderAndFileTables(xml.document_element(), tables, error)) return std::nullopt;
  for (const std::string& line : tables.refused_rows) base::WriteErrorLog(kTag, line);
  const double now = TaskTimeNow();
  for (const index::FolderRow& row : tables.folders) {
    // The index reader lets a root's empty name through; a report names sub-folders only.
    if (row.foldername.empty()) {
      base::WriteErrorLog(kTag, "a folderlist row without a name refused");
      continue;
    }
    report.folders.push_back(FolderTask(row, now));
  }
  for (const index::FileRow& row : tables.files) report.files.push_back(FileTask(row));
  return report;
}

}  // namespace

std::optional<ReportDocument> ParseReportDocument(std::string_view bytes, std::string& error) {
  // Cleared first, so any error text after a nullopt belongs to this call.
  error.clear();
  try {
    return ParseXml(bytes, error);
  } catch (const std::exception& e) {  // pugixml and the streams throw only when out of memory
    error = std::string("cannot read the reply: ") + e.what();
    return std::nullopt;
  }
}

std::string StoredReportTime(store::Database& db) {
  try {
    store::ResultTable rows = db.Query("select reporttime from userlastupdate");
    return rows.Count() == 0 ? std::string() : rows.AsString("reporttime");
  } catch (const store::DatabaseError& e) {  // asking with no time brings nothing, harmlessly
    base::WriteErrorLog(kTag, e.what());
    return {};
  }
}

bool GetReportData(WorkerContext& ctx, const std::string& report_time, std::stop_token stop) {
  web::Caller caller = ctx.ServiceCaller();
  caller.stop = std::move(stop);
  const web::DocumentReply reply = web::FetchChangeReport(caller, {report_time}, kReportTimeout);
  // An undelivered reply returns false with nothing logged here, so RunReportPoll pauses and asks
  // again.
  if (!reply.delivered) return false;
  std::string error;
  auto report = ParseReportDocument(reply.bytes, error);
  if (!report) {
    base::WriteErrorLog(kTag, "report refused: " + error);
    return false;
  }
  for (TReportFolderInfo& task : report->folders)
    if (!IndexHoldsFolderChange(ctx.db, task)) ctx.engine.ReportFolderList.Append(std::move(task));
  for (TReportFileInfo& task : report->files)
    if (!IndexHoldsFileChange(ctx.db, task)) ctx.engine.ReportFileList.Append(std::move(task));
  // The times are written in order, so the row ends holding the last one; with no times the stored
  // time stays as it was.
  for (const std::string& time : report->report_times)
    ctx.db.Execute("update userlastupdate set reporttime = ?", {time});
  return true;
}

bool RunReportPoll(WorkerContext& ctx, std::chrono::milliseconds pause, std::stop_token stop) {
  const std::string report_time = StoredReportTime(ctx.db);
  while (!stop.stop_requested()) {
    // Each retry asks with the same report_time, read once before the loop; true comes back on the
    // first report both delivered and parsed.
    if (GetReportData(ctx, report_time, stop)) return true;
    if (!platform::SleepFor(stop, pause)) break;
  }
  return false;
}

}  // namespace vh::sync
