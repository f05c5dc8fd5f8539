#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

#include "store/database.h"
#include "web/web_context.h"

namespace vh::index {

inline constexpr std::chrono::milliseconds kGetNewDataTimeout{60000};
// What an unreadable stored download time is sent as: the zero of the date arithmetic the
// service's clients have always used. The service answers it with the whole index.
inline constexpr std::string_view kZeroDateText = "1899-12-30 00:00:00";

// Who downloads: the signed-in account and this computer.
struct IndexAccount {
  std::int64_t userid = 0;
  std::int64_t pcid = 0;
  std::string user_name;        // shown in the tray hint
  std::string password_digest;  // signs the request; never logged
};

// Pause after a failed attempt: `first`, doubled after each further failure up to `limit`.
struct RetryPause {
  std::chrono::milliseconds first{1000};
  std::chrono::milliseconds limit{60000};
};

// The pause after the given number of failed attempts in a row (1 for the first failure).
std::chrono::milliseconds PauseAfter(int failures, RetryPause pause);

// One attempt: asks the service for the index changed since `last_update` ("yyyy-mm-dd
// hh:nn:ss", empty for the first download of this database), reads it and stores it. True only
// when the whole index was committed; a failed request or an unreadable reply stores nothing.
bool GetNewData(const web::WebContext& ctx, store::Database& db, std::int64_t userid, std::int64_t pcid,
                std::string_view password_digest, const std::string& last_update, std::stop_token stop);

// The time of the previous download as it is sent back: empty when there was none, else the
// stored time's first 19 characters read and written again as "yyyy-mm-dd hh:nn:ss"
// (kZeroDateText when they are not such a time).
std::string LastUpdateText(store::Database& db);

// The tray hint shown while the index downloads.
std::string DownloadHint(std::string_view user_name);

// The download thread's body. Holds `index_lock` for the whole run so that two downloads never
// overlap, empties cannotrenamelist, then repeats attempts, showing `hint` before each and
// pausing between failures, until one stores the index (true) or `stop` is requested (false).
// The lock is released on every way out.
bool RunIndexDownload(const web::WebContext& ctx, store::Database& db, const IndexAccount& account,
                      std::mutex& index_lock, const std::function<void(const std::string&)>& hint,
                      std::stop_token stop, RetryPause pause = {});

}  // namespace vh::index
