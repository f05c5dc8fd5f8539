/*
 * Holds two command-line entry points: one prints a failure line and passes its exit code through,
 * the other runs a client without a display.
 */
#include "cli/run_command.h"

#include <cstdio>

#include "cli/client_session.h"

namespace vh::cli {

int PrintFailure(const std::string& text, int code) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return code;
}

int RunHeadless(const std::string& app_dir, bool until_idle) {
  int exit_code = kExitOk;
  auto session = ClientSession::Open(app_dir, false, exit_code);
  // When Open gives no session, it has left its failure code in exit_code.
  if (!session) return exit_code;
  return session->Run(until_idle);
}

}  // namespace vh::cli
