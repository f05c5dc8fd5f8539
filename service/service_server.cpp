#include "service/service_server.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <limits>
#include <thread>
#include <vector>

#include "service/endpoints.h"
#include "service/private_files.h"
#include "service/request_admission.h"
#include "service/s3_server.h"
#include "service/service_database.h"
#include "service/tls_certificate.h"
#include "base/error_log.h"

namespace vh::service {
namespace {

constexpr int kWorkerThreads = 32;
// Idle keep-alive connections hold a worker; a short wait also keeps shut-down prompt.
constexpr int kKeepAliveSeconds = 2;
// A client sends a request head at once; one that trickles in holds a worker and is cut.
constexpr std::chrono::seconds kHeadSeconds{10};

using AddEndpoints = void (*)(httplib::Server&, ServiceContext&);
constexpr AddEndpoints kEndpointFamilies[] = {
    &AddConnectivityEndpoints,
    &AddRegistrationEndpoints,
    &AddSignInEndpoints,
    &AddIndexEndpoints,
    &AddReportEndpoints,
    &AddFileEndpoints,
    &AddFolderEndpoints,
    &AddFileNameEndpoints,
    &AddBackupFolderEndpoints,
    &AddHistoryEndpoints,
    &AddContactEndpoints,
    &AddLinkEndpoints,
    &AddPublicFilePages,
    &AddReferralEndpoints,
    &AddShareEndpoints,
    &AddPublicPages,
};

std::unique_ptr<httplib::SSLServer> NewServer(const CertificateFiles& tls, HeadDeadlines& deadlines,
                                              std::vector<std::string> methods,
                                              httplib::Logger log, std::string& error) {
  auto server = std::make_unique<httplib::SSLServer>(tls.cert_path.c_str(), tls.key_path.c_str());
  if (!server->is_valid()) {
    error = "cannot load the TLS certificate " + tls.cert_path;
    return nullptr;
  }
  server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server->set_keep_alive_timeout(kKeepAliveSeconds);
  // Replies are small: without this each waits for the client's delayed acknowledgement.
  server->set_tcp_nodelay(true);
  deadlines.Watch(*server);
  server->set_pre_routing_handler(
      [&deadlines, methods = std::move(methods)](const httplib::Request& req, httplib::Response& res) {
        deadlines.HeadArrived(req);
        return RefuseUnservedRequest(req, res, methods);
      });
  server->set_logger([&deadlines, log = std::move(log)](const httplib::Request& req,
                                                        const httplib::Response& res) {
    log(req, res);
    deadlines.Replied(req);
  });
  return server;
}

int BindServer(httplib::Server& server, const std::string& host, int port, std::string& error) {
  const int bound = port == 0 ? server.bind_to_any_port(host)
                              : (server.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    error = "cannot listen on " + host + ":" + std::to_string(port);
    return -1;
  }
  return bound;
}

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
  // It holds every password digest and storage key, and the TLS key: a folder left open by an
  // older version or by hand is closed before anything is read or written there.
  if (!MakePrivate(options.data_dir, error)) return nullptr;
  base::ConfigureLog(options.data_dir + "/service.log", false);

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

  service->head_deadlines_ = std::make_unique<HeadDeadlines>(kHeadSeconds);
  service->server_ = NewServer(tls, *service->head_deadlines_, {"GET", "HEAD", "POST"},
                               &LogUnansweredRequest, error);
  service->s3_server_ = NewServer(tls, *service->head_deadlines_,
                                  {"GET", "HEAD", "PUT", "POST", "DELETE"}, &LogS3Request, error);
  if (!service->server_ || !service->s3_server_) return nullptr;

  service->objects_ = ObjectStore::Open(*service->db_, options.data_dir + "/s3", error);
  if (!service->objects_) return nullptr;

  httplib::SSLServer& server = *service->server_;
  // Form bodies are read by their endpoints up to this; nothing else is read whole.
  server.set_payload_max_length(kMaxFormBodyBytes);
  service->context_.reset(new ServiceContext{*service->db_, std::move(manifest),
                                             options.quota_gib, service->objects_.get(),
                                             AttemptThrottle(options.throttle)});
  for (AddEndpoints add : kEndpointFamilies) add(server, *service->context_);
  RefuseUnknownPaths(server);

  // Object bodies stream to and from files, so their size is bounded by the disk alone.
  service->s3_server_->set_payload_max_length(std::numeric_limits<std::size_t>::max());
  service->s3_context_.reset(
      new S3Context{*service->db_, *service->objects_, options.max_buckets});
  AddS3Endpoints(*service->s3_server_, *service->s3_context_);
  return service;
}

Service::~Service() = default;

int Service::Bind(std::string& error) {
  const int port = BindServer(*server_, options_.host, options_.port, error);
  if (port > 0)
    base::WriteInfoLog("Service", "listening on " + options_.host + ":" + std::to_string(port));
  return port;
}

int Service::BindS3(std::string& error) {
  const int port = BindServer(*s3_server_, options_.s3_host, options_.s3_port, error);
  if (port > 0)
    base::WriteInfoLog("Service", "object store listening on " + options_.s3_host + ":" +
                                       std::to_string(port));
  return port;
}

bool Service::Serve() {
  std::unique_lock lock(mutex_);
  if (stop_requested_) return true;
  serving_ = true;
  listening_ = 2;
  bool ok = true;
  auto listen = [&](httplib::Server& server) {
    const bool listened = server.listen_after_bind();
    std::lock_guard guard(mutex_);
    ok = ok && listened;
    --listening_;
    changed_.notify_all();
  };
  lock.unlock();
  std::thread web(listen, std::ref(*server_));
  std::thread s3(listen, std::ref(*s3_server_));
  lock.lock();
  // One listener ending (failed) ends the service as Stop() does.
  changed_.wait(lock, [&] { return stop_requested_ || listening_ < 2; });
  // Attempts held back would keep their workers, and so the listeners, from ending.
  context_->attempts.Stop();
  // cpp-httplib ignores stop() until its loop has begun, so it is repeated until both ended.
  while (listening_ > 0) {
    lock.unlock();
    server_->stop();
    s3_server_->stop();
    lock.lock();
    changed_.wait_for(lock, std::chrono::milliseconds(50), [&] { return listening_ == 0; });
  }
  lock.unlock();
  web.join();
  s3.join();
  base::WriteInfoLog("Service", ok ? "stopped" : "listener failed");
  lock.lock();
  serving_ = false;
  changed_.notify_all();
  return ok;
}

void Service::Stop() {
  std::unique_lock lock(mutex_);
  stop_requested_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !serving_; });
}

}  // namespace vh::service
