#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "web/document_calls.h"
#include "web/service_call.h"

namespace vh::web {

// The shared-folder requests: one attempt each, signed as each one's comment says; the callers
// decide on retries (the shares window asks twice for its lists, three times for a folder).

// The listings wait 5 s for their reply.
inline constexpr std::chrono::milliseconds kShareListTimeout{5000};

// The shares of other accounts this account was invited to: an XML document with the tables
// "sharefolder" and "sharefolderfriend". Sends the account name plain (not Base64), signs only
// the account number; the service checks that both name the same account. The caller parses
// the bytes (a refusal arrives as the text "0" and fails to parse).
DocumentReply GetOtherShareFolder(const Caller& caller, const std::string& user_name,
                                  std::chrono::milliseconds read_timeout);

// What a folder of a share holds: an XML document with "folderlist" (its folders) and
// "s3synchronize" (its files). The quirk: `userid` is the folder's owner, not the caller, and
// the signature covers the owner's number and the folder id but is made with the caller's own
// password; the service checks it against the owner and the share's members.
struct ShareItemsRequest {
  std::int64_t owner_id = 0;
  std::string folder_id;
};
DocumentReply GetShareItem(const Caller& caller, const ShareItemsRequest& request,
                           std::chrono::milliseconds read_timeout);

// Shares `folder_id` under the address `token`; the new share's id, nothing when refused or not
// delivered. Signs the account and folder; the address, the account name and the display name
// travel as Base64 and unsigned.
struct NewShareRequest {
  std::string folder_id;
  std::string token;
  std::string user_name;
  std::string display_name;
};
std::optional<std::int64_t> AddShareFolder(const Caller& caller, const NewShareRequest& request);

// Invites the contact `contact_id` (0: records the owner's own membership) to the share. The form
// carries `userid` twice, first and fourth; the signed values are the account, the contact and
// the share, in that order (not the order of the fields). Every text travels as Base64.
struct InvitationRequest {
  std::int64_t share_id = 0;
  std::int64_t contact_id = 0;
  std::string inviter_email;  // the account name
  std::string inviter_name;   // the display name
  std::string share_url;      // the share's public address
  std::string message;
  std::string share_name;     // the folder's name
  std::string invitee_name;
  std::string invitee_email;
};
bool SendMail(const Caller& caller, const InvitationRequest& request);

// Takes the contact off the share; signs the account, the share and the contact.
bool DelShareFolderFriend(const Caller& caller, std::int64_t share_id, std::int64_t contact_id);

// Ends the share with all its members; signs the account and the share.
bool DelShareFolder(const Caller& caller, std::int64_t share_id);

// Leaves another account's share; `user_name` (this account's name, sent as Base64) names who
// leaves. Signs the account and the share only.
bool LeaveShareFolder(const Caller& caller, std::int64_t share_id, const std::string& user_name);

}  // namespace vh::web
