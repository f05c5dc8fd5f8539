#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index/share_listing.h"

namespace vh::app {

// Folder sharing: the folders this account shares (kept in the local tables `sharefolder` and
// `sharefolderfriend`, which every index download replaces with the service's view) and the
// folders other accounts share with it (asked of the service each time, never stored).

enum class ShareResult {
  kDone,
  kNotSignedIn,
  kNotABackupFolder,  // the path is no live folder of a backup folder held here
  kNotShared,         // the folder (or the share named) is not one of this account's shares
  kNoSuchMember,      // the e-mail address is not a member of the share
  kFailed,            // the service refused, or every attempt failed
};

// A member of an own share. The owner's own row (contact 0) comes first when the service has it.
struct ShareMember {
  std::int64_t contact_id = 0;
  std::string email;
  std::string name;        // the contact's name here; empty when it is no contact (the owner)
  std::string invited_at;  // as stored: the service's time, or this computer's when invited here
};

struct OwnShare {
  std::int64_t share_id = 0;
  std::string folder_id;
  std::string folder_name;
  std::string local_path;  // the folder here
  std::string token;       // the share's address
  std::string url;         // its public page: the service's address + "/folder/" + token
  std::string remark;      // the message of the invitations
  std::string created_at;
  std::vector<ShareMember> members;
};

struct ShareListing {
  ShareResult result = ShareResult::kFailed;  // kDone or kNotSignedIn
  std::vector<OwnShare> own;                  // oldest first
  // False when both attempts at the joined shares failed: `joined` is then empty, and the
  // window says "We encountered an internal error. Please try again.".
  bool joined_listed = false;
  // Newest invitation first; each is shown as its foldername + "(Invited by " + sSurname + ")".
  std::vector<index::TShareFoldInfo> joined;
  std::vector<index::TShareFoldFriend> joined_members;  // kept, not shown
  // Who listed them: an item is the account's own when its owner is `account_id`; the own
  // folders are browsed and their files fetched under these names.
  std::int64_t account_id = 0;
  std::string account_name;
  std::string display_name;  // as invitations name the owner
};

// Shares a folder of a backup folder held here, or (when it is shared already) invites more.
struct ShareFolderRequest {
  std::string path;                 // the folder here
  std::vector<std::string> emails;  // whom to invite, in order
  std::string message;              // the personal message of the invitations
  // A new share's address as OpenFolderShare offered it, so the address shown before the share
  // exists is the one it gets; empty (or not such an address): a new one is made.
  std::string token;
};

// The share of one folder here, for the window that shares it or manages its members.
struct FolderShare {
  ShareResult result = ShareResult::kFailed;  // kDone, kNotSignedIn or kNotABackupFolder
  bool shared = false;  // the folder is one of this account's shares already
  // Shared: as the local tables hold it. Not shared yet: the folder (id, name, path) and the
  // address it would get (token and url), share id 0 and no members.
  OwnShare share;
  std::string account_name;  // the owner's own member row
  std::string display_name;  // as invitations name the owner
};

enum class InviteResult {
  kInvited,
  kAlreadyMember,  // invited before: not sent again
  kOwnAddress,     // the account's own address: nothing to do
  kBadAddress,     // not an e-mail address ("The Email you entered is incorrect.")
  kContactFailed,  // the address is no contact yet, and the service did not make it one
  kInviteFailed,   // the service refused the invitation
};

struct Invitation {
  std::string email;
  InviteResult result = InviteResult::kInviteFailed;
};

struct ShareFolderOutcome {
  // kDone (the share exists; see each invitation), kNotSignedIn, kNotABackupFolder, or kFailed
  // when the service did not make the share (nothing was sent).
  ShareResult result = ShareResult::kFailed;
  bool created = false;  // made by this command, not shared before
  OwnShare share;        // as the local tables hold it afterwards
  std::vector<Invitation> invitations;  // one per requested address, in order
};

// What a shared folder holds: for an own folder from the local index, for another account's from
// the service (three attempts of 5 s).
struct ShareContents {
  ShareResult result = ShareResult::kFailed;  // kDone, kNotSignedIn, kFailed
  std::vector<index::TShareFoldInfo> folders;
  std::vector<index::TShareFileInfo> files;
};

enum class FetchResult {
  kQueued,        // handed to the download worker
  kAlreadyThere,  // the target holds that content already: nothing queued
  kOccupied,      // a different file is at the target: it is never replaced, nothing queued
  kNotSignedIn,
  kNoSuchFolder,  // the chosen folder is not an existing folder
  kBadName,       // the file's name could not be an entry of a folder here
};

struct FetchOutcome {
  FetchResult result = FetchResult::kNotSignedIn;
  std::string target;  // the path the file is written to
};

}  // namespace vh::app
