#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "store/database.h"

namespace vh::service {

// An invitation to a share as it would have been mailed. The service has no mail server: each
// is kept in the table `outbox` and shown on the page "/outbox".
struct OutboxMessage {
  std::int64_t share_id = 0;
  std::string to_name, to_email;
  std::string from_name, from_email;
  std::string subject;
  std::string share_url;
  std::string message;
  std::string sent_at;
};

// The caller holds the transaction; false when not written.
bool RecordInvitation(store::Database& db, const OutboxMessage& message);

// `sender` shared the folder `folder_name` with you.
std::string InvitationSubject(std::string_view sender, std::string_view folder_name);

// The share's public page as the request's client reaches this service: "https://", the Host
// the request named (only host-name characters; the listening address otherwise), "/folder/"
// and the address.
std::string PublicFolderUrl(const httplib::Request& req, std::string_view token);

// The page "/outbox": every recorded invitation, newest first, as plain HTML, every text escaped.
std::string OutboxPage(store::Database& db);

}  // namespace vh::service
