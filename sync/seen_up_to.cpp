#include "sync/seen_up_to.h"

#include <ctime>
#include <optional>

#include "base/text_helpers.h"
#include "sync/report_poll.h"

namespace vh::sync {
namespace {

// "yyyy-mm-dd hh:nn:ss": the only form whose text order is time order.
bool IsServiceTime(const std::string& text) { return text.size() == 19 && base::ParseDateText(text); }

// The second before `time`: the service counts the second it is told as seen, and a change of
// that very second still on its way here has not been.
std::string SecondBefore(const std::string& time) {
  std::optional<std::tm> parts = base::ParseDateText(time);
  if (!parts) return {};
  const std::time_t before = timegm(&*parts) - 1;
  gmtime_r(&before, &*parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &*parts);
  return text;
}

// `time` of a change not applied yet: what is seen ends before its second.
void TakeEarlierThan(std::string& earliest, const std::string& time) {
  if (!IsServiceTime(time)) return;
  const std::string before = SecondBefore(time);
  if (IsServiceTime(before) && before < earliest) earliest = before;
}

}  // namespace

std::string SeenUpTo(WorkerContext& ctx) {
  std::string earliest = StoredReportTime(ctx.db);
  if (!IsServiceTime(earliest)) return {};
  TaskEngine& engine = ctx.engine;
  for (const std::string& time :
       engine.ReportFileList.Collect([](const TReportFileInfo& t) { return t.lastmodifiedtime; }))
    TakeEarlierThan(earliest, time);
  for (const std::string& time :
       engine.ReportFolderList.Collect([](const TReportFolderInfo& t) { return t.lastmodifiedtime; }))
    TakeEarlierThan(earliest, time);
  for (const std::string& time :
       engine.DownloadFileList.Collect([](const TDownloadFileInfo& t) { return t.lastmodifiedtime; }))
    TakeEarlierThan(earliest, time);
  TakeEarlierThan(earliest, engine.ChangesBeingApplied.Earliest());
  return earliest;
}

}  // namespace vh::sync
