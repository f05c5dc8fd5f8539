/*
 * Carries out the folder command. RunFolderCommand resolves the local path and hands CarryOut both
 * a ControlRequest for a running client and the same work as a local action. FolderOptionsOf
 * rebuilds the options from that request on the client side. RunFolderAction reads the account's
 * folders, then lists them or finds the named one. Change runs its own checks, asks for
 * confirmation where needed, and calls the matching ClientApi operation through app::Await.
 */
#include "cli/folder_commands.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "cli/carried_out.h"
#include "cli/run_command.h"

namespace vh::cli {
namespace {

namespace fs = std::filesystem;

// The folder as an absolute path without links or a trailing "/"; made when `create`.
std::optional<std::string> LocalFolder(const std::string& text, bool create) {
  std::error_code ec;
  // Only bind creates the folder. A failed create is not checked here: canonical then fails on the
  // missing path and reports it in ec.
  if (create) fs::create_directories(text, ec);
  fs::path path = fs::canonical(text, ec);
  // canonical fails for a path that does not exist, and a plain file is rejected, so only existing
  // directories pass.
  if (ec || !fs::is_directory(path, ec)) return std::nullopt;
  return path.string();
}

std::optional<app::BackupFolder> FindByName(const std::vector<app::BackupFolder>& folders, const std::string& name) {
  for (const app::BackupFolder& folder : folders)
    if (folder.name == name) return folder;
  return std::nullopt;
}

void ListFolders(const std::vector<app::BackupFolder>& folders, CommandOutput& output) {
  for (const app::BackupFolder& folder : folders) {
    const std::string default_mark = folder.is_default ? "\t(default)" : "";
    // A binding the service made for this computer, still waiting for acceptance, is shown as
    // waiting along with the accept command to run.
    if (!folder.waiting_path.empty()) {
      output.Say(folder.name + "\twaiting\t" + folder.waiting_path + default_mark +
                 "\t(bound here by the service, not by this computer; to sync it: " + app::AcceptCommand(folder.name) +
                 ")");
      continue;
    }
    // present means here. A local path without present means missing. No local path at all gives
    // elsewhere.
    const char* state = folder.present ? "here" : folder.local_path.empty() ? "elsewhere" : "missing";
    output.Say(folder.name + "\t" + state + "\t" + folder.local_path + default_mark);
  }
}

// True when the client did it; otherwise the output says why.
bool Carried(const app::FolderOutcome& outcome, CommandOutput& output) {
  if (outcome.done) return true;
  // A refusal writes its reason through Refused. A failure without one only sets kExitFailure and
  // writes no text.
  if (outcome.refusal) {
    output.Refused(*outcome.refusal);
  } else {
    output.exit_code = kExitFailure;
  }
  return false;
}

void Change(app::ClientApi& api, const app::BackupFolder* folder, const FolderOptions& o, CommandOutput& output) {
  using app::FolderOutcome;
  // add is the only action reached with a null folder, since RunFolderAction looks up a folder for
  // every other action.
  if (o.action == "add") {
    if (Carried(app::Await<FolderOutcome>([&](auto done) { api.AddFolder(o.path, done); }), output))
      output.Say("Added \"" + fs::path(o.path).filename().string() + "\" at " + o.path);
    return;
  }
  if (o.action == "bind") {
    // Binding a folder that is already present here is refused before the client is called.
    if (folder->present) {
      output.Fail("\"" + o.name + "\" is already backed up here, in " + folder->local_path + ".");
      return;
    }
    if (Carried(app::Await<FolderOutcome>([&](auto done) { api.BindFolder(folder->folder_id, o.path, done); }), output))
      output.Say("Bound \"" + o.name + "\" at " + o.path);
    return;
  }
  if (o.action == "accept") {
    if (folder->waiting_path.empty()) {
      output.Fail("\"" + o.name + "\" has no binding on this computer that waits for acceptance.");
      return;
    }
    if (Carried(app::Await<FolderOutcome>([&](auto done) { api.AcceptFolder(folder->folder_id, done); }), output))
      output.Say("Accepted \"" + o.name + "\" at " + folder->waiting_path);
    return;
  }
  if (o.action == "unbind") {
    if (folder->is_default) {
      output.Fail("The default backup folder stays on every computer.");
      return;
    }
    if (folder->local_path.empty() && folder->waiting_path.empty()) {
      output.Fail("\"" + o.name + "\" is not backed up on this computer.");
      return;
    }
    // When Confirmed returns false, the client is not called and nothing changes.
    if (!output.Confirmed(presentation::UnbindQuestion(*folder), o.yes)) return;
    if (Carried(app::Await<FolderOutcome>([&](auto done) { api.UnbindFolder(folder->folder_id, done); }), output))
      output.Say("Stopped backing up \"" + o.name + "\"; no files were deleted.");
    return;
  }
  // Any action not handled above is treated as remove. RemovalRefusal may stop it before the
  // question is asked.
  if (auto refusal = app::RemovalRefusal(*folder)) {
    output.Refused(*refusal);
    return;
  }
  if (!output.Confirmed(presentation::RemoveQuestion(*folder), o.yes)) return;
  if (Carried(app::Await<FolderOutcome>([&](auto done) { api.RemoveFolder(folder->folder_id, done); }), output))
    output.Say("Removed \"" + o.name + "\" and its files from the service.");
}

bool SyncsAfterwards(const FolderOptions& o) {
  // Only the actions that place a folder on this computer ask CarryOut for a synchronisation
  // afterwards, and no_sync turns that off.
  return !o.no_sync && (o.action == "add" || o.action == "bind" || o.action == "accept");
}

}  // namespace

ControlRequest FolderRequestOf(const FolderOptions& o) {
  // The arguments are in the order FolderOptionsOf reads them: action, name, path, then yes or no.
  // no_sync is not carried in the request.
  return {kFolderRequest, {o.action, o.name, o.path, o.yes ? "yes" : "no"}};
}

FolderOptions FolderOptionsOf(const ControlRequest& request) {
  FolderOptions o;
  const std::vector<std::string>& a = request.args;
  if (a.size() > 0) o.action = a[0];
  if (a.size() > 1) o.name = a[1];
  if (a.size() > 2) o.path = a[2];
  // Anything other than the exact text "yes" reads as false, and so does a missing fourth
  // argument.
  o.yes = a.size() > 3 && a[3] == "yes";
  return o;
}

CommandOutput RunFolderAction(app::ClientApi& api, const FolderOptions& o) {
  CommandOutput output;
  // The folder list is fetched before every action, add included.
  const auto folders = app::Await<std::vector<app::BackupFolder>>([&](auto done) { api.ListFolders(done); });
  if (o.action == "list") {
    ListFolders(folders, output);
    return output;
  }
  std::optional<app::BackupFolder> folder;
  // Every action except add needs a folder whose name matches exactly, so Change can dereference
  // the folder.
  if (o.action != "add") {
    folder = FindByName(folders, o.name);
    if (!folder) {
      output.Fail("The account has no backup folder named \"" + o.name + "\".");
      return output;
    }
  }
  Change(api, folder ? &*folder : nullptr, o, output);
  return output;
}

int RunFolderCommand(const std::string& app_dir, FolderOptions options) {
  if (options.action == "add" || options.action == "bind") {
    // For bind, the folder is created before it is resolved: e.g. "bind Photos ./new" makes ./new
    // and sends its absolute path. add requires an existing folder.
    auto path = LocalFolder(options.path, options.action == "bind");
    if (!path) return PrintFailure("\"" + options.path + "\" is not a folder.");
    options.path = *path;
  }
  return CarryOut(
      app_dir, FolderRequestOf(options), options.yes,
      [&options](app::ClientApi& api) { return RunFolderAction(api, options); }, SyncsAfterwards(options));
}

}  // namespace vh::cli
