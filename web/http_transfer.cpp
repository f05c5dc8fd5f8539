/*
 * Supplies the libcurl callbacks for one transfer, all sharing the Transfer passed to
 * InstallTransferCallbacks. They fill the response's headers and body and feed the upload from
 * memory or a file. They also stamp last_activity whenever bytes move, so the transfer loop's idle
 * time-out stays current. Before aborting, a callback sets sink_refused or body_file_short so the
 * caller can name the cause.
 */
#include "web/http_transfer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace vh::web {
namespace {

using Clock = std::chrono::steady_clock;

bool IsSuccessStatus(long status) { return status >= 200 && status < 300; }

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  t->last_activity = Clock::now();
  long status = 0;
  curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
  // The status is read for each chunk, so only a 2xx body goes to the sink; an error page lands in
  // response->body. Returning 0 instead of the chunk's size makes libcurl abort.
  if (t->request->body_sink && IsSuccessStatus(status)) {
    if (!t->request->body_sink(std::string_view(data, bytes))) {
      t->sink_refused = true;
      return 0;
    }
  } else {
    t->response->body.append(data, bytes);
  }
  return bytes;
}

// Keeps the headers of the latest reply only: each status line starts a new block.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  t->last_activity = Clock::now();
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // A status line starts each reply, redirects included, so clearing here leaves only the final
  // reply's headers. The blank line that ends a block has no colon and is skipped.
  if (line.starts_with("HTTP/")) {
    t->response->headers.clear();
    return bytes;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  t->response->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return bytes;
}

size_t OnUploadRead(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const HttpRequest& r = *t->request;
  const std::int64_t left = t->body_length - t->upload_offset;
  if (left <= 0) return 0;
  // For example, with body_length 10 and a 6-byte file, the first pread returns 6. The next asks
  // for 4 at offset 6 and gets 0, so the transfer aborts.
  const size_t want = static_cast<size_t>(std::min<std::int64_t>(left, size * count));
  if (r.body_fd < 0) {
    std::memcpy(buffer, r.body.data() + t->upload_offset, want);
    t->upload_offset += static_cast<std::int64_t>(want);
    return want;
  }
  ssize_t got;
  do {
    // pread reads at upload_offset, which leaves the descriptor's own position unchanged.
    got = pread(r.body_fd, buffer, want, t->upload_offset);
  } while (got < 0 && errno == EINTR);
  // A file that ends early would make the request carry fewer bytes than it announced.
  if (got <= 0) {
    t->body_file_short = true;
    return CURL_READFUNC_ABORT;
  }
  t->upload_offset += got;
  return static_cast<size_t>(got);
}

// Lets libcurl send the body again after a redirect that keeps the method.
int OnUploadSeek(void* user, curl_off_t offset, int origin) {
  auto* t = static_cast<Transfer*>(user);
  if (origin != SEEK_SET || offset < 0 || offset > t->body_length) return CURL_SEEKFUNC_FAIL;
  t->upload_offset = offset;
  return CURL_SEEKFUNC_OK;
}

int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* t = static_cast<Transfer*>(user);
  // libcurl reports running totals and calls this even when nothing moves, so only a changed count
  // counts as activity.
  if (down != t->last_down || up != t->last_up) {
    t->last_down = down;
    t->last_up = up;
    t->last_activity = Clock::now();
  }
  return 0;
}

}  // namespace

void InstallTransferCallbacks(CURL* easy, Transfer& t) {
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  // The read callback serves in-memory bodies too, so both kinds travel the same way.
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, OnUploadRead);
  curl_easy_setopt(easy, CURLOPT_READDATA, &t);
  curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, OnUploadSeek);
  curl_easy_setopt(easy, CURLOPT_SEEKDATA, &t);
  // Without this setting, libcurl never calls OnProgress. Every data pointer is &t, so t must
  // outlive the transfer.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
}

}  // namespace vh::web
