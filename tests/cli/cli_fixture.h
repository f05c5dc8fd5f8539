/*
 * Base fixture for command-line tests. Vanehold starts the built program with --app-dir placed
 * ahead of the given arguments. Its HOME and XDG_RUNTIME_DIR point at temporary folders owned by
 * the fixture. AppDir names a sub-folder of the fixture's data folder, so several app folders can
 * exist in one test.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/service_fixture.h"
#include "tests/support/temp_dir.h"

namespace vh::cli {

inline const std::string kProgram = std::string(VH_BINARY_DIR) + "/cli/vanehold";

// Runs the real `vanehold` with its own run-time and home folders, so nothing touches the
// user's own.
class CliTest : public ::testing::Test {
 protected:
  std::unique_ptr<test::ChildProcess> Vanehold(const std::string& app_dir,
                                               std::vector<std::string> args,
                                               const std::string& stdin_text = {}) {
    // The global options go before the command, so callers pass only the command and its flags.
    args.insert(args.begin(), {kProgram, "--app-dir", app_dir});
    return std::make_unique<test::ChildProcess>(
        args,
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime.Path()},
                                           {"HOME", home.Path()}},
        stdin_text);
  }
  std::string AppDir(const std::string& name = "app") const { return data.PathOf(name); }

  test::TempDir data, runtime, home;
};

}  // namespace vh::cli
