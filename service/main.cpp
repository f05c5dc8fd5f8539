// vanehold-service: the stand-in for the service's web interface and object store, on one machine.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <thread>

#include "service/service_server.h"

int main(int argc, char** argv) {
  CLI::App app{"Vanehold stand-in service"};
  vh::service::ServiceOptions options;
  // The client's default service URL names this port.
  std::string listen = "127.0.0.1:47080";
  // ... and its default object store URL this one.
  std::string s3_listen = "127.0.0.1:47081";
  app.add_option("--data-dir", options.data_dir, "Folder of the service's state")->required();
  app.add_option("--listen", listen, "HOST:PORT to listen on (PORT 0: any free port)");
  app.add_option("--s3-listen", s3_listen, "HOST:PORT of the object store (PORT 0: any free port)");
  app.add_option("--manifest", options.manifest_path, "Versions and MD5s of the program files")
      ->check(CLI::ExistingFile);
  app.add_option("--quota-gib", options.quota_gib, "Quota of new accounts in GiB")
      ->check(CLI::Range(1, 1 << 20));
  app.add_option("--max-buckets", options.max_buckets, "Buckets an account may own")
      ->check(CLI::Range(1, 1 << 20));
  vh::service::ThrottleSettings& throttle = options.throttle;
  app.add_option("--sign-in-failures", throttle.account_failures,
                 "Failed attempts for one account name before its attempts are slowed")
      ->check(CLI::Range(1, 1 << 20));
  app.add_option("--address-failures", throttle.address_failures,
                 "Failed attempts from one address before its attempts are slowed")
      ->check(CLI::Range(1, 1 << 20));
  std::int64_t first_delay_ms = throttle.first_delay.count();
  std::int64_t delay_limit_ms = throttle.delay_limit.count();
  app.add_option("--failure-delay-ms", first_delay_ms, "First delay of a slowed attempt")
      ->check(CLI::Range(0, 600000));
  app.add_option("--failure-delay-limit-ms", delay_limit_ms, "Longest delay of a slowed attempt")
      ->check(CLI::Range(0, 600000));
  CLI11_PARSE(app, argc, argv);
  throttle.first_delay = std::chrono::milliseconds(first_delay_ms);
  throttle.delay_limit = std::chrono::milliseconds(std::max(delay_limit_ms, first_delay_ms));
  // Everything the service writes (database, log, TLS key, objects) is for its own user only.
  umask(077);
  if (!vh::service::ParseListenAddress(listen, options.host, options.port)) {
    std::cerr << "--listen takes HOST:PORT, not " << listen << std::endl;
    return 2;
  }
  if (!vh::service::ParseListenAddress(s3_listen, options.s3_host, options.s3_port)) {
    std::cerr << "--s3-listen takes HOST:PORT, not " << s3_listen << std::endl;
    return 2;
  }

  // Signals are taken by one waiting thread, never by a handler: every thread started from here
  // on inherits the blocked mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the service

  std::string error;
  auto service = vh::service::Service::Create(options, error);
  if (!service) {
    std::cerr << error << std::endl;
    return 1;
  }
  std::cout << "Certificate: " << service->CertificatePath() << std::endl;
  const int port = service->Bind(error);
  const int s3_port = port < 0 ? -1 : service->BindS3(error);
  if (s3_port < 0) {
    std::cerr << error << std::endl;
    return 1;
  }

  std::atomic<bool> signalled{false};
  std::thread waiter([&] {
    int received = 0;
    sigwait(&stop_signals, &received);
    signalled = true;
    service->Stop();
  });
  std::cout << "Serving https://" << options.host << ":" << port << std::endl;
  std::cout << "Serving S3 https://" << options.s3_host << ":" << s3_port << std::endl;
  const bool served = service->Serve();
  if (!signalled) pthread_kill(waiter.native_handle(), SIGTERM);  // wake the waiter
  waiter.join();
  return served ? 0 : 1;
}
