#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database.h"

namespace vh::service {

struct Account {
  std::int64_t id = 0;
  std::string username;
  std::string password_digest;  // secret: never logged
  std::string display_name;
  std::string registered_at;
  std::int64_t quota_gib = 0;
  std::int64_t used_bytes = 0;
  std::string account_type;
  std::string setup_code;
  std::string public_key;
  std::string private_key;  // secret: never logged
};

// What registration supplies; the number, time, usage and codes are the service's.
struct NewAccount {
  std::string username;
  std::string password_digest;
  std::string display_name;
  std::int64_t quota_gib = 0;
  std::string public_key;
  std::string private_key;
};

struct Computer {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  std::string name;
  bool registered_now = false;  // true when this call created it (its first sign-in)
};

// Exact name: the client signs with the name as typed.
std::optional<Account> FindAccountByName(store::Database& db, std::string_view username);
std::optional<Account> FindAccountById(store::Database& db, std::int64_t account_id);
// Whether registration must refuse the name: taken in any ASCII case.
bool AccountNameTaken(store::Database& db, std::string_view username);

// Inserts the account; the caller holds the transaction. Nothing on failure.
std::optional<Account> CreateAccount(store::Database& db, const NewAccount& account);

// The account's computer of that name, registered when missing (same name, same number). The
// reported address and language are kept up to date. The caller holds the transaction.
std::optional<Computer> FindOrRegisterComputer(store::Database& db, std::int64_t account_id,
                                               std::string_view computer_name, std::string_view mac,
                                               std::string_view language);

}  // namespace vh::service
