/*
 * Checks that the service refuses oversized request bodies on both its listeners, the web
 * interface and the object store, without keeping the body in memory, and that it keeps answering
 * afterwards. SendHugeBody streams 200 MiB generated on the fly through libcurl. PeakResidentBytes
 * reads the service process's peak resident size from /proc before and after. The parameterised
 * HugeBody test repeats this for each method, path and framing in the table at the end.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/service/https_client.h"
#include "tests/support/service_fixture.h"

namespace vh::test {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;
// 200 MiB is twice kAllowedGrowth, so a service that buffered the whole body would exceed the
// limit checked below.
constexpr std::uint64_t kHugeBody = 200 * kMiB;
// Far above what the service needs; far below the body it is sent.
constexpr std::uint64_t kAllowedGrowth = 100 * kMiB;

// The peak resident memory of a process, in bytes (VmHWM: a body held only for a moment counts).
std::uint64_t PeakResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  // If there is no such line or the status file cannot be read, the result is 0, which the test's
  // ASSERT_GT rejects.
  return 0;
}

// Sends `size` bytes of body, made as they go (never held here), without waiting for
// "100 Continue" and on after a refusal, as an attacker would; chunked when `chunked`. The
// reply's status, 0 when none came.
long SendHugeBody(const std::string& url, const std::string& ca_file, const std::string& method,
                  std::uint64_t size, bool chunked) {
  CURL* curl = curl_easy_init();
  std::uint64_t left = size;
  // An empty "Expect:" header stops libcurl from adding "Expect: 100-continue", so the body
  // follows the headers at once.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  if (chunked) headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  // UPLOAD makes libcurl take the body from the read callback; CUSTOMREQUEST then replaces the
  // verb it would send with the case's method.
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_KEEP_SENDING_ON_ERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // A chunked transfer gives no length, so the service cannot judge the body from a Content-Length
  // header.
  if (!chunked) curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION,
                   +[](char* buffer, std::size_t size, std::size_t count, void* user) {
                     auto& remaining = *static_cast<std::uint64_t*>(user);
                     // Each call fills at most the buffer or what is left, whichever is smaller:
                     // with a 65536-byte buffer and 10 bytes left, n is 10. Once left reaches 0
                     // the callback returns 0, which ends the body.
                     const std::size_t n = std::min<std::uint64_t>(size * count, remaining);
                     std::memset(buffer, 'a', n);
                     remaining -= n;
                     return n;
                   });
  curl_easy_setopt(curl, CURLOPT_READDATA, &left);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION,
                   +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
  long status = 0;
  // The status stays 0 when the transfer fails, for example when the connection is closed before a
  // reply arrives.
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return status;
}

struct HugeBodyCase {
  const char* name;
  bool s3;  // sent to the object store's listener, else to the web interface's
  const char* method;
  const char* path;
  bool chunked;
};

class HugeBody : public testing::TestWithParam<HugeBodyCase> {};

TEST_P(HugeBody, IsRefusedWithoutBeingHeldAndTheServiceGoesOn) {
  const HugeBodyCase& c = GetParam();
  ServiceProcess service;
  const std::uint64_t before = PeakResidentBytes(service.Pid());
  ASSERT_GT(before, 0u);

  const std::string base = c.s3 ? service.S3Url() : service.Url();
  const long status = SendHugeBody(base + c.path, service.CertPath(), c.method, kHugeBody, c.chunked);
  EXPECT_NE(status, 200);
  // Peak memory, not current memory, is compared, so even a body held briefly and then freed would
  // push it past the allowance.
  EXPECT_LT(PeakResidentBytes(service.Pid()), before + kAllowedGrowth);

  const HttpsReply probe = HttpsRequest(service.Url() + "/interface/win/testconnect_d.php",
                                        service.CertPath(), nullptr);
  EXPECT_EQ(probe.body, "1") << probe.error;
  // Unsigned, so refused; what matters is that an answer comes.
  EXPECT_EQ(HttpsRequest(service.S3Url() + "/", service.CertPath(), nullptr).status, 403);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, HugeBody,
    testing::Values(
        HugeBodyCase{"WebUnknownPath", false, "POST", "/interface/win/nothing_d.php", false},
        HugeBodyCase{"WebUnknownPathChunked", false, "POST", "/nothing", true},
        HugeBodyCase{"WebPutToAKnownPath", false, "PUT", "/interface/win/testconnect_d.php", false},
        HugeBodyCase{"WebPatchChunked", false, "PATCH", "/interface/win/reguser_d.php", true},
        HugeBodyCase{"WebFormEndpoint", false, "POST", "/interface/win/reguser_d.php", false},
        HugeBodyCase{"WebFormEndpointChunked", false, "POST", "/interface/win/reguser_d.php", true},
        HugeBodyCase{"S3Patch", true, "PATCH", "/vadire/1_x", false},
        HugeBodyCase{"S3PatchChunked", true, "PATCH", "/vadire/1_x", true},
        HugeBodyCase{"S3UnsignedPost", true, "POST", "/vadire/1_x", false},
        HugeBodyCase{"S3UnsignedPut", true, "PUT", "/vadire/1_x", true},
        HugeBodyCase{"WebGetWithABody", false, "GET", "/interface/win/testconnect_d.php", false},
        HugeBodyCase{"S3GetWithABody", true, "GET", "/vadire/1_x", false}),
    [](const testing::TestParamInfo<HugeBodyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vh::test
