#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/controller.h"
#include "platform/event_loop.h"
#include "platform/shell_notifier.h"
#include "tests/support/recording_shell.h"
#include "tests/support/temp_dir.h"

namespace vh::app {

inline constexpr const char* kTestMachineKey = "0A1B2C3D";

// A controller on a temporary data folder, a manual-clock loop and recording shells.
class ControllerTest : public ::testing::Test {
 protected:
  ControllerTest() : loop(platform::ManualClock{}) {}

  Controller& Make() {
    controller = std::make_unique<Controller>(Controller::Environment{
        dir.Path(), &shell, &loop, &notifier, dir.PathOf("busy"),
        [] { return std::string(kTestMachineKey); }});
    loop.SetMessageHandler([this](const platform::Message& m) { controller->OnMessage(m); });
    loop.SetTimerHandler([this](int id) { controller->OnTimer(id); });
    return *controller;
  }

  std::string ConfigPath() const { return dir.PathOf("VHConfig.ini"); }

  test::TempDir dir;
  platform::EventLoop loop;
  test::RecordingShell shell;
  platform::RecordingShellNotifier notifier;
  std::unique_ptr<Controller> controller;
};

}  // namespace vh::app
