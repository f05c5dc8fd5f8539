#include "cli/folder_commands.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/folder_registry.h"
#include "cli/client_session.h"
#include "cli/run_command.h"
#include "index/index_download.h"
#include "presentation/notice_texts.h"
#include "web/account.h"

namespace vh::cli {
namespace {

namespace fs = std::filesystem;

int Fail(const std::string& text, int code = kExitFailure) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return code;
}

// The icon named in each backup folder's Desktop.ini lies beside the program.
std::string IconPath() {
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("VHFolder.ico") : (program.parent_path() / "VHFolder.ico").string();
}

// The folder as an absolute path without links or a trailing "/"; made when `create`.
std::optional<std::string> LocalFolder(const std::string& text, bool create) {
  std::error_code ec;
  if (create) fs::create_directories(text, ec);
  fs::path path = fs::canonical(text, ec);
  if (ec || !fs::is_directory(path, ec)) return std::nullopt;
  return path.string();
}

std::optional<app::BackupFolder> FindByName(app::FolderRegistry& registry, const std::string& name) {
  for (app::BackupFolder& folder : registry.Folders())
    if (folder.name == name) return folder;
  return std::nullopt;
}

// Signs in and brings the account's folder list up to date; an exit code when that failed.
std::optional<int> Connect(app::Controller& controller) {
  bool delivered = false;
  const int result = controller.SignIn(delivered);
  if (!delivered) return Fail("Cannot reach the service at " + controller.Web.base_url + ".");
  if (result != web::kAccountSignedIn)
    return Fail("The service refused the stored account " + controller.identity.account_name +
                    ". Sign in again with \"vanehold signin\".",
                kExitNoAccount);
  if (!index::GetNewData(controller.Web, *controller.SqliteDB, controller.identity.account_number, controller.identity.computer_number,
                         controller.identity.password_digest, index::LastUpdateText(*controller.SqliteDB), {}))
    return Fail("Cannot read the account's backup folders from the service.");
  return std::nullopt;
}

void PrintFolders(app::FolderRegistry& registry) {
  for (const app::BackupFolder& folder : registry.Folders()) {
    if (!folder.waiting_path.empty()) {
      std::printf("%s\twaiting\t%s%s\t(bound here by the service, not by this computer; to sync it: %s)\n",
                  folder.name.c_str(), folder.waiting_path.c_str(), folder.is_default ? "\t(default)" : "",
                  app::AcceptCommand(folder.name).c_str());
      continue;
    }
    const char* state = folder.present ? "here" : folder.local_path.empty() ? "elsewhere" : "missing";
    std::printf("%s\t%s\t%s%s\n", folder.name.c_str(), state, folder.local_path.c_str(),
                folder.is_default ? "\t(default)" : "");
  }
}

// True when the registry did it; otherwise the user is told why.
bool Carried(ClientSession& session, const app::FolderOutcome& outcome) {
  if (outcome.refusal) {
    const presentation::MessageText message = presentation::TextOf(*outcome.refusal);
    session.shell().ShowMessage(message.kind, message.caption, message.text);
  }
  return outcome.done;
}

bool Confirmed(ClientSession& session, const presentation::QuestionText& question) {
  return session.shell().AskYesNo(question.caption, question.text);
}

int Change(ClientSession& session, app::FolderRegistry& registry, const FolderOptions& o) {
  std::optional<app::BackupFolder> folder;
  if (o.action != "add") {
    folder = FindByName(registry, o.name);
    if (!folder) return Fail("The account has no backup folder named \"" + o.name + "\".");
  }
  if (o.action == "add" || o.action == "bind") {
    const bool bind = o.action == "bind";
    if (bind && folder->present)
      return Fail("\"" + o.name + "\" is already backed up here, in " + folder->local_path + ".");
    auto path = LocalFolder(o.path, bind);
    if (!path) return Fail("\"" + o.path + "\" is not a folder.");
    if (!Carried(session, bind ? registry.Bind(*folder, *path) : registry.Add(*path))) return kExitFailure;
    std::printf("%s \"%s\" at %s\n", bind ? "Bound" : "Added",
                (bind ? o.name : fs::path(*path).filename().string()).c_str(), path->c_str());
    return o.no_sync ? kExitOk : session.Run(true);
  }
  if (o.action == "accept") {
    if (folder->waiting_path.empty())
      return Fail("\"" + o.name + "\" has no binding on this computer that waits for acceptance.");
    if (!Carried(session, registry.Accept(*folder))) return kExitFailure;
    std::printf("Accepted \"%s\" at %s\n", o.name.c_str(), folder->waiting_path.c_str());
    return o.no_sync ? kExitOk : session.Run(true);
  }
  if (o.action == "unbind") {
    if (folder->is_default) return Fail("The default backup folder stays on every computer.");
    if (folder->local_path.empty() && folder->waiting_path.empty())
      return Fail("\"" + o.name + "\" is not backed up on this computer.");
    if (!Confirmed(session, presentation::UnbindQuestion(*folder)) || !Carried(session, registry.Unbind(*folder)))
      return kExitFailure;
    std::printf("Stopped backing up \"%s\"; no files were deleted.\n", o.name.c_str());
    return kExitOk;
  }
  if (auto refusal = app::RemovalRefusal(*folder)) return Carried(session, {false, refusal}) ? kExitOk : kExitFailure;
  if (!Confirmed(session, presentation::RemoveQuestion(*folder)) || !Carried(session, registry.RemovePermanently(*folder)))
    return kExitFailure;
  std::printf("Removed \"%s\" and its files from the service.\n", o.name.c_str());
  return kExitOk;
}

}  // namespace

int RunFolderCommand(const std::string& app_dir, const FolderOptions& options) {
  int exit_code = kExitOk;
  auto session = ClientSession::Open(app_dir, options.yes, exit_code);
  if (!session) {
    if (exit_code == kExitAlreadyRunning)
      return Fail("Vanehold is running on " + app_dir + "; stop it first.", exit_code);
    return exit_code;
  }
  app::Controller& controller = session->controller();
  if (auto failed = Connect(controller)) return *failed;

  app::FolderRegistry registry({*controller.SqliteDB, *controller.SqliteDBEx,
                                controller.FolderRequester(), session->notifier(), IconPath(), {}, {}});
  if (options.action == "list") {
    PrintFolders(registry);
    return kExitOk;
  }
  return Change(*session, registry, options);
}

}  // namespace vh::cli
