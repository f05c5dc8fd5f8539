/*
 * Parses the command line with CLI11 and starts the single command it names. Each subcommand's
 * options write into option structs declared before parsing, and several subcommands share the
 * same struct. After CLI11_PARSE, main checks which subcommand was parsed, sets the struct's
 * action from the nested subcommand's name, and calls the matching Run function. The data folder
 * is resolved once, before any command runs. With no subcommand, the tray starts.
 */
#include <CLI/CLI.hpp>

#include <cstdio>

#include "cli/account_commands.h"
#include "cli/app_dir.h"
#include "cli/client_commands.h"
#include "cli/contact_commands.h"
#include "cli/folder_commands.h"
#include "cli/history_commands.h"
#include "cli/link_commands.h"
#include "cli/run_command.h"
#include "cli/share_commands.h"
#include "cli/tray_command.h"
#include "platform/version.h"

int main(int argc, char** argv) {
  CLI::App app{"Vanehold: online backup and sync of your folders"};
  // The version flag prints and exits inside CLI11_PARSE, before the data folder is resolved.
  app.set_version_flag("--version", std::string("vanehold ") + vh::platform::kProgramVersion);
  // With no subcommand, none of the parsed() checks below match, and main reaches RunTray.
  app.require_subcommand(0, 1);  // none: the tray
  std::string app_dir_option;
  // Empty unless given. ResolveAppDir turns it into the folder that every command uses.
  app.add_option("--app-dir", app_dir_option,
                 "Data folder (configuration, databases, cache); default $XDG_DATA_HOME/vanehold");

  CLI::App* run = app.add_subcommand("run", "Run the client until SIGTERM or SIGINT");
  bool headless = false;
  run->add_flag("--headless", headless, "Run without a display (\"vanehold\" alone shows the tray)");
  bool until_idle = false;
  run->add_flag("--until-idle", until_idle,
                "Exit once the first synchronisation has completed and all work is done");

  vh::cli::AccountOptions account;
  // register and signin fill the same AccountOptions, and only register requires --name. At most
  // one of the two can be parsed, so their values never mix.
  auto add_account_options = [&account](CLI::App* command, bool with_name) {
    command->add_option("--email", account.email, "Account name (e-mail address)")->required();
    if (with_name) command->add_option("--name", account.name, "Your display name")->required();
    auto* password = command->add_option("--password", account.password, "Password");
    auto* from_stdin = command->add_flag("--password-stdin", account.password_stdin,
                                         "Read the password from the first line of standard input");
    // --password and --password-stdin cannot be given together. Giving neither is not rejected
    // here.
    password->excludes(from_stdin);
    command->add_option("--pc-name", account.pc_name, "Name of this computer in the account")
        ->required();
    command->add_option("--service-url", account.service_url,
                        "Service address to store in the configuration (https://host:port)");
    command->add_option("--s3-url", account.s3_url,
                        "Object store address to store in the configuration (https://host:port)");
    command->add_option("--ca-file", account.ca_file,
                        "Extra trusted certificate to store in the configuration");
  };
  CLI::App* reg = app.add_subcommand("register", "Create an account and sign in");
  add_account_options(reg, true);
  CLI::App* signin = app.add_subcommand("signin", "Sign in to an existing account");
  add_account_options(signin, false);

  // Every folder subcommand writes into the same FolderOptions. The action is taken later from the
  // name of the chosen subcommand.
  vh::cli::FolderOptions folder_options;
  CLI::App* folder = app.add_subcommand("folder", "List or change the backup folders on this computer");
  // Exactly one nested subcommand is required, so get_subcommands().front() below always has an
  // element.
  folder->require_subcommand(1);
  folder->add_subcommand("list", "List the account's backup folders and where they are here");
  CLI::App* add = folder->add_subcommand("add", "Back up a local folder as a new backup folder");
  add->add_option("path", folder_options.path, "The local folder")->required();
  CLI::App* bind = folder->add_subcommand("bind", "Bring a backup folder of the account into a local folder");
  bind->add_option("name", folder_options.name, "The backup folder's name")->required();
  bind->add_option("path", folder_options.path, "The local folder (made when missing)")->required();
  CLI::App* accept = folder->add_subcommand(
      "accept", "Sync a backup folder where the service binds it here, though this computer did not");
  accept->add_option("name", folder_options.name, "The backup folder's name")->required();
  // --no-sync on add, bind and accept all sets the same field.
  for (CLI::App* command : {add, bind, accept})
    command->add_flag("--no-sync", folder_options.no_sync, "Leave the first synchronisation to the next run");
  CLI::App* unbind = folder->add_subcommand("unbind", "Stop backing up a folder here (no file is deleted)");
  CLI::App* remove = folder->add_subcommand(
      "remove", "Delete a backup folder no computer holds, with its files on the service");
  for (CLI::App* command : {unbind, remove}) {
    command->add_option("name", folder_options.name, "The backup folder's name")->required();
    command->add_flag("--yes", folder_options.yes, "Answer the confirmation question with Yes");
  }

  // versions, restore, events and every recycle subcommand share one HistoryOptions. Which
  // subcommand was parsed decides the action.
  vh::cli::HistoryOptions history;
  CLI::App* versions = app.add_subcommand("versions", "List the versions the service keeps of a file, newest first");
  versions->add_option("path", history.path, "A file of a backup folder")->required();
  CLI::App* restore = app.add_subcommand("restore", "Bring back an earlier version of a file");
  restore->add_option("path", history.path, "A file of a backup folder")->required();
  // Left unset, version stays 0.
  restore->add_option("--version", history.version, "The version (default: the one before the current)");
  CLI::App* recycle = app.add_subcommand("recycle", "List, restore or purge the deleted files the service keeps");
  recycle->require_subcommand(1);
  CLI::App* recycle_list = recycle->add_subcommand("list", "List the deleted files, newest deletion first");
  // Optional. Without it, every deleted file is listed.
  recycle_list->add_option("folder", history.path, "Only those that were below this folder");
  CLI::App* recycle_restore = recycle->add_subcommand("restore", "Bring back a deleted file's last version");
  recycle_restore->add_option("path", history.path, "Where the file was")->required();
  // restore and recycle restore both write their --to into history.to.
  for (CLI::App* command : {restore, recycle_restore})
    command->add_option("--to", history.to, "Write it into this folder instead of in its place");
  CLI::App* recycle_purge = recycle->add_subcommand("purge", "Delete a deleted file from the service for good");
  recycle_purge->add_option("path", history.path, "Where the file was")->required();
  CLI::App* recycle_empty = recycle->add_subcommand("empty", "Delete every deleted file from the service for good");
  for (CLI::App* command : {recycle_purge, recycle_empty})
    command->add_flag("--yes", history.yes, "Answer the confirmation question with Yes");
  CLI::App* events = app.add_subcommand("events", "List what this computer's client did, newest first");
  events->add_option("--kind", history.kind,
                     "all, folder, folder-add, folder-rename, folder-delete, file, file-add, file-edit, "
                     "file-restore, file-delete or file-download");
  events->add_option("--before", history.before, "Only events before this date (yyyy-mm-dd)");
  // NonNegativeNumber rejects a negative limit while parsing. 0 is accepted.
  events->add_option("--limit", history.limit, "At most this many events")->check(CLI::NonNegativeNumber);

  vh::cli::ContactOptions contact_options;
  CLI::App* contacts = app.add_subcommand("contacts", "List or change the account's contacts");
  contacts->require_subcommand(1);
  contacts->add_subcommand("list", "List the contacts: name, e-mail address and group");
  CLI::App* contact_add = contacts->add_subcommand("add", "Add a contact");
  contact_add->add_option("email", contact_options.email, "The contact's e-mail address")->required();
  contact_add->add_option("--name", contact_options.name, "The contact's name (default: the address before \"@\")");
  contact_add->add_option("--group", contact_options.group, "The group to put the contact in");
  CLI::App* contact_remove = contacts->add_subcommand("remove", "Delete a contact");
  contact_remove->add_option("email", contact_options.email, "The contact's e-mail address")->required();
  CLI::App* groups = app.add_subcommand("groups", "List or change the account's contact groups");
  groups->require_subcommand(1);
  groups->add_subcommand("list", "List the groups");
  // The group's name goes into contact_options.name, the same field that groups rename reads as
  // the old name.
  groups->add_subcommand("add", "Add a group")->add_option("name", contact_options.name, "The group's name")->required();
  CLI::App* group_rename = groups->add_subcommand("rename", "Rename a group");
  group_rename->add_option("old", contact_options.name, "The group's name")->required();
  group_rename->add_option("new", contact_options.new_name, "Its new name")->required();
  CLI::App* group_remove = groups->add_subcommand("remove", "Delete a group; its contacts stay, in no group");
  group_remove->add_option("name", contact_options.name, "The group's name")->required();
  for (CLI::App* command : {contact_remove, group_remove})
    command->add_flag("--yes", contact_options.yes, "Answer the confirmation question with Yes");
  vh::cli::ShareOptions share;
  CLI::App* share_command = app.add_subcommand("share", "Share folders with other accounts and files by public links, and use folders shared with you");
  share_command->require_subcommand(1);
  CLI::App* share_folder = share_command->add_subcommand("folder", "Share a folder of a backup folder, inviting people by e-mail");
  share_folder->add_option("path", share.path, "The folder")->required();
  // --invite may be repeated, and each use adds an address to share.emails.
  share_folder->add_option("--invite", share.emails, "An e-mail address to invite (repeat for more)");
  share_folder->add_option("--message", share.message, "A personal message sent with the invitations");
  share_command->add_subcommand("list", "List the folders this account shares and those shared with it");
  CLI::App* share_remove = share_command->add_subcommand("remove", "Take a member off a shared folder");
  share_remove->add_option("path", share.path, "The shared folder")->required();
  // expected(1) makes remove take exactly one address into the same emails vector.
  share_remove->add_option("email", share.emails, "The member's e-mail address")->required()->expected(1);
  CLI::App* share_unshare = share_command->add_subcommand("unshare", "Stop sharing a folder");
  share_unshare->add_option("path", share.path, "The shared folder")->required();
  CLI::App* share_leave = share_command->add_subcommand("leave", "Leave a folder another account shares with you");
  share_leave->add_option("name", share.name, "The folder's name, as \"vanehold share list\" shows it")->required();
  for (CLI::App* command : {share_remove, share_unshare, share_leave})
    command->add_flag("--yes", share.yes, "Answer the confirmation question with Yes");
  CLI::App* share_browse = share_command->add_subcommand("browse", "List what a folder shared with you holds");
  share_browse->add_option("name", share.name, "The folder's name, optionally followed by /SUBFOLDER/...")->required();
  CLI::App* share_fetch = share_command->add_subcommand("fetch", "Download a file of a folder shared with you");
  share_fetch->add_option("name", share.name, "The folder's name, / and the file's path in it")->required();
  // Unlike restore's --to, fetch requires it.
  share_fetch->add_option("--to", share.to, "The folder to write the file into")->required();

  vh::cli::LinkOptions link_options;
  // link and unlink hang under share but fill LinkOptions instead of ShareOptions.
  CLI::App* share_link = share_command->add_subcommand("link", "Print the public link of a file (made when it has none)");
  CLI::App* share_unlink = share_command->add_subcommand("unlink", "Take a file off its public links");
  for (CLI::App* command : {share_link, share_unlink})
    command->add_option("path", link_options.path, "A file of a backup folder")->required();

  CLI::App* status = app.add_subcommand("status", "Say what the running client does: phase, connection, work pending, folders");
  CLI::App* pause = app.add_subcommand("pause", "Let the running client start no new transfer or change");
  CLI::App* resume = app.add_subcommand("resume", "Let the paused client go on");
  std::string page;
  CLI::App* open = app.add_subcommand("open", "Open the running tray application's service centre on a page");
  open->add_option("page", page, "VHFolder (the default), Versions, Recycle, ShareFolders, ShareFiles, Option, Events, About or ReferFriends");
  std::string shell_command, shell_path;
  CLI::App* send = app.add_subcommand("send", "Send the running client a command of the file manager's extension");
  send->add_option("command", shell_command, "The command, such as idFolderBrowse or idFileShare")->required();
  send->add_option("path", shell_path, "The file or folder it applies to");

  CLI11_PARSE(app, argc, argv);

  // The data folder is resolved for every command, the tray included. An unusable folder stops
  // everything.
  std::string app_dir = vh::cli::ResolveAppDir(app_dir_option);
  if (app_dir.empty()) {
    std::fprintf(stderr, "vanehold: cannot use the data folder \"%s\"\n", app_dir_option.c_str());
    return vh::cli::kExitFailure;
  }
  if (folder->parsed()) {
    // The nested subcommand's name becomes the action, e.g. "folder unbind" gives "unbind".
    folder_options.action = folder->get_subcommands().front()->get_name();
    return vh::cli::RunFolderCommand(app_dir, folder_options);
  }
  if (versions->parsed() || restore->parsed() || events->parsed()) {
    // versions, restore and events are top-level subcommands, so the action comes from whichever
    // one was parsed.
    history.action = versions->parsed() ? "versions" : restore->parsed() ? "restore" : "events";
    return vh::cli::RunHistoryCommand(app_dir, history);
  }
  if (recycle->parsed()) {
    // Nested recycle names get a prefix: "recycle restore" becomes "recycle-restore", which
    // RunHistoryAction routes to the recycle bin.
    history.action = "recycle-" + recycle->get_subcommands().front()->get_name();
    return vh::cli::RunHistoryCommand(app_dir, history);
  }
  if (contacts->parsed() || groups->parsed()) {
    CLI::App* command = contacts->parsed() ? contacts : groups;
    // The action joins the command and its subcommand, e.g. "groups rename" gives "groups-rename".
    contact_options.action = command->get_name() + "-" + command->get_subcommands().front()->get_name();
    return vh::cli::RunContactCommand(app_dir, contact_options);
  }
  // This must come before the share branch. A parsed share link also marks share_command as
  // parsed, and the general branch would otherwise hand "link" to RunShareCommand.
  if (share_link->parsed() || share_unlink->parsed()) {
    link_options.action = share_link->parsed() ? "link" : "unlink";
    return vh::cli::RunLinkCommand(app_dir, link_options);
  }
  if (share_command->parsed()) {
    share.action = share_command->get_subcommands().front()->get_name();
    return vh::cli::RunShareCommand(app_dir, share);
  }
  // The remaining subcommands have no nested subcommand and use only their own options.
  if (run->parsed()) return vh::cli::RunHeadless(app_dir, until_idle);
  if (status->parsed()) return vh::cli::RunStatusCommand(app_dir);
  if (pause->parsed() || resume->parsed()) return vh::cli::RunPauseCommand(app_dir, pause->parsed());
  // shell_path is optional and may be empty.
  if (send->parsed()) return vh::cli::RunSendCommand(app_dir, shell_command, shell_path);
  if (open->parsed()) return vh::cli::RunOpenCommand(app_dir, page);
  if (reg->parsed()) return vh::cli::RegisterAccount(app_dir, account);
  if (signin->parsed()) return vh::cli::SignInAccount(app_dir, account);
  // Every subcommand is matched above, so this is reached only when none was given. The tray
  // receives the original arguments.
  return vh::cli::RunTray(app_dir, argc, argv);
}
