#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "service/attempt_throttle.h"
#include "service/endpoint.h"
#include "service/head_deadlines.h"
#include "service/s3_objects.h"
#include "service/s3_requests.h"
#include "store/database.h"

namespace vh::service {

struct ServiceOptions {
  std::string data_dir;
  std::string host = "127.0.0.1";
  int port = 0;                // 0: any free port
  std::string s3_host = "127.0.0.1";  // the object store's listener
  int s3_port = 0;                     // 0: any free port
  std::string manifest_path;   // empty: DefaultManifest()
  std::int64_t quota_gib = 10;  // given to every new account
  int max_buckets = 100;        // buckets an account may own in the object store
  ThrottleSettings throttle;    // how sign-in and registration slow down after failures
};

// The stand-in service: its state under the data folder, two TLS listeners with one certificate
// (the web interface and the S3 object store) and every endpoint.
class Service {
 public:
  // Prepares everything that can fail before a socket is opened: the data folder, the request
  // log, the database, the manifest and the certificate. Nothing with `error` set on failure.
  static std::unique_ptr<Service> Create(const ServiceOptions& options, std::string& error);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  const std::string& CertificatePath() const { return cert_path_; }

  // Open the listening sockets of the web interface and of the object store; connections wait
  // in their queues until Serve(). The port bound, or -1 with `error` set.
  int Bind(std::string& error);
  int BindS3(std::string& error);
  // Answers requests on both listeners until Stop(); false when a listener failed (the other is
  // then stopped too).
  bool Serve();
  // From any thread, before or during Serve(); returns once Serve() has ended or will not start.
  void Stop();

 private:
  Service() = default;

  ServiceOptions options_;
  std::string cert_path_;
  // Before the servers, so that it outlives every connection they hold.
  std::unique_ptr<HeadDeadlines> head_deadlines_;
  std::unique_ptr<store::Database> db_;
  std::unique_ptr<ServiceContext> context_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::unique_ptr<ObjectStore> objects_;
  std::unique_ptr<S3Context> s3_context_;
  std::unique_ptr<httplib::SSLServer> s3_server_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_requested_ = false;
  bool serving_ = false;
  int listening_ = 0;  // listeners whose loop has not ended
};

// "HOST:PORT" with PORT 0 to 65535; false when malformed.
bool ParseListenAddress(const std::string& text, std::string& host, int& port);

}  // namespace vh::service
