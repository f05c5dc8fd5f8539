/*
 * Reads and writes the service's account and computer rows. Lookups by name or by number share one
 * column list and one helper that turns the first result row into an Account. Creation inserts a
 * row and reads it back by its new number. Computers are found by account and name, or inserted.
 * Every write expects the caller to hold the transaction.
 */
#include "service/accounts.h"

#include "service/time_text.h"

namespace vh::service {
namespace {

// FirstAccount reads each of these columns back by name, so a column added here needs a matching
// read there.
constexpr std::string_view kAccountColumns =
    "account_id, username, password_digest, display_name, registered_at, quota_gib, used_bytes, "
    "account_type, setup_code, public_key, private_key";

// An empty result gives nothing. Only the first row is read, so a condition matching several rows
// yields the first.
std::optional<Account> FirstAccount(store::ResultTable rows) {
  if (rows.Eof()) return std::nullopt;
  Account a;
  a.id = rows.AsInt("account_id");
  a.username = rows.AsString("username");
  a.password_digest = rows.AsString("password_digest");
  a.display_name = rows.AsString("display_name");
  a.registered_at = rows.AsString("registered_at");
  a.quota_gib = rows.AsInt("quota_gib");
  a.used_bytes = rows.AsInt("used_bytes");
  a.account_type = rows.AsString("account_type");
  a.setup_code = rows.AsString("setup_code");
  a.public_key = rows.AsString("public_key");
  a.private_key = rows.AsString("private_key");
  return a;
}

// `where` is pasted into the SQL text, so it must be one of the fixed conditions below, with
// exactly one placeholder, which `key` fills.
std::optional<Account> QueryAccount(store::Database& db, std::string_view where, store::Value key) {
  const std::string sql =
      "SELECT " + std::string(kAccountColumns) + " FROM accounts WHERE " + std::string(where);
  return FirstAccount(db.Query(sql, {std::move(key)}));
}

}  // namespace

std::optional<Account> FindAccountByName(store::Database& db, std::string_view username) {
  // COLLATE BINARY overrides the column's case-blind collation, so "Ann@x" does not find "ann@x".
  return QueryAccount(db, "username = ? COLLATE BINARY", std::string(username));
}

std::optional<Account> FindAccountById(store::Database& db, std::int64_t account_id) {
  return QueryAccount(db, "account_id = ?", account_id);
}

bool AccountNameTaken(store::Database& db, std::string_view username) {
  // The column's NOCASE collation applies.
  return db.Query("SELECT 1 FROM accounts WHERE username = ?", {std::string(username)}).Count() > 0;
}

std::optional<Account> CreateAccount(store::Database& db, const NewAccount& account) {
  // Usage starts at 0, account type and setup code at '1', and the registration time is the
  // service's clock.
  auto rows = db.Query(
      "INSERT INTO accounts (username, password_digest, display_name, registered_at, quota_gib, "
      "used_bytes, account_type, setup_code, public_key, private_key) "
      "VALUES (?, ?, ?, ?, ?, 0, '1', '1', ?, ?) RETURNING account_id",
      {account.username, account.password_digest, account.display_name, ServiceTimeNow(),
       account.quota_gib, account.public_key, account.private_key});
  if (rows.Eof()) return std::nullopt;
  // Reading the row back gives the caller the values the service set too, exactly as a later
  // lookup would see them.
  return FindAccountById(db, rows.AsInt("account_id"));
}

std::optional<Computer> FindOrRegisterComputer(store::Database& db, std::int64_t account_id,
                                               std::string_view computer_name, std::string_view mac,
                                               std::string_view language) {
  Computer computer{0, account_id, std::string(computer_name), false};
  auto found = db.Query("SELECT computer_id FROM computers WHERE account_id = ? AND computer_name = ?",
                        {account_id, computer.name});
  // A known computer keeps its number. A failed update of address and language returns nothing
  // rather than the old record.
  if (!found.Eof()) {
    computer.id = found.AsInt("computer_id");
    if (!db.Execute("UPDATE computers SET mac = ?, language = ? WHERE computer_id = ?",
                    {std::string(mac), std::string(language), computer.id}))
      return std::nullopt;
    return computer;
  }
  auto inserted = db.Query(
      "INSERT INTO computers (account_id, computer_name, mac, language, first_seen) "
      "VALUES (?, ?, ?, ?, ?) RETURNING computer_id",
      {account_id, computer.name, std::string(mac), std::string(language), ServiceTimeNow()});
  if (inserted.Eof()) return std::nullopt;
  computer.id = inserted.AsInt("computer_id");
  // Only this insert path sets registered_now; the found path leaves it false.
  computer.registered_now = true;
  return computer;
}

}  // namespace vh::service
