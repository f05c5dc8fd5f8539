#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "service/accounts.h"
#include "store/database.h"

namespace vh::service {

// The creation statements of the service's own state; idempotent, so an existing file only gains
// what is missing.
std::string_view ServiceSchema();

// Opens (creating when missing) `data_dir`/service.db. Throws store::DatabaseError.
std::unique_ptr<store::Database> OpenServiceDatabase(const std::string& data_dir);

// The account whose storage access key (public key) this is; keys match exactly.
std::optional<Account> FindAccountByStorageKey(store::Database& db, std::string_view public_key);

}  // namespace vh::service
