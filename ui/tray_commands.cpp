/*
 * Builds the TrayCommands table that the tray's windows call, binding each entry to the ClientApi
 * method of matching purpose. Each lambda captures only a pointer to the api and forwards its
 * arguments and completion callback unchanged. The table therefore does no work of its own and is
 * cheap to copy. Results arrive however the api delivers its Done callbacks. The exit entry is the
 * caller's own function, not an api call.
 */
#include "ui/tray_commands.h"

namespace vh::ui {

// The result holds a pointer to api rather than a copy, so api must outlive this table and every
// copy made of it. Calling any entry after api is gone uses a dangling pointer.
TrayCommands CommandsOf(app::ClientApi& api, std::function<void()> exit) {
  using namespace app;
  // Each lambda captures this pointer by value, so the lambdas stay usable after this function
  // returns for as long as api itself lives.
  ClientApi* a = &api;
  // Designated initializers must name the members in TrayCommands' declaration order, and every
  // member is set here in that order. A member left out would stay an empty std::function. The
  // exit entry is empty when the caller passes an empty function, and ConfirmExit checks for that
  // before calling it.
  return {
      .site_link = [a](Done<std::string> done) { a->SiteLink(std::move(done)); },
      .help_link = [a](Done<std::string> done) { a->HelpLink(std::move(done)); },
      .exit = std::move(exit),
      .status = [a](Done<ClientStatus> done) { a->Status(std::move(done)); },
      .read_options = [a](Done<ClientOptions> done) { a->ReadOptions(std::move(done)); },
      .write_options = [a](ClientOptions options, Done<bool> done) {
        // The options arrive by value and are moved on, so no second copy is made here and the
        // caller's own copy is left untouched.
        a->WriteOptions(std::move(options), std::move(done));
      },
      .unlink = [a](Done<bool> done) { a->Unlink(std::move(done)); },
      .list_folders = [a](Done<std::vector<BackupFolder>> done) { a->ListFolders(std::move(done)); },
      .add_folder = [a](std::string path, Done<FolderOutcome> done) { a->AddFolder(std::move(path), std::move(done)); },
      .bind_folder = [a](std::string folder_id, std::string path, Done<FolderOutcome> done) {
        // Argument order follows BindFolder: the folder id comes first, then the local path it is
        // bound to.
        a->BindFolder(std::move(folder_id), std::move(path), std::move(done));
      },
      .unbind_folder = [a](std::string folder_id, Done<FolderOutcome> done) {
        a->UnbindFolder(std::move(folder_id), std::move(done));
      },
      .remove_folder = [a](std::string folder_id, Done<FolderOutcome> done) {
        a->RemoveFolder(std::move(folder_id), std::move(done));
      },
      .count_folder = [a](std::string path, Done<FolderCount> done) { a->CountFolder(std::move(path), std::move(done)); },
      .list_versions = [a](std::string path, Done<HistoryListing> done) {
        // The path is moved into the api call; the listing arrives later through done, not as a
        // return value.
        a->ListVersions(std::move(path), std::move(done));
      },
      .list_deleted_files = [a](Done<HistoryListing> done) { a->ListDeletedFiles(std::move(done)); },
      .list_deleted_versions = [a](FileVersion deleted, Done<HistoryListing> done) {
        // The deleted file's FileVersion record is passed on whole, as received.
        a->ListDeletedVersions(std::move(deleted), std::move(done));
      },
      .restore = [a](RestoreRequest request, Done<RestoreOutcome> done) {
        // The restore request is moved whole into the api call; what to restore and where is
        // decided by the api, not here.
        a->Restore(std::move(request), std::move(done));
      },
      .purge_deleted_file = [a](FileVersion deleted, Done<PurgeOutcome> done) {
        a->PurgeDeletedFile(std::move(deleted), std::move(done));
      },
      .empty_recycle_bin = [a](Done<PurgeOutcome> done) { a->EmptyRecycleBin(std::move(done)); },
      .list_events = [a](EventQuery query, Done<std::vector<EventRow>> done) {
        a->ListEvents(std::move(query), std::move(done));
      },
      .empty_events = [a](Done<bool> done) { a->EmptyEvents(std::move(done)); },
      .list_groups = [a](Done<std::vector<ContactGroup>> done) { a->ListGroups(std::move(done)); },
      .list_contacts = [a](ContactQuery query, Done<std::vector<Contact>> done) {
        // The query is handed to ListContacts as a named value rather than moved, so it is passed
        // however ListContacts' own signature takes it.
        a->ListContacts(query, std::move(done));
      },
      .add_group = [a](std::string name, Done<ContactOutcome> done) { a->AddGroup(std::move(name), std::move(done)); },
      .rename_group = [a](std::int64_t group_id, std::string name, Done<ContactOutcome> done) {
        // Group and contact ids are plain std::int64_t values passed by value; only strings and
        // forms are moved.
        a->RenameGroup(group_id, std::move(name), std::move(done));
      },
      .delete_group = [a](std::int64_t group_id, Done<ContactOutcome> done) {
        a->DeleteGroup(group_id, std::move(done));
      },
      .add_contact = [a](ContactForm form, Done<ContactOutcome> done) {
        a->AddContact(std::move(form), std::move(done));
      },
      .edit_contact = [a](std::int64_t contact_id, ContactForm form, Done<ContactOutcome> done) {
        a->EditContact(contact_id, std::move(form), std::move(done));
      },
      .delete_contact = [a](std::int64_t contact_id, Done<ContactOutcome> done) {
        a->DeleteContact(contact_id, std::move(done));
      },
      .list_links = [a](Done<LinkListing> done) { a->ListLinks(std::move(done)); },
      .list_link_files = [a](std::int64_t link_id, Done<LinkFilesListing> done) {
        // The link id selects which link's files are listed, and the listing comes back through
        // done.
        a->ListLinkFiles(link_id, std::move(done));
      },
      .open_file_link = [a](std::string path, Done<OpenedLink> done) {
        a->OpenFileLink(std::move(path), std::move(done));
      },
      .open_link_named = [a](std::string name, Done<OpenedLink> done) {
        a->OpenLinkNamed(std::move(name), std::move(done));
      },
      .update_link = [a](std::int64_t link_id, std::string name, std::string summary, Done<LinkResult> done) {
        // Both strings are moved and the link id is copied, in the same order as UpdateLink's
        // parameters.
        a->UpdateLink(link_id, std::move(name), std::move(summary), std::move(done));
      },
      .add_link_file = [a](std::int64_t link_id, std::string path, Done<LinkResult> done) {
        a->AddLinkFile(link_id, std::move(path), std::move(done));
      },
      .remove_link_file = [a](LinkedFile file, Done<LinkResult> done) {
        a->RemoveLinkFile(std::move(file), std::move(done));
      },
      .delete_link = [a](std::int64_t link_id, Done<LinkResult> done) { a->DeleteLink(link_id, std::move(done)); },
      .list_backed_up_folder = [a](std::string path, Done<BackedUpFolder> done) {
        a->ListBackedUpFolder(std::move(path), std::move(done));
      },
      .referral_link = [a](Done<ReferralLink> done) { a->GetReferralLink(std::move(done)); },
      .list_referred_friends = [a](Done<ReferralListing> done) { a->ListReferredFriends(std::move(done)); },
      .list_shares = [a](Done<ShareListing> done) { a->ListShares(std::move(done)); },
      .open_folder_share = [a](std::string path, Done<FolderShare> done) {
        a->OpenFolderShare(std::move(path), std::move(done));
      },
      .share_folder = [a](ShareFolderRequest request, Done<ShareFolderOutcome> done) {
        a->ShareFolder(std::move(request), std::move(done));
      },
      .remove_share_member = [a](std::string path, std::string email, Done<ShareResult> done) {
        a->RemoveShareMember(std::move(path), std::move(email), std::move(done));
      },
      .unshare = [a](std::string path, Done<ShareResult> done) { a->Unshare(std::move(path), std::move(done)); },
      .leave_share = [a](index::TShareFoldInfo share, Done<ShareResult> done) {
        // Share entries pass the index records TShareFoldInfo and TShareFileInfo on whole, moved
        // into the api call.
        a->LeaveShare(std::move(share), std::move(done));
      },
      .browse_share = [a](index::TShareFoldInfo folder, Done<ShareContents> done) {
        a->BrowseShare(std::move(folder), std::move(done));
      },
      .fetch_shared_file = [a](index::TShareFileInfo file, std::string to_folder, Done<FetchOutcome> done) {
        // The destination folder follows the file record as a plain string path, and done receives
        // the FetchOutcome.
        a->FetchSharedFile(std::move(file), std::move(to_folder), std::move(done));
      },
  };
}

}  // namespace vh::ui
