#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/account_setup.h"
#include "app/client_status.h"
#include "app/contacts.h"
#include "app/folder_registry.h"
#include "app/history.h"
#include "app/links.h"
#include "app/referral.h"
#include "app/share.h"
#include "watch/file_ops.h"

namespace vh::app {

class Controller;

// A folder picked to become a backup folder: its name in the account and its path here.
struct ChosenFolder {
  std::string name;
  std::string path;
};

// What a folder holds: files, folders and bytes of its whole tree.
using FolderCount = watch::TreeCount;

// How a command hands back its result: called once, on one of the engine's threads, never on
// the caller's; a window passes it on to its own thread.
template <typename Result>
using Done = std::function<void(Result)>;

// The commands a window or the command line may give the client. Each returns at once and
// delivers its result through `done`; none waits on the caller's thread, and none asks the
// user anything: a question is the caller's, asked before the command.
class ClientApi {
 public:
  explicit ClientApi(Controller& controller) : c_(controller) {}

  // Account. Registering and signing in store the account in the configuration and make it
  // the client's own; the form is checked as the sign-up page checks it.
  void Register(AccountForm form, Done<AccountOutcome> done);
  void SignIn(AccountForm form, Done<AccountOutcome> done);
  // Signs in with the stored account and reads the account's backup folders from the service;
  // for a client whose start-up chain is not running (the command line on a stopped client).
  void SignInStored(Done<AccountOutcome> done);
  // Unlinks this computer: forgets the stored password and ends the run.
  void SignOut(Done<bool> done);

  // The backup folders: the registry's operations, by folder id. Each waits for the service
  // away from the loop; a folder added, bound or accepted while the engine runs is synchronised
  // and watched at once.
  void ListFolders(Done<std::vector<BackupFolder>> done);
  void AddFolder(std::string path, Done<FolderOutcome> done);
  void BindFolder(std::string folder_id, std::string path, Done<FolderOutcome> done);
  void AcceptFolder(std::string folder_id, Done<FolderOutcome> done);
  void UnbindFolder(std::string folder_id, Done<FolderOutcome> done);
  void RemoveFolder(std::string folder_id, Done<FolderOutcome> done);
  // Counts the tree at `path` (a backup folder's local path), hidden entries included and links
  // not followed; a missing or empty path counts nothing.
  void CountFolder(std::string path, Done<FolderCount> done);

  // Options. Writing saves the configuration and the autostart entry; the proxy applies to the
  // next request, "Login Automatically" to the next start. False when either was not written.
  void ReadOptions(Done<ClientOptions> done);
  void WriteOptions(ClientOptions options, Done<bool> done);
  // Unlinks this computer: the run ends (kRunEndedUnlinked), then the local tables are emptied
  // and the configuration removed, so the next start finds no account. The service is not told.
  void Unlink(Done<bool> done);

  void Status(Done<ClientStatus> done);
  // No new transfer or change starts while paused; what runs finishes. True when it changed.
  void Pause(Done<bool> done);
  void Resume(Done<bool> done);

  // The answer to a Question event.
  void AnswerQuestion(std::uint64_t question_id, bool yes);
  // The web site's sign-in link for this account, made now.
  void SiteLink(Done<std::string> done);
  // The service's help page, and its page for a forgotten password.
  void HelpLink(Done<std::string> done);
  void ForgotPasswordLink(Done<std::string> done);
  // The further folders a new user picks in the first-run wizard, made backup folders of the
  // account bound here in one request, all or none. False when the service did not take them.
  // They come with the next index download, and are watched then; until then only their
  // bindings are noted as this computer's own.
  void SendVaneholdFolder(std::vector<ChosenFolder> folders, Done<bool> done);

  // History. The versions the service keeps of the file at `path` (a file of a backup folder
  // held here), two attempts of 5 s each.
  void ListVersions(std::string path, Done<HistoryListing> done);
  // The recycle bin: the account's deleted files, each with its path here, two attempts of 10 s.
  void ListDeletedFiles(Done<HistoryListing> done);
  // The versions of a deleted file (folder id and name of a recycle bin row), five attempts of
  // 60 s: the service may take long over a large history.
  void ListDeletedVersions(FileVersion deleted, Done<HistoryListing> done);
  // Queues a download of the version to its place or to a chosen folder. The target gets it
  // under a temporary name renamed into place; content there that is not backed up is moved
  // aside under a conflict name first. In a backup folder the restored content then goes up as
  // the file's newest version, which the other computers receive.
  void Restore(RestoreRequest request, Done<RestoreOutcome> done);
  // Purges a deleted file (folder id and name of a recycle bin row), or the whole recycle bin,
  // from the service; their objects go once no remaining version names them.
  void PurgeDeletedFile(FileVersion deleted, Done<PurgeOutcome> done);
  void EmptyRecycleBin(Done<PurgeOutcome> done);
  // The client's own history of events, newest first; emptying it does not stop new ones.
  void ListEvents(EventQuery query, Done<std::vector<EventRow>> done);
  void EmptyEvents(Done<bool> done);

  // The address book: contact groups and contacts. The lists read this computer's tables,
  // which the index download replaces with the service's copy at every sign-in. Each change is
  // checked first as the contacts window checks it (app/contact_rules.h; a refused one sends
  // nothing), then sent once, and written to the local tables only once the service accepted it.
  // Ids are the service's, as listed.
  // The groups in the order they were stored here.
  void ListGroups(Done<std::vector<ContactGroup>> done);
  // The contacts the query selects, most recently used first, with their group's name.
  void ListContacts(ContactQuery query, Done<std::vector<Contact>> done);
  // A new group under the name as given (untrimmed): kDone with its id, kEmptyGroupName,
  // kGroupExists, kFailed or kNotSignedIn.
  void AddGroup(std::string name, Done<ContactOutcome> done);
  // The trimmed name: kDone, kUnchanged (nothing sent), kEmptyGroupName, kGroupExists,
  // kNoSuchGroup, kFailed or kNotSignedIn.
  void RenameGroup(std::int64_t group_id, std::string name, Done<ContactOutcome> done);
  // The group goes; its contacts stay, in no group (both tables in one transaction). kDone,
  // kNoSuchGroup, kFailed or kNotSignedIn. Ask the user first (presentation's question).
  void DeleteGroup(std::int64_t group_id, Done<ContactOutcome> done);
  // The trimmed name and the address as given: kDone with the new contact's id,
  // kEmptyContactName, kBadEmail, kNoSuchGroup, kFailed or kNotSignedIn. The share dialog's
  // "Add" passes its own pattern, the address before "@" as the name, and group 0.
  void AddContact(ContactForm form, Done<ContactOutcome> done);
  // As AddContact, for a contact held here (else kNoSuchContact).
  void EditContact(std::int64_t contact_id, ContactForm form, Done<ContactOutcome> done);
  // kDone, kNoSuchContact, kFailed or kNotSignedIn. Ask the user first.
  void DeleteContact(std::int64_t contact_id, Done<ContactOutcome> done);

  // File links: public addresses on the service through which anyone downloads the files on
  // them. Links live on the service only; each listing is asked for twice at most (the second
  // time only after a failure). A path names a file of a folder this computer's index holds.
  // The account's links, in the order they were made; kDone, kFailed or kNotSignedIn.
  void ListLinks(Done<LinkListing> done);
  // The files of one link, each with its path and size here (files of folders this computer's
  // index does not hold are left out); kDone, kFailed or kNotSignedIn.
  void ListLinkFiles(std::int64_t link_id, Done<LinkFilesListing> done);
  // The link of the file at `path` with its files: the account's link that holds the file, or a
  // new one named after the file with a new random address and the file on it. kDone,
  // kNotInBackupFolder (nothing sent), kFailed or kNotSignedIn.
  void OpenFileLink(std::string path, Done<OpenedLink> done);
  // The account's (newest) link of that name with its files, for editing; kDone, kFailed (no
  // such link among them) or kNotSignedIn.
  void OpenLinkNamed(std::string name, Done<OpenedLink> done);
  // Renames the link (the name trimmed) and replaces its summary; kEmptyName when the trimmed
  // name is empty (nothing sent), kDone, kFailed or kNotSignedIn.
  void UpdateLink(std::int64_t link_id, std::string name, std::string summary, Done<LinkResult> done);
  // Puts the file at `path` on the link (already there: done, nothing changes); kDone,
  // kNotInBackupFolder, kFailed or kNotSignedIn. The editor adds its new rows one by one in
  // order and stops at the first failure.
  void AddLinkFile(std::int64_t link_id, std::string path, Done<LinkResult> done);
  // Takes a listed file off its link; kDone, kFailed or kNotSignedIn. Ask the user first.
  void RemoveLinkFile(LinkedFile file, Done<LinkResult> done);
  // Deletes the link: its address answers "not found" from then on and is never used again.
  // kDone, kFailed or kNotSignedIn. Ask the user first.
  void DeleteLink(std::int64_t link_id, Done<LinkResult> done);
  // The folder at `path` for the link editor's file picker, read from this computer's index and
  // disk; nothing is sent. A path the index does not hold lists its folders and no file.
  void ListBackedUpFolder(std::string path, Done<BackedUpFolder> done);

  // Referral. The account's referral link (the service's base URL and the link's path), two
  // attempts; not found when not signed in or both failed.
  void GetReferralLink(Done<ReferralLink> done);
  // The friends who registered through the link, in the service's order, two attempts; not
  // listed when not signed in or both failed.
  void ListReferredFriends(Done<ReferralListing> done);

  // Shared folders (see share.h). Every command answers kNotSignedIn before the first sign-in.
  //
  // The folders this account shares, from the local tables, and those other accounts share with
  // it, asked of the service (two attempts of 5 s; joined_listed says whether they came).
  void ListShares(Done<ShareListing> done);
  // Shares the folder at `request.path` (a live folder of a backup folder held here) when it is
  // not shared yet: a new address made at random, the share made with the service, the local
  // rows written, the owner's own membership recorded. Then invites each address in order: an
  // address that is no contact yet becomes one first (in no group, named after the part before
  // its "@"), and an invitation the service takes is written as a member row. A member invited
  // before is not invited again. kFailed (nothing sent) when the service refused the share.
  void ShareFolder(ShareFolderRequest request, Done<ShareFolderOutcome> done);
  // The share of the folder at `path` (a live folder of a backup folder held here), or, when it
  // is not shared, what sharing it would make: nothing is sent.
  void OpenFolderShare(std::string path, Done<FolderShare> done);
  // Takes the member with this e-mail address off the share of the folder at `path`: kDone,
  // kNotShared, kNoSuchMember (the owner's own row is none), kFailed (the service refused;
  // nothing changed here).
  void RemoveShareMember(std::string path, std::string email, Done<ShareResult> done);
  // Stops sharing the folder at `path`: the service ends the share, then the share's local rows
  // go in one transaction. kDone, kNotShared, kFailed (nothing changed here).
  void Unshare(std::string path, Done<ShareResult> done);
  // Leaves a share another account made (a row of ShareListing::joined): kDone, kNotShared (an
  // own share, or no share), kFailed.
  void LeaveShare(index::TShareFoldInfo share, Done<ShareResult> done);
  // What a shared folder holds: a row of ShareListing::joined or of a previous browse's folders,
  // or an own folder (UserId = this account, Folderid set), read from the local index.
  void BrowseShare(index::TShareFoldInfo folder, Done<ShareContents> done);
  // Queues the download of a browsed file into `to_folder` (an existing folder) under its own
  // name, decrypted with its owner's file key. Nothing is queued when the target holds that
  // content already, or holds another file (never replaced). The download is not indexed: the
  // folder need not be a backup folder.
  void FetchSharedFile(index::TShareFileInfo file, std::string to_folder, Done<FetchOutcome> done);

 private:
  Controller& c_;
};

// Waits for a command's result: for callers without a loop of their own (the command line).
template <typename Result, typename Command>
Result Await(Command command) {
  std::promise<Result> promise;
  std::future<Result> result = promise.get_future();
  command([&promise](Result value) { promise.set_value(std::move(value)); });
  return result.get();
}

}  // namespace vh::app
