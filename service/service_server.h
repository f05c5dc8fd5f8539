#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "service/endpoint.h"
#include "store/database.h"

namespace vh::service {

struct ServiceOptions {
  std::string data_dir;
  std::string host = "127.0.0.1";
  int port = 0;                // 0: any free port
  std::string manifest_path;   // empty: DefaultManifest()
  std::int64_t quota_gib = 10;  // given to every new account
};

// The stand-in service: its state under the data folder, a TLS listener and every endpoint.
class Service {
 public:
  // Prepares everything that can fail before a socket is opened: the data folder, the request
  // log, the database, the manifest and the certificate. Nothing with `error` set on failure.
  static std::unique_ptr<Service> Create(const ServiceOptions& options, std::string& error);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  const std::string& CertificatePath() const { return cert_path_; }

  // Opens the listening socket; connections wait in its queue until Serve(). The port bound, or
  // -1 with `error` set.
  int Bind(std::string& error);
  // Answers requests until Stop(); false when the listener failed.
  bool Serve();
  // From any thread, before or during Serve(); returns once Serve() has ended or will not start.
  void Stop();

 private:
  Service() = default;

  ServiceOptions options_;
  std::string cert_path_;
  std::unique_ptr<store::Database> db_;
  std::unique_ptr<ServiceContext> context_;
  std::unique_ptr<httplib::SSLServer> server_;

  std::mutex mutex_;
  std::condition_variable serve_ended_;
  bool stop_requested_ = false;
  bool serving_ = false;
};

// "HOST:PORT" with PORT 0 to 65535; false when malformed.
bool ParseListenAddress(const std::string& text, std::string& host, int& port);

}  // namespace vh::service
