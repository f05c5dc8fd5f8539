#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/service_fixture.h"
#include "tests/support/sync_computer.h"

namespace vh::cli {

namespace fs = std::filesystem;
// Generous: the sanitized build on two busy cores runs the thousand-file case several times slower.
inline constexpr auto kConvergeLimit = std::chrono::seconds(300);

using Computer = test::SyncComputer;
inline std::map<std::string, std::string> Tree(const std::string& root) { return test::SyncedTree(root); }

// What one command printed and how it ended.
struct Said {
  int code;
  std::string out, err;
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Two computers of one account, Ana's DESK (a) and LAPTOP (b), on the real stand-in service.
class TwoComputersTest : public ::testing::Test {
 protected:
  // Runs one command of `vanehold` on the computer to its end.
  static Said Vanehold(const Computer& c, std::vector<std::string> args) {
    auto p = c.Start(std::move(args));
    const int code = p->Wait();
    return {code, p->Stdout(), p->Stderr()};
  }

  void SetUp() override {
    Account(a, {"register", "--name", "Ana", "--pc-name", "DESK"});
    Account(b, {"signin", "--pc-name", "LAPTOP"});
  }
  void TearDown() override {
    for (Computer* c : {&a, &b})
      if (c->client) {
        c->client->Signal(SIGTERM);
        c->client->Wait();
      }
  }

  void Account(Computer& c, std::vector<std::string> args) {
    args.insert(args.end(), {"--email", "ana@example.com", "--password-stdin", "--service-url", service.Url(),
                             "--s3-url", service.S3Url(), "--ca-file", service.CertPath()});
    auto p = c.Start(args, "pw1\n");
    ASSERT_EQ(p->Wait(), 0) << p->Stderr();
  }

  // Both clients run until the test ends; ready once each has completed its first sync.
  void StartBoth() {
    for (Computer* c : {&a, &b}) c->client = c->Start({"run", "--headless"});
    for (Computer* c : {&a, &b})
      ASSERT_TRUE(test::WaitUntil([&] { return c->Log().find("engine started") != std::string::npos; }))
          << c->Log();
  }

  // True once both folders hold the same tree and `expected` holds of it.
  template <typename Check>
  bool Converge(Check expected) {
    return test::WaitUntil(
        [&] {
          auto tree = Tree(a.Folder());
          return tree == Tree(b.Folder()) && expected(tree);
        },
        kConvergeLimit);
  }
  bool Converge() {
    return Converge([](const auto&) { return true; });
  }
  std::string Why() {
    std::string text;
    for (Computer* c : {&a, &b}) {
      text += c == &a ? "\nA:\n" : "\nB:\n";
      for (const auto& [name, bytes] : Tree(c->Folder())) text += "  " + name + " = " + bytes.substr(0, 40) + "\n";
      text += c->Log();
      // A client that ended on its own says why on its error output.
      if (c->client && c->client->ExitCodeIfEnded())
        text += "ended with " + std::to_string(*c->client->ExitCodeIfEnded()) + ":\n" + c->client->Stderr();
    }
    return text;
  }

  test::ServiceProcess service;
  Computer a, b;
};

}  // namespace vh::cli
