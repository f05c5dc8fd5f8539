#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>

#include "web/http_client.h"

namespace vh::web {

// What the callbacks of one transfer share with the loop that drives it.
struct Transfer {
  const HttpRequest* request = nullptr;
  HttpResponse* response = nullptr;
  CURL* easy = nullptr;
  std::int64_t body_length = 0;  // of the request body, from memory or from the descriptor
  std::int64_t upload_offset = 0;
  // When a byte last moved either way: the read time-out counts from here.
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  curl_off_t last_down = 0;
  curl_off_t last_up = 0;
  bool sink_refused = false;
  bool body_file_short = false;
  bool stopped = false;
};

// Points libcurl's body, header, upload and progress callbacks at `t`.
void InstallTransferCallbacks(CURL* easy, Transfer& t);

}  // namespace vh::web
