#pragma once

#include <string>

#include "tests/support/service_fixture.h"
#include "tests/support/sync_computer.h"

namespace vh::soak {

// The stand-in service and two computers of one account, each running `run --headless`.
class SoakWorld {
 public:
  SoakWorld();  // registers the account on the first computer, signs in on the second
  ~SoakWorld();

  test::SyncComputer& Computer(int which) { return which == 0 ? a_ : b_; }
  static const char* Name(int which) { return which == 0 ? "A" : "B"; }
  test::ServiceProcess& Service() { return service_; }

  void StartClient(int which);
  // SIGKILL: no chance to save anything.
  void KillClient(int which);
  bool ClientRunning(int which) { return Computer(which).client != nullptr; }
  // SIGTERM and wait.
  void StopClients();

 private:
  void Account(test::SyncComputer& computer, std::vector<std::string> args);

  test::ServiceProcess service_;
  test::SyncComputer a_, b_;
};

}  // namespace vh::soak
