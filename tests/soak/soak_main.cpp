// Randomized two-computer convergence run: two running clients on one stand-in service, random
// user operations on both, service outages and killed clients between rounds; afterwards both
// trees, the service's index and what the users wrote and deleted must agree.
//
//   vanehold-soak [--seed N] [--rounds N] [--ops N] [--out DIR]
//
// Exit 0 when every check passed; 1 with the seed, the faults and the operation log otherwise.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "tests/soak/convergence_checks.h"
#include "tests/soak/soak_world.h"
#include "tests/soak/user_operations.h"

namespace vh::soak {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The seed defaults to a random device draw, so each run differs unless --seed replays one.
struct Options {
  std::uint64_t seed = std::random_device{}();
  int rounds = 4;
  int ops = 25;
  std::string out = "/tmp/vanehold-soak";
};

// How long the trees must stay equal and unchanged to count as settled, and how long to wait.
constexpr auto kQuiet = seconds(8);
// Upper bound on Settle's wait; quiet must be reached within it.
constexpr auto kSettleLimit = seconds(300);

class SoakRun {
 public:
  // Member order matters: `random_`, `ledger_` and `log_` are declared before `ops_`, which keeps
  // references to all three, and `world_` is declared last, so its destructor stops the clients
  // before the rest is torn down.
  explicit SoakRun(const Options& options)
      : options_(options), random_(options.seed), ops_(random_, ledger_, log_) {}

  // Starts both clients and waits up to 60 s for each to log "engine started", runs the rounds,
  // then lets the trees settle before checking. Sentinels run only when all other checks pass;
  // returns 0 on success and 1 through Fail.
  int Run() {
    for (int which : {0, 1}) world_.StartClient(which);
    for (int which : {0, 1})
      if (!test::WaitUntil([&] { return Log(which).find("engine started") != std::string::npos; }, seconds(60)))
        return Fail({std::string("client ") + SoakWorld::Name(which) + " did not start"});
    for (int round = 1; round <= options_.rounds; ++round) Round(round);
    // StartClient does nothing for a client already running, so this only starts one that is not.
    for (int which : {0, 1}) world_.StartClient(which);

    log_.push_back("quiet period");
    // When the trees never settle, their differences become the reported faults.
    if (!Settle()) return Fail(CompareTrees(Tree(0), Tree(1), "did not converge"));
    std::vector<std::string> faults = Checks();
    if (faults.empty()) faults = Sentinels();
    if (!faults.empty()) return Fail(faults);
    std::cout << "soak passed: seed " << options_.seed << ", " << log_.size() << " operations\n";
    return 0;
  }

 private:
  // Each round runs `ops` operations on random computers with 0–399 ms gaps, a burst with chance
  // 1/4, then a service outage (1/6), a killed client (1/6) or neither (4/6).
  void Round(int round) {
    log_.push_back("round " + std::to_string(round));
    for (int i = 0; i < options_.ops; ++i) {
      RandomOperation(Below(2));
      Pause(milliseconds(Below(400)));
    }
    if (Below(4) == 0) Burst(Below(2));
    switch (Below(6)) {
      case 0: ServiceOutage(); break;
      case 1: KilledClient(Below(2)); break;
      default: break;
    }
    Pause(milliseconds(Below(3000)));
  }

  void RandomOperation(int which) {
    try {
      ops_.Random(world_.Computer(which).Folder(), SoakWorld::Name(which));
    } catch (const std::exception& e) {  // the client changed the tree under the operation
      log_.push_back(std::string("  (the operation met a change of the client's: ") + e.what() + ")");
    }
  }

  void Burst(int which) {
    // The staging folder lives only for this burst and is removed on return.
    test::TempDir staging;
    try {
      ops_.Burst(world_.Computer(which).Folder(), SoakWorld::Name(which), staging.Path());
    } catch (const std::exception& e) {
      log_.push_back(std::string("  (burst cut short: ") + e.what() + ")");
    }
  }

  void ServiceOutage() {
    log_.push_back("service stopped");
    world_.Service().Stop();
    // Zero to four operations are made while the service is down, followed by a 1–5 s pause.
    for (int i = Below(5); i > 0; --i) RandomOperation(Below(2));
    Pause(milliseconds(1000 + Below(4000)));
    world_.Service().Restart();
    log_.push_back("service restarted");
  }

  void KilledClient(int which) {
    log_.push_back(std::string("client ") + SoakWorld::Name(which) + " killed");
    world_.KillClient(which);
    // Zero to five operations land on the killed computer's folder, so the restarted client must
    // find them on start.
    for (int i = Below(6); i > 0; --i) RandomOperation(which);
    Pause(milliseconds(Below(3000)));
    world_.StartClient(which);
    log_.push_back(std::string("client ") + SoakWorld::Name(which) + " restarted");
  }

  // Both trees equal and unchanged for kQuiet.
  bool Settle() {
    const auto limit = std::chrono::steady_clock::now() + kSettleLimit;
    DigestTree last;
    auto equal_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < limit) {
      DigestTree a = Tree(0);
      if (a != Tree(1) || a != last) {
        last = a;
        equal_since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - equal_since >= kQuiet) {
        return true;
      }
      Pause(milliseconds(500));
    }
    return false;
  }

  // Per computer: a client that exited is a fault, then the ledger checks and the stray-file check
  // run against its tree. The service index is compared with tree A only, since Settle has already
  // made both trees equal.
  std::vector<std::string> Checks() {
    std::vector<std::string> faults;
    auto add = [&](std::vector<std::string> more) { faults.insert(faults.end(), more.begin(), more.end()); };
    for (int which : {0, 1}) {
      test::SyncComputer& computer = world_.Computer(which);
      if (auto code = computer.client->ExitCodeIfEnded())
        faults.push_back(std::string("client ") + SoakWorld::Name(which) + " ended with " + std::to_string(*code));
      const DigestTree tree = Tree(which);
      add(OwedContentsPresent(ledger_, tree));
      add(NothingDeletedCameBack(ledger_, tree));
      add(NothingStray(computer.home.Path(), computer.Folder(), computer.data.Path()));
    }
    // The service may still be recording the last reports: its index gets a moment to agree.
    std::vector<std::string> index_faults;
    // The lambda keeps the latest comparison, so if 30 s pass without agreement the last
    // differences are reported; WaitUntil's result itself is not needed.
    test::WaitUntil([&] { return (index_faults = CompareTrees(ServiceTree(world_.Service().DataDir()), Tree(0),
                                                               "service index / tree")).empty(); },
                    seconds(30));
    add(index_faults);
    return faults;
  }

  // A file made on each side after the quiet period reaches the other: no queue is stuck.
  std::vector<std::string> Sentinels() {
    // Each computer writes its own sentinel, and both must end up with both files within 60 s.
    for (int which : {0, 1})
      ops_.WriteNew(world_.Computer(which).Folder(), std::string("sentinel ") + SoakWorld::Name(which) + ".txt",
                    SoakWorld::Name(which));
    const bool arrived = test::WaitUntil(
        [&] {
          for (int which : {0, 1})
            for (const char* name : {"sentinel A.txt", "sentinel B.txt"})
              if (!fs::exists(world_.Computer(which).Path(name))) return false;
          return true;
        },
        seconds(60));
    if (!arrived) return {"a sentinel made after the quiet period did not reach the other computer"};
    return {};
  }

  // Writes the operation log, both client logs and copies of both trees under `out`. With seed 42
  // and the default folder, the files start with "/tmp/vanehold-soak/seed-42". Prints the replay
  // command, the faults and the log, and returns 1.
  int Fail(const std::vector<std::string>& faults) {
    fs::create_directories(options_.out);
    const std::string prefix = options_.out + "/seed-" + std::to_string(options_.seed);
    std::ofstream(prefix + "-operations.log") << Joined(log_);
    for (int which : {0, 1}) {
      const std::string name = SoakWorld::Name(which);
      std::ofstream(prefix + "-client-" + name + ".log") << Log(which);
      // The trees as they ended, to look at after the run's folders are gone.
      std::error_code ignored;
      // Clears a tree left by an earlier failed run with the same seed; copy errors are ignored.
      fs::remove_all(prefix + "-tree-" + name, ignored);
      fs::copy(world_.Computer(which).Folder(), prefix + "-tree-" + name,
               fs::copy_options::recursive | fs::copy_options::copy_symlinks, ignored);
    }
    std::cerr << "SOAK FAILED, seed " << options_.seed << " (replay: scripts/soak --seed " << options_.seed
              << " --rounds " << options_.rounds << " --ops " << options_.ops << ")\n"
              << Joined(faults) << "\noperations:\n"
              << Joined(log_) << "\nlogs and trees of both clients: " << prefix << "-client-*.log, "
              << prefix << "-tree-*\n";
    return 1;
  }

  // Each line is followed by a newline, including the last.
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
  DigestTree Tree(int which) { return ReadDigestTree(world_.Computer(which).Folder()); }
  std::string Log(int which) { return world_.Computer(which).Log(); }
  // `n` must be positive; Below(6) returns 0–5.
  int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  static void Pause(milliseconds ms) { std::this_thread::sleep_for(ms); }

  Options options_;
  std::mt19937_64 random_;
  ContentLedger ledger_;
  std::vector<std::string> log_;
  UserOperations ops_;
  SoakWorld world_;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  // Arguments are read as name/value pairs; an unknown name fails at once.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--seed") options.seed = std::stoull(value);
    else if (name == "--rounds") options.rounds = std::stoi(value);
    else if (name == "--ops") options.ops = std::stoi(value);
    else if (name == "--out") options.out = value;
    else return false;
  }
  // An odd count means every name had a value. A lone "--seed" gives argc 2, so the loop never
  // runs and this returns false.
  return argc % 2 == 1;
}

}  // namespace
}  // namespace vh::soak

int main(int argc, char** argv) {
  vh::soak::Options options;
  // Bad usage exits with 2, apart from the 0 and 1 that the run returns.
  if (!vh::soak::ParseOptions(argc, argv, options)) {
    std::cerr << "usage: vanehold-soak [--seed N] [--rounds N] [--ops N] [--out DIR]\n";
    return 2;
  }
  // The clients log every step, so a failed run can be followed in their logs.
  setenv("VANEHOLD_TRACE", "1", 1);
  std::cout << "soak: seed " << options.seed << ", " << options.rounds << " rounds of " << options.ops
            << " operations" << std::endl;
  try {
    // Any exception from setup or the run is reported with the seed and counts as a failure.
    return vh::soak::SoakRun(options).Run();
  } catch (const std::exception& e) {
    std::cerr << "SOAK FAILED, seed " << options.seed << ": " << e.what() << "\n";
    return 1;
  }
}
