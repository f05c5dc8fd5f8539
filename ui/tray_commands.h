#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/client_api.h"

namespace vh::ui {

// What the tray asks of the client it shows.
struct TrayCommands {
  // ClientApi::SiteLink: the web site's sign-in link for the account.
  std::function<void(app::Done<std::string>)> site_link;
  // ClientApi::HelpLink: the service's help page.
  std::function<void(app::Done<std::string>)> help_link;
  // Ends the client's run (the answer Yes to the exit dialog).
  std::function<void()> exit;
  // ClientApi::Status: the account's figures for the service centre.
  std::function<void(app::Done<app::ClientStatus>)> status;
  // ClientApi::ReadOptions, WriteOptions and Unlink: the options page's.
  std::function<void(app::Done<app::ClientOptions>)> read_options;
  std::function<void(app::ClientOptions, app::Done<bool>)> write_options;
  std::function<void(app::Done<bool>)> unlink;
  // ClientApi's backup folder commands: the folders page's.
  std::function<void(app::Done<std::vector<app::BackupFolder>>)> list_folders;
  std::function<void(std::string path, app::Done<app::FolderOutcome>)> add_folder;
  std::function<void(std::string folder_id, std::string path, app::Done<app::FolderOutcome>)> bind_folder;
  std::function<void(std::string folder_id, app::Done<app::FolderOutcome>)> unbind_folder;
  std::function<void(std::string folder_id, app::Done<app::FolderOutcome>)> remove_folder;
  std::function<void(std::string path, app::Done<app::FolderCount>)> count_folder;
  // ClientApi's history commands: the versions, recycle bin and events pages'.
  std::function<void(std::string path, app::Done<app::HistoryListing>)> list_versions;
  std::function<void(app::Done<app::HistoryListing>)> list_deleted_files;
  std::function<void(app::FileVersion deleted, app::Done<app::HistoryListing>)> list_deleted_versions;
  std::function<void(app::RestoreRequest, app::Done<app::RestoreOutcome>)> restore;
  std::function<void(app::FileVersion deleted, app::Done<app::PurgeOutcome>)> purge_deleted_file;
  std::function<void(app::Done<app::PurgeOutcome>)> empty_recycle_bin;
  std::function<void(app::EventQuery, app::Done<std::vector<app::EventRow>>)> list_events;
  std::function<void(app::Done<bool>)> empty_events;
  // ClientApi's address book commands: the contacts window's.
  std::function<void(app::Done<std::vector<app::ContactGroup>>)> list_groups;
  std::function<void(app::ContactQuery, app::Done<std::vector<app::Contact>>)> list_contacts;
  std::function<void(std::string name, app::Done<app::ContactOutcome>)> add_group;
  std::function<void(std::int64_t group_id, std::string name, app::Done<app::ContactOutcome>)> rename_group;
  std::function<void(std::int64_t group_id, app::Done<app::ContactOutcome>)> delete_group;
  std::function<void(app::ContactForm, app::Done<app::ContactOutcome>)> add_contact;
  std::function<void(std::int64_t contact_id, app::ContactForm, app::Done<app::ContactOutcome>)> edit_contact;
  std::function<void(std::int64_t contact_id, app::Done<app::ContactOutcome>)> delete_contact;
  // ClientApi's file link and referral commands: the links window, the link editor with its file
  // picker, and the referral page's.
  std::function<void(app::Done<app::LinkListing>)> list_links;
  std::function<void(std::int64_t link_id, app::Done<app::LinkFilesListing>)> list_link_files;
  std::function<void(std::string path, app::Done<app::OpenedLink>)> open_file_link;
  std::function<void(std::string name, app::Done<app::OpenedLink>)> open_link_named;
  std::function<void(std::int64_t link_id, std::string name, std::string summary, app::Done<app::LinkResult>)>
      update_link;
  std::function<void(std::int64_t link_id, std::string path, app::Done<app::LinkResult>)> add_link_file;
  std::function<void(app::LinkedFile, app::Done<app::LinkResult>)> remove_link_file;
  std::function<void(std::int64_t link_id, app::Done<app::LinkResult>)> delete_link;
  std::function<void(std::string path, app::Done<app::BackedUpFolder>)> list_backed_up_folder;
  std::function<void(app::Done<app::ReferralLink>)> referral_link;
  std::function<void(app::Done<app::ReferralListing>)> list_referred_friends;
  // ClientApi's shared folder commands: the shared folders page's and the windows that share a
  // folder, manage its members and end its sharing.
  std::function<void(app::Done<app::ShareListing>)> list_shares;
  std::function<void(std::string path, app::Done<app::FolderShare>)> open_folder_share;
  std::function<void(app::ShareFolderRequest, app::Done<app::ShareFolderOutcome>)> share_folder;
  std::function<void(std::string path, std::string email, app::Done<app::ShareResult>)> remove_share_member;
  std::function<void(std::string path, app::Done<app::ShareResult>)> unshare;
  std::function<void(index::TShareFoldInfo share, app::Done<app::ShareResult>)> leave_share;
  std::function<void(index::TShareFoldInfo folder, app::Done<app::ShareContents>)> browse_share;
  std::function<void(index::TShareFileInfo file, std::string to_folder, app::Done<app::FetchOutcome>)>
      fetch_shared_file;
};

// Every command given to `api`, which outlives them; `exit` ends the run.
TrayCommands CommandsOf(app::ClientApi& api, std::function<void()> exit);

}  // namespace vh::ui
