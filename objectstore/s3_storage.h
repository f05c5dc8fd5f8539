#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "web/http_client.h"

namespace vh::objectstore {

// Everything the client needs besides its keys: where the object store is, how to reach it,
// and the hooks a download calls into the controller with.
struct S3Environment {
  // Scheme, host and port of the object store, e.g. "https://127.0.0.1:47081"; path-style
  // requests go below it. The scheme is kept as configured.
  std::string endpoint;
  std::string ca_file;      // extra trusted certificate (PEM); empty for the system's set only
  std::string config_path;  // VHConfig.ini, read for the proxy before every request
  std::function<std::string()> machine_key;  // decrypts the stored proxy settings

  // Before a fetched object is written: is the service reachable? (The controller passes
  // web::TestConnect.) Unset counts as reachable.
  std::function<bool(std::stop_token)> service_reachable;
  // The once-per-run low-disk flag: while true, the next low-disk wait clears it and warns.
  // Null: never warn.
  std::atomic<bool>* low_disk_warning_due = nullptr;
  std::function<void(const std::string& caption, const std::string& text)> warn;
  // Called when the folder of a download's target cannot be created.
  std::function<void()> folder_not_created;
  // Bytes free on the file system holding a path; -1 when unknown. Unset: GetFreeDiskSpace.
  std::function<std::int64_t(const std::string& path)> free_space;

  // Shut-down: ends transfers and waits at once.
  std::stop_token stop;

  // A transfer in which no byte moves for this long fails.
  std::chrono::milliseconds read_timeout{60000};
  std::chrono::milliseconds reachable_pause{1000};
  std::chrono::milliseconds free_space_pause{10000};

  // The Date header and signed date; unset: web::DateTextNow.
  std::function<std::string()> date_now;
};

inline constexpr const char* kLowDiskCaption = "Vanehold - Low Disk Space";

// The client's whole S3 access: path-style REST requests signed with signature version 2. One
// instance is shared by every worker; each call keeps its request state to itself.
//
// Operations return the HTTP status of the reply, 0 when no reply arrived (or a shut-down, a
// proxy that cannot be used, or an unreadable upload source kept the request from going out).
// Whether a download may make the folder it writes to.
enum class FolderCreation { kMake, kMustExist };

// Where a download's folder is reached from.
struct TargetFolder {
  FolderCreation creation = FolderCreation::kMake;
  // The backup folder the target lies in: the folders below it are reached (and made) one at a
  // time from its descriptor without following a symbolic link. Empty: the folder is taken as
  // named.
  std::string root;
};

class TS3Storage {
 public:
  TS3Storage(std::string public_key, std::string private_key, S3Environment environment);

  // PUT /bucket/object with the whole source from offset 0, whatever its position, streamed.
  // Content type "binary/octet-stream" when is_binary, else "text/html".
  long PutS3Object(const std::string& bucket, const std::string& object, int source_fd,
                   bool is_binary) const;
  long PutS3Object(const std::string& bucket, const std::string& object,
                   const std::string& source_path, bool is_binary) const;

  // GET /bucket/object. A 200 body goes to a temporary file beside out_file (the folder is made,
  // with its parents, as the body starts to arrive; when that fails, or a link stands on the
  // way, folder_not_created is called and 200 returned; with FolderCreation::kMustExist a
  // missing folder is not made and the call returns 0). Once the service is reachable and the
  // disk has room for it, the object is decrypted with the file key of `user_name` into a
  // second temporary file that then replaces out_file; all three are named through the folder's
  // descriptor. out_file changes only to a complete, decrypted object. 200 also when the body
  // failed to decrypt (nothing is written then); 0 when no complete reply arrived or a shut-down
  // came before the object was placed. The low-disk warning names `shown_as` (the user's file
  // when out_file is a temporary name), else out_file.
  long GetS3Object(const std::string& bucket, const std::string& object,
                   const std::string& user_name, const std::string& out_file,
                   const std::string& shown_as = {}, const TargetFolder& target = {}) const;

  long DeleteS3Object(const std::string& bucket, const std::string& object) const;
  bool DeleteBucket(const std::string& bucket) const;  // true on 204
  long CreateBucket(const std::string& bucket) const;
  // PUT of one zero byte as "text/html".
  long CreateS3Key(const std::string& bucket, const std::string& object) const;
  // Server-side copy of /bucket/copy_source to /bucket/object.
  long CopyS3Object(const std::string& bucket, const std::string& copy_source,
                    const std::string& object) const;
  // Server-side copy of /bucket/object to /recycle_bucket/object.
  long CopyToRecycleBinS3Object(const std::string& bucket, const std::string& recycle_bucket,
                                const std::string& object) const;

  // True on 200, with the reply body (an XML listing) in `dest`.
  bool ListBuckets(std::string& dest) const;
  bool ListBucketItems(const std::string& bucket, const std::string& prefix,
                       std::string& dest) const;

  // public key + "-" + the name without surrounding blanks.
  std::string GetUniqueBucketName(std::string_view bucket) const;
  // The name with every "public key-" removed, case ignored.
  std::string StripKeyFromBucketName(std::string_view bucket) const;

  // The text without surrounding blanks, in Windows-1252, with control bytes, bytes above 0x7E
  // and the reserved punctuation written as "%XX"; DecodeString reads every "%XX" back (no
  // trimming) and returns UTF-8.
  static std::string EncodeString(std::string_view text);
  static std::string DecodeString(std::string_view text);

  // The configured scheme is kept whatever is set; true while it is https.
  bool GetUseSSL() const;
  void SetUseSSL(bool value);

  const std::string& PublicKey() const { return public_key_; }

 private:
  struct Call {
    std::string method{};
    std::string path{};   // percent-encoded, as sent and signed
    std::string query{};  // after "?", already encoded; not signed
    std::string content_type{};
    std::string copy_source{};  // the x-amz-copy-source value, already encoded
    int body_fd = -1;
    std::int64_t body_length = 0;
    std::string body{};
    web::BodySink sink{};
  };

  // Signs and sends one request; a request that cannot go out ends undelivered.
  web::HttpResponse Perform(const Call& call) const;
  // False when the configured proxy cannot be used: the request must then not go out at all.
  bool BuildRequest(const Call& call, web::HttpRequest& request) const;
  // The download's steps after a complete 200 reply (s3_storage_download.cpp).
  long PlaceDownload(int received_fd, std::int64_t received_size, int folder_fd,
                     const std::string& folder, const std::string& user_name,
                     const std::string& out_file, const std::string& shown_as) const;

  std::string public_key_;
  std::string private_key_;  // signs requests; never logged
  S3Environment env_;
};

}  // namespace vh::objectstore
