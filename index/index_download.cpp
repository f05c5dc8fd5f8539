/*
 * Downloads the account's index. RunIndexDownload holds the index lock, empties cannotrenamelist
 * and works out the last download time once. It then repeats GetNewData, with doubling pauses
 * between failures, until one attempt fetches, parses and stores the index or a stop is requested.
 * GetNewData logs each refused row but still stores the rest. An undelivered or unreadable reply
 * stores nothing.
 */
#include "index/index_download.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/version.h"
#include "index/index_document.h"
#include "index/index_store.h"
#include "platform/stoppable_thread.h"
#include "base/error_log.h"
#include "base/text_helpers.h"
#include "web/document_calls.h"

namespace vh::index {

bool GetNewData(const web::WebContext& ctx, store::Database& db, std::int64_t userid, std::int64_t pcid,
                std::string_view password_digest, const std::string& last_update, std::stop_token stop) {
  const web::Caller caller{ctx, userid, pcid, std::string(password_digest), std::move(stop)};
  const web::DocumentReply reply = web::FetchIndex(caller, {last_update}, kGetNewDataTimeout);
  if (!reply.delivered) return false;
  std::string error;
  const auto index = ParseIndexDocument(reply.bytes, error);
  if (!index) {
    base::WriteErrorLog("GetNewData", "index refused: " + error);
    return false;
  }
  for (const std::string& line : index->refused_rows) base::WriteErrorLog("GetNewData", line);
  return StoreIndex(db, *index, userid, pcid);
}

std::chrono::milliseconds PauseAfter(int failures, RetryPause pause) {
  std::chrono::milliseconds wait = pause.first;
  // Example with the defaults of first 1s and limit 60s: failure 1 waits 1s, failure 2 waits 2s,
  // failure 3 waits 4s. Failure 7 doubles to 64s, and the min below clamps that to 60s. Doubling
  // also stops once the limit is reached, which keeps large failure counts from overflowing.
  for (int i = 1; i < failures && wait < pause.limit; ++i) wait *= 2;
  return std::min(wait, pause.limit);
}

std::string LastUpdateText(store::Database& db) {
  store::ResultTable rows;
  try {
    rows = db.Query("select * from userlastupdate");
  } catch (const std::exception& e) {  // a busy database: asking for everything is always safe
    base::WriteErrorLog("GetNewData", e.what());
    return {};
  }
  if (rows.Count() == 0) return {};
  const std::string stored = rows.AsString("lastupdatetime");
  // Only the first 19 characters are parsed, so anything stored after the seconds is ignored.
  const auto time = base::ParseDateText(std::string_view(stored).substr(0, 19));
  if (!time) return std::string(kZeroDateText);
  char text[80];  // room for any int, which keeps the compiler's truncation check quiet
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time->tm_year + 1900, time->tm_mon + 1,
                time->tm_mday, time->tm_hour, time->tm_min, time->tm_sec);
  return text;
}

std::string DownloadHint(std::string_view user_name) {
  return std::string("Vanehold ") + platform::kProgramVersion + "\nUser:" + std::string(user_name) + "\n" +
         "Status:Download remote file's indexes...";
}

bool RunIndexDownload(const web::WebContext& ctx, store::Database& db, const IndexAccount& account,
                      std::mutex& index_lock, const std::function<void(const std::string&)>& hint,
                      std::stop_token stop, RetryPause pause) {
  std::lock_guard lock(index_lock);
  // Emptied under the lock, once per run rather than once per retry.
  db.Execute("delete from cannotrenamelist");
  // Read once before the loop, so every retry asks for the same span of changes.
  const std::string last_update = LastUpdateText(db);
  // An unreachable or confused service is asked again after a growing pause, not at once.
  for (int failures = 1; !stop.stop_requested(); ++failures) {
    if (hint) hint(DownloadHint(account.user_name));
    if (GetNewData(ctx, db, account.userid, account.pcid, account.password_digest, last_update, stop)) return true;
    // When SleepFor returns false, the loop ends without another attempt and the run returns
    // false.
    if (!platform::SleepFor(stop, PauseAfter(failures, pause))) break;
  }
  return false;
}

}  // namespace vh::index
