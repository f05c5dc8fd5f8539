/*
 * Sets up one account across two computers and controls their client processes. The constructor
 * registers the account on computer A, then signs in on B, so both must succeed before any client
 * starts. A null `client` pointer marks a stopped client: StartClient, KillClient and StopClients
 * test it, so repeated calls do nothing extra, and the destructor stops whatever is still running.
 */
#include "tests/soak/soak_world.h"

#include <signal.h>

#include <stdexcept>

namespace vh::soak {

SoakWorld::SoakWorld() {
  Account(a_, {"register", "--name", "Soak", "--pc-name", "DESK"});
  Account(b_, {"signin", "--pc-name", "LAPTOP"});
}

SoakWorld::~SoakWorld() { StopClients(); }

// Appends the shared email, service URLs and certificate path to the command, and feeds the
// password on stdin; a non-zero exit throws and aborts construction.
void SoakWorld::Account(test::SyncComputer& computer, std::vector<std::string> args) {
  args.insert(args.end(), {"--email", "soak@example.com", "--password-stdin", "--service-url", service_.Url(),
                           "--s3-url", service_.S3Url(), "--ca-file", service_.CertPath()});
  auto process = computer.Start(args, "soakpw1\n");
  if (process->Wait() != 0) throw std::runtime_error("account set-up failed: " + process->Stderr());
}

void SoakWorld::StartClient(int which) {
  test::SyncComputer& computer = Computer(which);
  if (!computer.client) computer.client = computer.Start({"run", "--headless"});
}

void SoakWorld::KillClient(int which) {
  test::SyncComputer& computer = Computer(which);
  if (!computer.client) return;
  // Waiting before resetting reaps the process, so a following StartClient launches a fresh one.
  computer.client->Signal(SIGKILL);
  computer.client->Wait();
  computer.client.reset();
}

void SoakWorld::StopClients() {
  for (int which : {0, 1}) {
    test::SyncComputer& computer = Computer(which);
    if (!computer.client) continue;
    computer.client->Signal(SIGTERM);
    computer.client->Wait();
    computer.client.reset();
  }
}

}  // namespace vh::soak
