#include "service/service_server.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <filesystem>

#include "service/endpoints.h"
#include "service/service_database.h"
#include "service/tls_certificate.h"
#include "store/error_log.h"

namespace vh::service {
namespace {

constexpr int kWorkerThreads = 32;
// Idle keep-alive connections hold a worker; a short wait also keeps shut-down prompt.
constexpr int kKeepAliveSeconds = 2;

using AddEndpoints = void (*)(httplib::Server&, ServiceContext&);
constexpr AddEndpoints kEndpointFamilies[] = {
    &AddConnectivityEndpoints,
    &AddRegistrationEndpoints,
    &AddSignInEndpoints,
};

}  // namespace

bool ParseListenAddress(const std::string& text, std::string& host, int& port) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  int value = -1;
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || first == last || value < 0 || value > 65535) return false;
  host = text.substr(0, colon);
  port = value;
  return true;
}

std::unique_ptr<Service> Service::Create(const ServiceOptions& options, std::string& error) {
  std::unique_ptr<Service> service(new Service);
  service->options_ = options;
  std::error_code ec;
  std::filesystem::create_directories(options.data_dir, ec);
  if (!std::filesystem::is_directory(options.data_dir)) {
    error = "cannot create the data folder " + options.data_dir;
    return nullptr;
  }
  store::ConfigureLog(options.data_dir + "/service.log", false);

  Manifest manifest = DefaultManifest();
  if (!options.manifest_path.empty() && !LoadManifest(options.manifest_path, manifest, error))
    return nullptr;

  try {
    service->db_ = OpenServiceDatabase(options.data_dir);
  } catch (const store::DatabaseError& e) {
    error = e.what();
    return nullptr;
  }

  CertificateFiles tls;
  if (!EnsureCertificate(options.data_dir + "/tls", tls, error)) return nullptr;
  service->cert_path_ = tls.cert_path;

  service->server_ = std::make_unique<httplib::SSLServer>(tls.cert_path.c_str(), tls.key_path.c_str());
  if (!service->server_->is_valid()) {
    error = "cannot load the TLS certificate " + tls.cert_path;
    return nullptr;
  }
  httplib::SSLServer& server = *service->server_;
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  LogUnansweredRequests(server);

  service->context_.reset(new ServiceContext{*service->db_, std::move(manifest), options.quota_gib});
  for (AddEndpoints add : kEndpointFamilies) add(server, *service->context_);
  return service;
}

Service::~Service() = default;

int Service::Bind(std::string& error) {
  const int port = options_.port == 0 ? server_->bind_to_any_port(options_.host)
                                      : (server_->bind_to_port(options_.host, options_.port)
                                             ? options_.port
                                             : -1);
  if (port <= 0) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
    return -1;
  }
  store::WriteInfoLog("Service", "listening on " + options_.host + ":" + std::to_string(port));
  return port;
}

bool Service::Serve() {
  {
    std::lock_guard lock(mutex_);
    if (stop_requested_) return true;
    serving_ = true;
  }
  const bool ok = server_->listen_after_bind();
  {
    std::lock_guard lock(mutex_);
    serving_ = false;
  }
  serve_ended_.notify_all();
  store::WriteInfoLog("Service", ok ? "stopped" : "listener failed");
  return ok;
}

void Service::Stop() {
  std::unique_lock lock(mutex_);
  stop_requested_ = true;
  // cpp-httplib ignores stop() until its loop has begun, so it is repeated until Serve() ends.
  while (serving_) {
    server_->stop();
    serve_ended_.wait_for(lock, std::chrono::milliseconds(50));
  }
}

}  // namespace vh::service
