#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/fields.h"
#include "service/backup_folders.h"
#include "service/endpoint.h"
#include "service/folder_tree.h"
#include "service/signed_form.h"
#include "store/database.h"

namespace vh::service {

// What a signed endpoint checks before its own work, in this order: the form and its signature,
// then (inside the transaction, when it asks for one) the computer and the folder it names.
struct SignedEndpointRules {
  std::vector<std::string_view> required;       // each exactly once
  std::vector<std::string_view> signed_fields;  // joined in this order
  bool transaction = false;  // the handler's reads and writes are one step; it commits
  bool own_computer = false; // `pcid` must be one of the signer's computers
  enum class Folder { kNone, kOfAccount, kBackupFolder };
  Folder folder = Folder::kNone;
  std::string_view folder_field = protocol::field::kFolderId;
  // The index download has always named a missing field on line 1 of its "0".
  bool name_missing_field = false;
  // Fields the request carries twice by design; accepted when both copies agree.
  std::vector<std::string_view> sent_twice;
  // "username" carries Base64 data here (a share's owner name), so it does not name the signer.
  bool username_is_data = false;
};

// A signed request that passed its endpoint's rules.
struct SignedCall {
  ServiceContext& context;
  const httplib::Request& req;
  const RequestForm& form;  // for the optional fields
  SignedForm signed_form;
  std::int64_t account = 0;
  std::int64_t computer = 0;                  // with own_computer
  std::optional<FolderNode> folder;           // with Folder::kOfAccount
  std::optional<BackupFolder> backup_folder;  // with Folder::kBackupFolder
  std::optional<store::Transaction> transaction;

  store::Database& db() const { return context.db; }
  const std::string& operator[](std::string_view name) const { return signed_form[name]; }
  void Commit() { transaction->Commit(); }
};

using SignedHandler = std::function<EndpointReply(SignedCall&)>;

// A signed POST endpoint: refuses with "0" (and a note for the log) what breaks `rules`, and
// otherwise answers what `handler` does.
void AddSignedEndpoint(httplib::Server& server, ServiceContext& context, const char* path,
                       SignedEndpointRules rules, SignedHandler handler);

}  // namespace vh::service
