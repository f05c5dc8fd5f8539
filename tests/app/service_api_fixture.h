#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/client_api.h"
#include "tests/app/controller_test_fixture.h"
#include "tests/support/service_fixture.h"

namespace vh::app {

// A controller whose configuration names a running stand-in service, and the client API on it;
// Register() signs Eve up from this computer, DESK.
class ServiceApiTest : public ControllerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseService(service.Url(), service.CertPath()));
    Controller& c = Make();
    c.FormCreate();
    api = std::make_unique<ClientApi>(c);
  }
  void Register() {
    ASSERT_EQ(Await<AccountOutcome>([&](auto done) { api->Register({"eve@example.com", "Eve", "pw1", "DESK"}, done); })
                  .result,
              AccountResult::kSignedIn);
  }

  test::ServiceProcess service;
  std::unique_ptr<ClientApi> api;
};

}  // namespace vh::app
