#include "cli/carried_out.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "cli/client_session.h"
#include "cli/run_command.h"
#include "cli/running_client.h"

namespace vh::cli {
namespace {

// Signs in with the stored account and reads the account's index; an exit code when that failed.
std::optional<int> Connect(app::ClientApi& api) {
  const app::AccountOutcome outcome = app::Await<app::AccountOutcome>([&](auto done) { api.SignInStored(done); });
  switch (outcome.result) {
    case app::AccountResult::kSignedIn:
      return std::nullopt;
    case app::AccountResult::kUnreachable:
      return PrintFailure("Cannot reach the service at " + outcome.service_url + ".");
    case app::AccountResult::kNoIndex:
      return PrintFailure("Cannot read the account's backup folders from the service.");
    default:
      return PrintFailure("The service refused the stored account " + outcome.account_name +
                      ". Sign in again with \"vanehold signin\".",
                  kExitNoAccount);
  }
}

// A client that holds the data folder but does not listen yet is starting: its answer, when it
// comes within a few seconds.
std::optional<CommandOutput> AskStartingClient(const std::string& app_dir, const ControlRequest& request) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (auto answer = AskRunningClient(app_dir, request)) return answer;
  }
  return std::nullopt;
}

}  // namespace

int CarryOut(const std::string& app_dir, const ControlRequest& request, bool answer_yes,
             const ClientAction& action, bool sync_afterwards) {
  if (auto answer = AskRunningClient(app_dir, request)) return answer->Print();
  int exit_code = kExitOk;
  auto session = ClientSession::Open(app_dir, answer_yes, exit_code);
  if (!session) {
    if (exit_code != kExitAlreadyRunning) return exit_code;
    if (auto answer = AskStartingClient(app_dir, request)) return answer->Print();
    return PrintFailure("Vanehold is running on " + app_dir + " but does not answer.", exit_code);
  }
  if (auto failed = Connect(session->api())) return *failed;
  const int code = action(session->api()).Print();
  return code == kExitOk && sync_afterwards ? session->Run(true) : code;
}

}  // namespace vh::cli
