#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/service_fixture.h"
#include "tests/support/sync_computer.h"

namespace vh::cli {

// Two accounts on the real stand-in service, each on a computer of its own: Ana (a) and Ben (b).
class TwoAccountsTest : public ::testing::Test {
 protected:
  using Computer = test::SyncComputer;

  struct Person {
    std::string email, name, password, pc;
  };
  // Passwords as the sign-up form allows them: letters, digits and underscores only.
  static inline const Person kAna{"ana@example.com", "Ana", "Ana_password_1", "DESK"};
  static inline const Person kBen{"ben@example.com", "Ben", "Ben_password_1", "BOX"};

  struct Said {
    int code;
    std::string out, err;
  };

  void SetUp() override {
    Register(a, kAna);
    Register(b, kBen);
  }
  void TearDown() override {
    for (Computer* c : {&a, &b})
      if (c->client) {
        c->client->Signal(SIGTERM);
        c->client->Wait();
      }
  }

  void Register(Computer& c, const Person& who) {
    auto p = c.Start({"register", "--email", who.email, "--name", who.name, "--password-stdin", "--pc-name", who.pc,
                      "--service-url", service.Url(), "--s3-url", service.S3Url(), "--ca-file", service.CertPath()},
                     who.password + "\n");
    ASSERT_EQ(p->Wait(), 0) << p->Stderr();
  }

  // The client runs until the test ends; ready once its first sync is done.
  void Start(Computer& c) {
    c.client = c.Start({"run", "--headless"});
    ASSERT_TRUE(test::WaitUntil([&] { return c.Log().find("engine started") != std::string::npos; })) << c.Log();
  }

  static Said Vanehold(const Computer& c, std::vector<std::string> args) {
    auto p = c.Start(std::move(args));
    const int code = p->Wait();
    return {code, p->Stdout(), p->Stderr()};
  }

  test::ServiceProcess service;
  Computer a, b;
};

}  // namespace vh::cli
