#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/client_events.h"
#include "app/controller.h"
#include "platform/event_loop.h"
#include "platform/shell_notifier.h"
#include "store/ini_file.h"
#include "tests/support/recorded_events.h"
#include "tests/support/temp_dir.h"

namespace vh::app {

inline constexpr const char* kTestMachineKey = "0A1B2C3D";

// A controller on a temporary data folder, a manual-clock loop and a record of its events.
class ControllerTest : public ::testing::Test {
 protected:
  ControllerTest() : loop(platform::ManualClock{}) {}

  Controller& Make() {
    controller = std::make_unique<Controller>(Controller::Environment{
        dir.Path(), &events, &loop, &notifier, dir.PathOf("busy"),
        [] { return std::string(kTestMachineKey); }, "/opt/vanehold/VHFolder.ico"});
    loop.SetMessageHandler([this](const platform::Message& m) { controller->OnMessage(m); });
    loop.SetTimerHandler([this](int id) { controller->OnTimer(id); });
    return *controller;
  }

  std::string ConfigPath() const { return dir.PathOf("VHConfig.ini"); }
  // Points the configuration at a service, and at its object store when one is given.
  bool UseService(const std::string& url, const std::string& ca_file, const std::string& s3 = {}) const {
    store::IniFile ini(ConfigPath());
    ini.Write("Service", "URL", url);
    if (!s3.empty()) ini.Write("Service", "S3", s3);
    ini.Write("Service", "CAFile", ca_file);
    return ini.Save();
  }

  test::TempDir dir;
  platform::EventLoop loop;
  ClientEvents events;
  test::RecordedEvents recorded{events};
  platform::RecordingShellNotifier notifier;
  std::unique_ptr<Controller> controller;
};

}  // namespace vh::app
