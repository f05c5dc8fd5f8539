/*
 * Implements the client's commands. Nearly every command runs its work through InBackground with a
 * stop token and hands its result to `done`; AnswerQuestion is the exception and posts to the
 * controller's loop. Registering and signing in go through SetUpAccount, which runs
 * RegisterAccount or SignInAccount and, only on kSignedIn, applies the sign-in to the Controller.
 * Folder commands go through OnFolder, which serialises them on FolderLock, refuses them before a
 * sign-in, looks up the folder and builds a fresh FolderRegistry. That registry's callbacks post
 * reconciling and unwatching back to the loop. State shared between commands lives in the
 * Controller: its flags, SQLite databases, configuration file and the IndexLock around index
 * downloads.
 */
#include "app/client_api.h"

#include <ctime>

#include "app/controller.h"
#include "app/in_background.h"
#include "base/error_log.h"
#include "base/paths.h"
#include "web/account.h"
#include "web/folder_requests.h"
#include "index/index_download.h"
#include "platform/autostart.h"
#include "platform/user_folders.h"
#include "store/config.h"
#include "store/local_bindings.h"
#include "store/ini_file.h"

namespace vh::app {
namespace {

// The warning callback holds `c` by reference and turns each warning into a kWarningText Notice.
// The stop token goes into the place so the service calls can be stopped.
AccountPlace PlaceOf(Controller& c, std::stop_token stop) {
  return {c.Web, c.ConfigPath(), c.MachineKey(),
          [&c](const std::string& caption, const std::string& text) {
            c.Publish(Notice{NoticeId::kWarningText, {caption, text}});
          },
          std::move(stop)};
}

// A linear search over the account's folders that returns a copy of the first one with a matching
// id, or nullopt when there is none.
std::optional<BackupFolder> FindFolder(Controller& c, const std::string& folder_id) {
  for (BackupFolder& folder : AccountFolders(*c.SqliteDB))
    if (folder.folder_id == folder_id) return folder;
  return std::nullopt;
}

// The callbacks do not act at once: they post to the loop and capture the id and path by value, so
// the work runs on the loop after the registry call has returned.
FolderRegistry RegistryOf(Controller& c) {
  return FolderRegistry({*c.SqliteDB, *c.SqliteDBEx, c.ServiceCaller(), c.notifier(), c.IconPath(),
                         [&c](const std::string& id, const std::string& path) {
                           c.RunOnLoop([&c, id, path] { c.ReconcileBoundFolder(id, path); });
                         },
                         [&c](const std::string& id, const std::string& path) {
                           c.RunOnLoop([&c, id, path] { c.StopWatching(id, path); });
                         }});
}

using FolderOperation = std::function<FolderOutcome(FolderRegistry&, const BackupFolder&)>;

// One operation on a folder of the account, one at a time, once the client has signed in.
void OnFolder(Controller& c, std::string folder_id, NoticeTopic topic, FolderOperation operation,
              Done<FolderOutcome> done) {
  InBackground(c, [&c, folder_id = std::move(folder_id), topic, operation = std::move(operation),
                   done = std::move(done)](std::stop_token) {
    // The lock is held for the whole operation, including the wait for the service, so two folder
    // operations never overlap.
    std::lock_guard lock(c.FolderLock);
    // An account number of 0 counts as not signed in, and the refusal carries the command's topic
    // so the right caption is shown.
    if (c.IdentitySnapshot().account_number == 0) return done(FolderOutcome::Refused(NoticeId::kNotSignedIn, topic));
    // An empty id (AddFolder) skips the lookup and passes an empty BackupFolder. A non-empty id
    // that is no longer in the account gives kNoSuchFolder.
    const std::optional<BackupFolder> folder = folder_id.empty() ? BackupFolder{} : FindFolder(c, folder_id);
    if (!folder) return done(FolderOutcome::Refused(NoticeId::kNoSuchFolder, topic));
    FolderRegistry registry = RegistryOf(c);
    done(operation(registry, *folder));
  });
}

using AccountSetUp = AccountOutcome (*)(const AccountPlace&, AccountForm, web::AccountInfo&);

// Registers or signs in; the account then becomes the client's own, as after the wizard.
void SetUpAccount(Controller& c, AccountSetUp set_up, AccountForm form, Done<AccountOutcome> done) {
  InBackground(c, [&c, set_up, form = std::move(form), done = std::move(done)](std::stop_token stop) {
    web::AccountInfo info;
    // The set-up function fills `info`, which is applied only on kSignedIn; `done` gets the
    // outcome in every case.
    const AccountOutcome outcome = set_up(PlaceOf(c, stop), form, info);
    if (outcome.result == AccountResult::kSignedIn) {
      c.ApplySignIn(info);
      c.flags.signed_in_by_wizard = true;
    }
    done(outcome);
  });
}

}  // namespace

void ClientApi::Register(AccountForm form, Done<AccountOutcome> done) {
  SetUpAccount(c_, &RegisterAccount, std::move(form), std::move(done));
}

void ClientApi::SignIn(AccountForm form, Done<AccountOutcome> done) {
  SetUpAccount(c_, &SignInAccount, std::move(form), std::move(done));
}

void ClientApi::SignInStored(Done<AccountOutcome> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token stop) {
    // The name and URL are filled before the request, so every failure below still reports which
    // account and which service were tried.
    const Identity who = c.IdentitySnapshot();
    AccountOutcome outcome;
    outcome.account_name = who.account_name;
    outcome.service_url = c.Web.base_url;
    const Controller::SignInOutcome signed_in = c.RequestSignIn(who, stop);
    // Unlike NotSignedIn, this path does not tell kNotHttps apart and gives no detail: any
    // undelivered reply is kUnreachable.
    if (!signed_in.info.delivered) {
      outcome.result = AccountResult::kUnreachable;
      return done(outcome);
    }
    if (signed_in.result != web::kAccountSignedIn) {
      // kAccountExists and every other code except kAccountRefused become kFailed.
      outcome.result = signed_in.result == web::kAccountRefused ? AccountResult::kRefused : AccountResult::kFailed;
      return done(outcome);
    }
    c.ApplySignIn(signed_in.info);
    outcome.account_number = signed_in.info.account_number;
    outcome.computer_number = signed_in.info.computer_number;
    // The identity is read again because ApplySignIn has just set the numbers and digest that the
    // index download needs.
    const Identity now = c.IdentitySnapshot();
    bool stored = false;
    {
      std::lock_guard lock(c.IndexLock);
      stored = index::GetNewData(c.Web, *c.SqliteDB, now.account_number, now.computer_number, now.password_digest,
                                 index::LastUpdateText(*c.SqliteDB), stop);
    }
    // kNoIndex still leaves the client signed in, since ApplySignIn has already run.
    outcome.result = stored ? AccountResult::kSignedIn : AccountResult::kNoIndex;
    done(outcome);
  });
}

void ClientApi::SignOut(Done<bool> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    store::IniFile ini(c.ConfigPath());
    ini.Write("app", "str3", "");  // without it no account is stored
    // A run is ended only when the file was saved; if saving fails the run goes on and `done` gets
    // false.
    const bool forgotten = ini.Save();
    if (forgotten) {
      base::WriteInfoLog("SignIn", "signed out; the stored account is forgotten");
      c.RequestShutdown(kRunEndedWithoutAccount);
    }
    done(forgotten);
  });
}

void ClientApi::ListFolders(Done<std::vector<BackupFolder>> done) {
  // Reads only the local database: nothing is sent and no sign-in is needed.
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) { done(AccountFolders(*c.SqliteDB)); });
}

void ClientApi::AddFolder(std::string path, Done<FolderOutcome> done) {
  OnFolder(c_, {}, NoticeTopic::kAddFolder,
           [path = std::move(path)](FolderRegistry& registry, const BackupFolder&) { return registry.Add(path); },
           std::move(done));
}

void ClientApi::BindFolder(std::string folder_id, std::string path, Done<FolderOutcome> done) {
  OnFolder(c_, std::move(folder_id), NoticeTopic::kBindFolder,
           [path = std::move(path)](FolderRegistry& registry, const BackupFolder& folder) {
             return registry.Bind(folder, path);
           },
           std::move(done));
}

void ClientApi::AcceptFolder(std::string folder_id, Done<FolderOutcome> done) {
  OnFolder(c_, std::move(folder_id), NoticeTopic::kAcceptFolder,
           [](FolderRegistry& registry, const BackupFolder& folder) { return registry.Accept(folder); },
           std::move(done));
}

void ClientApi::UnbindFolder(std::string folder_id, Done<FolderOutcome> done) {
  // Unbinding and permanent removal share the kRemoveFolder topic, so they show the same caption.
  OnFolder(c_, std::move(folder_id), NoticeTopic::kRemoveFolder,
           [](FolderRegistry& registry, const BackupFolder& folder) { return registry.Unbind(folder); },
           std::move(done));
}

void ClientApi::RemoveFolder(std::string folder_id, Done<FolderOutcome> done) {
  OnFolder(c_, std::move(folder_id), NoticeTopic::kRemoveFolder,
           [](FolderRegistry& registry, const BackupFolder& folder) { return registry.RemovePermanently(folder); },
           std::move(done));
}

void ClientApi::CountFolder(std::string path, Done<FolderCount> done) {
  InBackground(c_, [path = std::move(path), done = std::move(done)](std::stop_token stop) {
    // An empty path returns an empty count without walking any tree.
    done(path.empty() ? FolderCount{} : watch::CountFolderTree(path, std::move(stop)));
  });
}

void ClientApi::ReadOptions(Done<ClientOptions> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    ClientOptions options = store::ReadOptionSettings(c.ConfigPath(), c.MachineKey());
    // The entry itself says whether the client starts at log-in; the user may have removed it.
    options.run_at_startup = platform::IsAutostartEnabled();
    done(std::move(options));
  });
}

void ClientApi::WriteOptions(ClientOptions options, Done<bool> done) {
  InBackground(c_, [&c = c_, options = std::move(options), done = std::move(done)](std::stop_token) {
    // The autostart entry is written first, and its failure does not stop the configuration from
    // being saved; `done` is true only when both were written.
    const bool started_at_login = platform::SetAutostart(options.run_at_startup, platform::GetProgramPath());
    if (!started_at_login)
      base::WriteErrorLog("Options", "Cannot write the autostart entry " + platform::AutostartEntryPath());
    const bool saved = store::SaveOptionSettings(c.ConfigPath(), options, c.MachineKey());
    if (saved) {
      // The in-memory flags change only after the file was saved, so they never run ahead of what
      // the next start reads.
      c.flags.login_automatically = options.automatically;
      c.flags.inform = options.inform;
    } else {
      base::WriteErrorLog("Options", "Cannot write " + c.ConfigPath());
    }
    done(saved && started_at_login);
  });
}

void ClientApi::Unlink(Done<bool> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    // The flag is set before the shutdown is requested, so it is already in place when the run
    // ends; `done` always gets true.
    c.flags.unlink_at_exit = true;
    base::WriteInfoLog("SignIn", "unlinking this computer: the client ends, then forgets the account");
    c.RequestShutdown(kRunEndedUnlinked);
    done(true);
  });
}

void ClientApi::Status(Done<ClientStatus> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) { done(c.StatusNow()); });
}

void ClientApi::Pause(Done<bool> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    // A second Pause while already paused returns false and writes no log line.
    const bool changed = c.Pausing.Pause();
    if (changed) base::WriteInfoLog("Engine", "paused: no new transfer or change starts until resumed");
    done(changed);
  });
}

void ClientApi::Resume(Done<bool> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    const bool changed = c.Pausing.Resume();
    if (changed) base::WriteInfoLog("Engine", "resumed");
    done(changed);
  });
}

void ClientApi::AnswerQuestion(std::uint64_t question_id, bool yes) {
  // This is posted straight to the loop with no `done`, because answering a Question only needs
  // the loop.
  c_.RunOnLoop([&c = c_, question_id, yes] { c.AnswerQuestion(question_id, yes); });
}

void ClientApi::SiteLink(Done<std::string> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    const Identity who = c.IdentitySnapshot();
    // The current time goes into the link, so each call makes a link for that moment.
    done(web::SiteSignInLink(c.Web.base_url, who.account_name, who.password_digest, std::time(nullptr)));
  });
}

void ClientApi::HelpLink(Done<std::string> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) { done(web::HelpPageLink(c.Web.base_url)); });
}

void ClientApi::ForgotPasswordLink(Done<std::string> done) {
  InBackground(c_,
               [&c = c_, done = std::move(done)](std::stop_token) { done(web::ForgotPasswordLink(c.Web.base_url)); });
}

void ClientApi::SendVaneholdFolder(std::vector<ChosenFolder> folders, Done<bool> done) {
  InBackground(c_, [&c = c_, folders = std::move(folders), done = std::move(done)](std::stop_token) {
    // Before a sign-in nothing is sent and `done` gets false.
    if (c.IdentitySnapshot().account_number == 0) return done(false);
    std::vector<web::NewBackupFolder> made;
    // Each chosen folder gets a new GUID text as its folder id, and all of them go in one request.
    for (const ChosenFolder& folder : folders) made.push_back({base::NewGuidText(), folder.name, folder.path});
    const bool accepted = web::SendVaneholdFolder(c.ServiceCaller(), made);
    // Bindings this computer made itself are synced when the index lists them, not held back.
    if (accepted)
      for (const web::NewBackupFolder& folder : made) store::RecordBinding(*c.SqliteDB, folder.folder_id, folder.path);
    done(accepted);
  });
}

}  // namespace vh::app
