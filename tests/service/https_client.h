#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

namespace vh::test {

struct HttpsReply {
  long status = 0;      // 0 when no reply came
  std::string error;    // libcurl's message when the transfer failed
  std::string content_type;
  std::string body;

  // The body split at CR LF, LF or CR; a final line end starts no further line.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < body.size(); ++i) {
      const char c = body[i];
      if (c != '\r' && c != '\n') {
        current += c;
        continue;
      }
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      lines.push_back(std::move(current));
      current.clear();
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
  }
};

// One HTTPS request with libcurl, the server's certificate verified against `ca_file`. A POST
// when `post_body` is given (form content type), a GET otherwise. `headers` are raw header lines;
// "Name;" sends a header with an empty value.
inline HttpsReply HttpsRequest(const std::string& url, const std::string& ca_file,
                               const std::string* post_body,
                               const std::vector<std::string>& headers = {}) {
  HttpsReply reply;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    reply.error = "curl_easy_init failed";
    return reply;
  }
  curl_slist* header_list = nullptr;
  for (const auto& h : headers) header_list = curl_slist_append(header_list, h.c_str());
  header_list = curl_slist_append(header_list, "Expect:");
  if (post_body != nullptr)
    header_list = curl_slist_append(header_list, "Content-Type: application/x-www-form-urlencoded");
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list);
  if (post_body != nullptr) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post_body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body->size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION,
                   +[](char* data, std::size_t size, std::size_t count, void* user) {
                     static_cast<std::string*>(user)->append(data, size * count);
                     return size * count;
                   });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    if (type != nullptr) reply.content_type = type;
  } else {
    reply.error = error[0] != '\0' ? error : "transfer failed";
  }
  curl_slist_free_all(header_list);
  curl_easy_cleanup(curl);
  return reply;
}

inline HttpsReply HttpsPost(const std::string& url, const std::string& ca_file,
                            const std::string& body, const std::vector<std::string>& headers = {}) {
  return HttpsRequest(url, ca_file, &body, headers);
}

}  // namespace vh::test
