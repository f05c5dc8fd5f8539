#include "sync/seen_up_to.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "sync/report_poll.h"

namespace vh::sync {
namespace {

// "yyyy-mm-dd hh:nn:ss": the only form whose text order is time order.
bool IsServiceTime(std::string_view text) {
  constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kPattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) return false;
  }
  return true;
}

void TakeEarlier(std::string& earliest, const std::string& time) {
  if (IsServiceTime(time) && time < earliest) earliest = time;
}

}  // namespace

std::string SeenUpTo(WorkerContext& ctx) {
  std::string earliest = StoredReportTime(ctx.db);
  if (!IsServiceTime(earliest)) return {};
  TaskEngine& engine = ctx.engine;
  for (const std::string& time :
       engine.ReportFileList.Collect([](const TReportFileInfo& t) { return t.lastmodifiedtime; }))
    TakeEarlier(earliest, time);
  for (const std::string& time :
       engine.ReportFolderList.Collect([](const TReportFolderInfo& t) { return t.lastmodifiedtime; }))
    TakeEarlier(earliest, time);
  for (const std::string& time :
       engine.DownloadFileList.Collect([](const TDownloadFileInfo& t) { return t.lastmodifiedtime; }))
    TakeEarlier(earliest, time);
  TakeEarlier(earliest, engine.ChangesBeingApplied.Earliest());
  return earliest;
}

}  // namespace vh::sync
