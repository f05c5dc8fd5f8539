#include "sync/seen_up_to.h"

#include <algorithm>
#include <cctype>
#include <ctime>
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

// The second before `time`: the service counts the second it is told as seen, and a change of
// that very second still on its way here has not been.
std::string SecondBefore(const std::string& time) {
  std::tm parts{};
  if (strptime(time.c_str(), "%Y-%m-%d %H:%M:%S", &parts) == nullptr) return {};
  const std::time_t before = timegm(&parts) - 1;
  gmtime_r(&before, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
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
