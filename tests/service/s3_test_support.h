#pragma once

#include <curl/curl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "objectstore/s3_signature.h"
#include "tests/service/account_requests.h"
#include "tests/support/service_fixture.h"
#include "tests/support/temp_dir.h"
#include "web/signature.h"

namespace vh::test {

// An account's object-store identity, as registration hands it out.
struct S3Account {
  std::int64_t id = 0;
  std::string access_key;
  std::string secret_key;
  std::string SharedKey(const std::string& name) const { return std::to_string(id) + "_" + name; }
};

// Registers `username` through the web interface and returns its storage keys.
inline S3Account RegisterS3Account(const ServiceProcess& service, const std::string& username) {
  RegistrationForm form;
  form.username = username;
  const auto lines = Register(service, form).Lines();
  if (lines.size() < 5 || lines[0] != "1") throw std::runtime_error("registration failed");
  return {std::stoll(lines[1]), lines[3], lines[4]};
}

// One signed request to the object store, described as a client would send it.
struct S3Request {
  std::string method = "GET";
  std::string path = "/";     // raw, already percent-encoded where needed
  std::string query;          // without "?"
  std::string body;           // sent when `upload_file` is empty and the method is PUT
  std::string upload_file;    // streamed from this file instead
  std::string download_file;  // the reply body goes here instead of S3Reply::body
  std::string content_type;
  std::string content_md5;
  std::vector<std::pair<std::string, std::string>> amz_headers;  // signed x-amz-* headers
  std::vector<std::string> plain_headers;  // sent unsigned, e.g. "Range: bytes=0-3"
  std::time_t when = std::time(nullptr);   // the request's date
  bool path_as_is = false;                 // send "/../" unchanged
  // Bytes after which the upload is cut off (the connection dropped); negative: never.
  long long abort_after = -1;
};

// A PUT of `body` as binary content.
inline S3Request Put(const std::string& path, const std::string& body) {
  S3Request r;
  r.method = "PUT";
  r.path = path;
  r.body = body;
  r.content_type = "binary/octet-stream";
  return r;
}
// A request without a body.
inline S3Request Call(const std::string& method, const std::string& path,
                      const std::string& query = "") {
  S3Request r;
  r.method = method;
  r.path = path;
  r.query = query;
  return r;
}

struct S3Reply {
  long status = 0;  // 0: no reply
  std::string error;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case

  std::string Header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
  // The text of every <element> in the body, in order.
  std::vector<std::string> All(const std::string& element) const {
    std::vector<std::string> found;
    const std::string open = "<" + element + ">", close = "</" + element + ">";
    for (auto at = body.find(open); at != std::string::npos; at = body.find(open, at)) {
      at += open.size();
      found.push_back(body.substr(at, body.find(close, at) - at));
    }
    return found;
  }
};

namespace s3_detail {

struct Upload {
  FILE* file = nullptr;
  const std::string* text = nullptr;
  std::size_t offset = 0;
  long long abort_after = -1;
};

inline std::size_t ReadBody(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  std::size_t room = size * count;
  if (upload->abort_after >= 0) {
    if (static_cast<long long>(upload->offset) >= upload->abort_after) return CURL_READFUNC_ABORT;
    room =
        std::min<std::size_t>(room, static_cast<std::size_t>(upload->abort_after) - upload->offset);
  }
  std::size_t got = 0;
  if (upload->file != nullptr) {
    got = std::fread(buffer, 1, room, upload->file);
  } else {
    got = std::min(room, upload->text->size() - upload->offset);
    upload->text->copy(buffer, got, upload->offset);
  }
  upload->offset += got;
  return got;
}

inline std::size_t KeepHeader(char* data, std::size_t size, std::size_t count, void* user) {
  std::string line(data, size * count);
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of("\r\n ") + 1);
    (*static_cast<std::map<std::string, std::string>*>(user))[name] = value;
  }
  return size * count;
}

}  // namespace s3_detail

// Sends `request` signed (signature version 2) with `account`'s keys, the date in the client's
// own form (local time, numeric zone).
inline S3Reply SendS3(const ServiceProcess& service, const S3Account& account,
                      const S3Request& request) {
  const std::string date = web::DateText(request.when);
  const std::string string_to_sign =
      objectstore::S3StringToSign(request.method, request.content_md5, request.content_type, date,
                              objectstore::CanonicalAmzHeaders(request.amz_headers),
                              objectstore::CanonicalResource(request.path, request.query));
  std::vector<std::string> headers = {
      "Date: " + date,
      "Authorization: " +
          objectstore::S3Authorization(account.access_key,
                                   objectstore::S3Signature(account.secret_key, string_to_sign)),
      "Content-Type: " + request.content_type};  // "Content-Type:" alone: none is sent
  if (!request.content_md5.empty()) headers.push_back("Content-MD5: " + request.content_md5);
  for (const auto& [name, value] : request.amz_headers) headers.push_back(name + ": " + value);
  headers.insert(headers.end(), request.plain_headers.begin(), request.plain_headers.end());

  S3Reply reply;
  CURL* curl = curl_easy_init();
  curl_slist* header_list = nullptr;
  for (const auto& h : headers) header_list = curl_slist_append(header_list, h.c_str());
  char error[CURL_ERROR_SIZE] = {};
  const std::string url =
      service.S3Url() + request.path + (request.query.empty() ? "" : "?" + request.query);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, service.CertPath().c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.path_as_is) curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);

  s3_detail::Upload upload{nullptr, &request.body, 0, request.abort_after};
  if (request.method == "PUT") {
    curl_off_t size = static_cast<curl_off_t>(request.body.size());
    if (!request.upload_file.empty()) {
      upload.file = std::fopen(request.upload_file.c_str(), "rb");
      std::fseek(upload.file, 0, SEEK_END);
      size = std::ftell(upload.file);
      std::fseek(upload.file, 0, SEEK_SET);
    }
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &s3_detail::ReadBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, size);
  }
  FILE* download =
      request.download_file.empty() ? nullptr : std::fopen(request.download_file.c_str(), "wb");
  if (download != nullptr) {
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, download);
  } else {
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION,
        +[](char* data, std::size_t size, std::size_t count, void* user) {
          static_cast<std::string*>(user)->append(data, size * count);
          return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  }
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &s3_detail::KeepHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list);
  if (curl_easy_perform(curl) == CURLE_OK)
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  else
    reply.error = error[0] != '\0' ? error : "transfer failed";
  if (upload.file != nullptr) std::fclose(upload.file);
  if (download != nullptr) std::fclose(download);
  curl_slist_free_all(header_list);
  curl_easy_cleanup(curl);
  return reply;
}

// The storage keys of account `userid`, as the service keeps them.
inline S3Account S3AccountOf(const ServiceProcess& service, const std::string& userid) {
  auto db = OpenStateOf(service);
  auto rows = db->Query("SELECT public_key, private_key FROM accounts WHERE account_id = ?",
                        {std::stoll(userid)});
  return {std::stoll(userid), rows.AsString("public_key"), rows.AsString("private_key")};
}

// The object of a content in the shared bucket, as the client stores it: its bytes are
// `body`; returns the status.
inline long PutContentObject(const ServiceProcess& service, const S3Account& owner,
                             const std::string& content, const std::string& body) {
  return SendS3(service, owner, Put("/vadire/" + owner.SharedKey(content), body)).status;
}
// 200 when the content's object is stored, 404 when not.
inline long HeadContentObject(const ServiceProcess& service, const S3Account& owner,
                              const std::string& content) {
  return SendS3(service, owner, Call("HEAD", "/vadire/" + owner.SharedKey(content))).status;
}

// Waits until the file holds `text`, woken by its changes (inotify), at most `limit`.
inline bool WaitForFileText(const std::string& path, const std::string& text,
                            std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const int watch = inotify_init1(IN_CLOEXEC);
  inotify_add_watch(watch, path.c_str(), IN_MODIFY);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool found = false;
  while (!(found = TempDir::ReadFile(path).find(text) != std::string::npos)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{watch, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char events[4096];
    if (read(watch, events, sizeof events) < 0) break;
  }
  close(watch);
  return found;
}

}  // namespace vh::test
