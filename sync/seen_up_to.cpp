#include "sync/seen_up_to.h"

#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <vector>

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

// The folders a deletion takes (the folder and all below it, from the index) and those the index
// does not know yet, which may lie among them.
class FolderScope {
 public:
  FolderScope(store::Database& db, const std::string& folder_id) {
    store::ResultTable rows = db.Query("select folderid, ifnull(prefolderid,'') as prefolderid from folderlist");
    std::multimap<std::string, std::string> children;
    for (; !rows.Eof(); rows.Next()) {
      known_.insert(rows.AsString("folderid"));
      children.emplace(rows.AsString("prefolderid"), rows.AsString("folderid"));
    }
    // Each folder once, so a damaged index cannot loop.
    std::vector<std::string> pending{folder_id};
    while (!pending.empty()) {
      std::string id = std::move(pending.back());
      pending.pop_back();
      if (!subtree_.insert(id).second) continue;
      for (auto [it, end] = children.equal_range(id); it != end; ++it) pending.push_back(it->second);
    }
  }
  bool Touches(const std::string& folder_id) const {
    return subtree_.count(folder_id) > 0 || known_.count(folder_id) == 0;
  }

 private:
  std::set<std::string> known_, subtree_;
};

}  // namespace

std::string SeenUpTo(WorkerContext& ctx, const std::string& folder_id) {
  std::string earliest = StoredReportTime(ctx.db);
  if (!IsServiceTime(earliest)) return {};
  const FolderScope scope(ctx.db, folder_id);
  TaskEngine& engine = ctx.engine;
  for (const std::string& time : engine.ReportFileList.Collect([&](const TReportFileInfo& t) {
         return scope.Touches(t.folderid) ? t.lastmodifiedtime : std::string();
       }))
    TakeEarlierThan(earliest, time);
  for (const std::string& time : engine.ReportFolderList.Collect([&](const TReportFolderInfo& t) {
         return scope.Touches(t.folderid) || scope.Touches(t.prefolderid) ? t.lastmodifiedtime : std::string();
       }))
    TakeEarlierThan(earliest, time);
  for (const std::string& time : engine.DownloadFileList.Collect([&](const TDownloadFileInfo& t) {
         return scope.Touches(t.folderid) ? t.lastmodifiedtime : std::string();
       }))
    TakeEarlierThan(earliest, time);
  TakeEarlierThan(earliest, engine.ChangesBeingApplied.Earliest(
                                [&](const std::string& id) { return scope.Touches(id); }));
  return earliest;
}

}  // namespace vh::sync
