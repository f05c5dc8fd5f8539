/*
 * Defines the service database's schema as one SQLite statement text and opens the database file
 * with it. FindAccountByStorageKey then maps an object-store access key to an account on such an
 * opened database. OpenServiceDatabase hands the whole schema text to store::Database::Open
 * together with the file path. The key lookup reads only the account number and leaves loading the
 * full account to FindAccountById, so each lookup runs two queries.
 */
#include "service/service_database.h"

namespace vh::service {

// Returns a view of a string literal, whose storage is static, so the view stays valid for the
// whole run. Every statement is CREATE ... IF NOT EXISTS, so running the text on an existing file
// creates only the missing tables and indexes. A table that already exists keeps its columns, so
// adding a column to a CREATE TABLE here leaves that table unchanged in an existing file. In
// SQLite, AUTOINCREMENT remembers the largest id a table ever gave out, so ids only grow and are
// not given out again after a delete; the never-reused rules below rest on this.
std::string_view ServiceSchema() {
  // The raw literal's sql delimiter lets the text carry quotes, parentheses and -- comments
  // without escapes; it ends only at the closing )sql" pair. COLLATE NOCASE folds only the 26
  // ASCII letters: alice@x and ALICE@x collide in accounts.username, while names that differ only
  // in a non-ASCII letter do not. s3_objects.key_hex keeps the keys' byte order because each byte
  // becomes two lower-case digits of fixed width. For example, key "ab" is 6162 and key "b" is 62,
  // and 6162 sorts before 62 just as 'a' sorts before 'b'. Together with bucket, it allows one row
  // per key in each bucket.
  return R"sql(
-- One row per account. Written by registration; read by sign-in and by the verification of every
-- signed request (the password digest is the signing key). The password itself is never kept.
-- Names are unique without regard to ASCII case, so no two accounts differ only in case; sign-in
-- compares them exactly, because the client derives its file key from the name as typed.
CREATE TABLE IF NOT EXISTS accounts (
  account_id      INTEGER PRIMARY KEY AUTOINCREMENT,  -- the account number the client keeps
  username        TEXT NOT NULL UNIQUE COLLATE NOCASE, -- the e-mail address
  password_digest TEXT NOT NULL,                       -- MD5Text of the password
  display_name    TEXT NOT NULL DEFAULT '',
  registered_at   TEXT NOT NULL,                       -- "yyyy-mm-dd hh:nn:ss", service clock
  quota_gib       INTEGER NOT NULL,
  used_bytes      INTEGER NOT NULL DEFAULT 0,          -- its objects' sizes: kept by the object
                                                       -- store, counted anew at every start
  account_type    TEXT NOT NULL DEFAULT '1',
  setup_code      TEXT NOT NULL DEFAULT '1',
  public_key      TEXT NOT NULL UNIQUE,                -- storage access key (object store)
  private_key     TEXT NOT NULL                        -- storage secret key
);

-- One row per computer of an account, found by its name. Written by registration and by the first
-- sign-in from a computer; read by sign-in and by endpoints that check a computer belongs to the
-- signer. Numbers are never reused.
CREATE TABLE IF NOT EXISTS computers (
  computer_id   INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id    INTEGER NOT NULL REFERENCES accounts(account_id),
  computer_name TEXT NOT NULL,
  mac           TEXT NOT NULL DEFAULT '',  -- as last reported
  language      TEXT NOT NULL DEFAULT '',  -- as last reported
  first_seen    TEXT NOT NULL,
  UNIQUE (account_id, computer_name)
);

-- One row per backup folder of an account; a folder belongs to the account, not to a computer.
-- Written by registration, by sign-in (when the default folder is missing) and by the
-- backup-folder endpoints (added; deleted by permanent removal with everything inside it); read by
-- sign-in and the folder and index endpoints. Names are unique within an account (checked when a
-- folder is added).
CREATE TABLE IF NOT EXISTS folders (
  folder_id   TEXT PRIMARY KEY,        -- 32 upper-case hexadecimal digits, chosen by the client
  account_id  INTEGER NOT NULL REFERENCES accounts(account_id),
  folder_name TEXT NOT NULL,
  is_default  INTEGER NOT NULL DEFAULT 0,  -- 1 for the account's "My Vanehold"
  created_at  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS folders_by_account ON folders(account_id);

-- One row per folder inside a backup folder (the backup folders themselves, the roots, are in
-- `folders`). Ids are chosen by the client and unique across both tables. A deleted folder keeps
-- its row, marked 'D', with everything below it, so its files stay in the recycle bin; rows go
-- only when their backup folder is permanently removed. Written by the folder endpoints; read by
-- the file endpoints (a file's folder) and the index.
CREATE TABLE IF NOT EXISTS subfolders (
  folder_id   TEXT PRIMARY KEY,       -- 32 upper-case hexadecimal digits
  account_id  INTEGER NOT NULL REFERENCES accounts(account_id),
  parent_id   TEXT NOT NULL,          -- a root's or another sub-folder's id
  folder_name TEXT NOT NULL,          -- one safe entry name
  act         TEXT NOT NULL,          -- 'A' live, 'D' deleted
  modified_at TEXT NOT NULL,          -- service time of the last change
  computer_id INTEGER NOT NULL             -- the computer that changed it; 0 when the service
                                           -- made it live again for a folder made inside it
);
CREATE INDEX IF NOT EXISTS subfolders_by_parent ON subfolders(parent_id);
CREATE INDEX IF NOT EXISTS subfolders_by_account ON subfolders(account_id);

-- Where a folder lives on one computer: one row per (folder, computer) binding. Written by
-- registration, by a computer's first sign-in and by the backup-folder endpoints (bind replaces
-- the path, unbind deletes the row); read by the index and by permanent removal, which waits until
-- no computer holds the folder.
CREATE TABLE IF NOT EXISTS folder_bindings (
  folder_id   TEXT NOT NULL REFERENCES folders(folder_id),
  computer_id INTEGER NOT NULL REFERENCES computers(computer_id),
  local_path  TEXT NOT NULL,           -- as the client sent it (decoded), never used as a path here
  bound_at    TEXT NOT NULL,
  PRIMARY KEY (folder_id, computer_id)
);

-- One row per file name in a folder (root or sub-folder), describing its current version; its
-- `file_id` is the index's row id. A deleted file keeps its row, marked 'D' (the recycle bin),
-- until it is purged from there or its backup folder is permanently removed. Written by upload
-- reports, folder deletion, purges and permanent removal; read by the file endpoints, the index
-- and the history listings.
CREATE TABLE IF NOT EXISTS files (
  file_id     INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id  INTEGER NOT NULL REFERENCES accounts(account_id),
  folder_id   TEXT NOT NULL,
  file_name   TEXT NOT NULL,          -- one safe entry name
  version     INTEGER NOT NULL,       -- the current version's number
  content_id  TEXT NOT NULL,          -- s3fileid: MD5 of the plain content, 32 lower-case hex
  size        INTEGER NOT NULL,
  act         TEXT NOT NULL,          -- 'A' added, 'E' edited, 'D' deleted, 'R' restored
  computer_id INTEGER NOT NULL REFERENCES computers(computer_id),
  modified_at TEXT NOT NULL,          -- service time of the current version or of the deletion
  UNIQUE (folder_id, file_name)
);
CREATE INDEX IF NOT EXISTS files_by_account ON files(account_id);

-- Every version ever stored of every file, kept until the file is purged from the recycle bin or
-- its backup folder is permanently removed: a content a version names stays the account's (its
-- object is "<account>_<content_id>" in the bucket "vadire"), and a purge or permanent removal
-- deletes only the objects of contents no remaining version of the account names. Written by
-- upload reports, purges and permanent removal; read by the content checks (checkwebsamedile,
-- checklocalfileisupload) and the version listing.
CREATE TABLE IF NOT EXISTS file_versions (
  file_id     INTEGER NOT NULL REFERENCES files(file_id),
  version     INTEGER NOT NULL,       -- 1, 2, ... per file
  content_id  TEXT NOT NULL,
  size        INTEGER NOT NULL,
  computer_id INTEGER NOT NULL REFERENCES computers(computer_id),
  stored_at   TEXT NOT NULL,          -- service time
  act         TEXT NOT NULL,          -- the change code it was stored with
  PRIMARY KEY (file_id, version)
);
CREATE INDEX IF NOT EXISTS file_versions_by_content ON file_versions(content_id);

-- One contact group of an account (the client's "vhgroup"). Written by the group endpoints
-- (addgroup, renamegroup, delgroup); read by them, by the contact endpoints (a contact's group
-- must be the signer's) and by the index. Names are unique within an account. Ids are never
-- reused and never 0 (0 is "in no group").
CREATE TABLE IF NOT EXISTS contact_groups (
  group_id   INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL REFERENCES accounts(account_id),
  group_name TEXT NOT NULL,            -- as the client sent it (decoded), not empty
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS contact_groups_by_account ON contact_groups(account_id);

-- One contact of an account's address book (the client's "vhfriend"). Written by the contact
-- endpoints (addfriend, editfriend, delfriend) and by delgroup (its contacts go to group 0);
-- read by them and by the index. Ids are never reused and never 0.
CREATE TABLE IF NOT EXISTS contacts (
  contact_id   INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id   INTEGER NOT NULL REFERENCES accounts(account_id),
  group_id     INTEGER NOT NULL DEFAULT 0,  -- one of the account's groups, or 0 for none
  contact_name TEXT NOT NULL,
  email        TEXT NOT NULL,
  created_at   TEXT NOT NULL,
  used_at      TEXT                         -- last invited to a share; NULL: never
);
CREATE INDEX IF NOT EXISTS contacts_by_account ON contacts(account_id);

-- One public file link of an account: a named address "/file/<token>" through which anyone may
-- download the files on it. Written by checkifshare (made), updatelinkinfo (name, summary) and
-- dellinkinfo (removed); read by the link endpoints and the public page. A removed link keeps
-- its row, so that its token is never given out again, and its page answers 404.
CREATE TABLE IF NOT EXISTS links (
  link_id    INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL REFERENCES accounts(account_id),
  link_name  TEXT NOT NULL,
  token      TEXT NOT NULL UNIQUE,   -- chosen by the client: 32 (or 16) lower-case hex digits
  summary    TEXT NOT NULL DEFAULT '',
  removed    INTEGER NOT NULL DEFAULT 0,  -- 1 once deleted: no longer listed or served
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS links_by_account ON links(account_id);

-- One file on a link: a name in one of the link owner's folders, served with the content the
-- name holds when it is downloaded. Written by checkifshare and addsharefile (added),
-- delsharefile and dellinkinfo (deleted) and the public page (the count); read by getsharefile,
-- checkifshare and the public page.
CREATE TABLE IF NOT EXISTS link_files (
  link_file_id   INTEGER PRIMARY KEY AUTOINCREMENT,
  link_id        INTEGER NOT NULL REFERENCES links(link_id),
  folder_id      TEXT NOT NULL,       -- a folder of the link's account
  file_name      TEXT NOT NULL,       -- one safe entry name
  download_count INTEGER NOT NULL DEFAULT 0,
  created_at     TEXT NOT NULL,
  UNIQUE (link_id, folder_id, file_name)
);

-- The code of an account's referral link ("/referral/<code>"): made at random the first time the
-- account asks for its link, and kept. Written and read by getreferallink; read by registration
-- (the optional `referral` field names a code).
CREATE TABLE IF NOT EXISTS referral_codes (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(account_id),
  code       TEXT NOT NULL UNIQUE      -- 32 lower-case hexadecimal digits
);

-- An account that registered through another's referral link. Written by registration; read by
-- getreferralstatus.
CREATE TABLE IF NOT EXISTS referrals (
  account_id  INTEGER PRIMARY KEY REFERENCES accounts(account_id),
  referrer_id INTEGER NOT NULL REFERENCES accounts(account_id)
);
CREATE INDEX IF NOT EXISTS referrals_by_referrer ON referrals(referrer_id);

-- One row per bucket of the object store. "vadire" is made at the first start, has no owner and
-- is shared by every account (each touches only keys named "<its account number>_..."); any other
-- bucket belongs to the account that made it. Written by bucket creation and deletion; read by
-- every object-store request. The bucket's files are in s3/<name>/ under the data folder.
CREATE TABLE IF NOT EXISTS s3_buckets (
  name          TEXT PRIMARY KEY,                       -- checked: a plain folder name
  owner_account INTEGER REFERENCES accounts(account_id),  -- NULL: the shared bucket
  created_at    INTEGER NOT NULL                         -- seconds since 1970, UTC
);

-- One row per stored object. The key never becomes part of a path: the bytes are in a file of a
-- random name (`file`) in the bucket's folder, which a new upload never overwrites (it gets a new
-- file and the row is pointed at it). Written by uploads, copies and deletions, each changing the
-- used bytes of the account the object counts against in the same transaction; read by downloads,
-- listings and the count of used bytes at start.
CREATE TABLE IF NOT EXISTS s3_objects (
  bucket       TEXT NOT NULL REFERENCES s3_buckets(name),
  key_hex      TEXT NOT NULL,     -- the key's bytes in lower-case hex: sorts as the bytes do
  file         TEXT NOT NULL,     -- 32 hexadecimal digits, the file's name in the bucket's folder
  size         INTEGER NOT NULL,
  md5          TEXT NOT NULL,     -- 32 lower-case hex digits: the ETag without its quotes
  content_type TEXT NOT NULL,
  modified_at  INTEGER NOT NULL,  -- seconds since 1970, UTC
  PRIMARY KEY (bucket, key_hex)
);

-- One row per shared folder: an account's backup folder, or a folder inside one, that it offers
-- to the accounts it invites. Written by addsharefolder (made) and delsharefolder (deleted with
-- its members); read by the index (the owner's own shares), getothersharefolder (the shares an
-- account was invited to), getshareitem, the public page "/folder/<token>" and the object store,
-- which let members read the contents of what is shared.
CREATE TABLE IF NOT EXISTS shares (
  share_id     INTEGER PRIMARY KEY AUTOINCREMENT,  -- sharefolderid
  account_id   INTEGER NOT NULL REFERENCES accounts(account_id),  -- the owner
  folder_id    TEXT NOT NULL UNIQUE,   -- a root or sub-folder of the owner; shared once at most
  token        TEXT NOT NULL UNIQUE,   -- shareaddr, chosen by the client: the public page's address
  display_name TEXT NOT NULL,          -- the owner's name as the invitations show it
  remark       TEXT NOT NULL DEFAULT '',  -- the message of the last invitation
  status       INTEGER NOT NULL DEFAULT 1,
  created_at   TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS shares_by_account ON shares(account_id);

-- Every share address ever taken, also of shares deleted since: an old public link must never
-- come to show another folder. Written by addsharefolder; never deleted.
CREATE TABLE IF NOT EXISTS share_tokens (
  token TEXT PRIMARY KEY
);

-- One row per member of a share: a contact of the owner that was invited (sendmail), or the
-- owner's own row (contact 0). The member is the account whose name equals `email` (without
-- regard to case); an account of that name made later is a member too. Written by sendmail,
-- delsharefolderfriend and Leavesharefolder (deleted), and with its share; read wherever a share
-- is, to decide who may read it.
CREATE TABLE IF NOT EXISTS share_members (
  member_id  INTEGER PRIMARY KEY AUTOINCREMENT,   -- sharefolderfriend's id
  share_id   INTEGER NOT NULL REFERENCES shares(share_id),
  contact_id INTEGER NOT NULL,       -- friendid: the owner's contact; 0 for the owner
  email      TEXT NOT NULL,          -- the contact's e-mail address when invited
  created_at TEXT NOT NULL,
  UNIQUE (share_id, contact_id)
);
CREATE INDEX IF NOT EXISTS share_members_by_email ON share_members(email COLLATE NOCASE);

-- The invitations the service would have mailed: it has no mail server, so each is kept here
-- and shown on the page "/outbox". Written by sendmail; never changed.
CREATE TABLE IF NOT EXISTS outbox (
  message_id INTEGER PRIMARY KEY AUTOINCREMENT,
  share_id   INTEGER NOT NULL,
  to_name    TEXT NOT NULL,
  to_email   TEXT NOT NULL,
  from_name  TEXT NOT NULL,
  from_email TEXT NOT NULL,   -- the inviting account's name, never a name the request chose
  subject    TEXT NOT NULL,
  share_url  TEXT NOT NULL,   -- the share's public page, made here from its address
  message    TEXT NOT NULL,
  sent_at    TEXT NOT NULL
);
)sql";
}

// Builds the path by plain concatenation: data_dir "/srv/vh" gives "/srv/vh/service.db", and
// "/srv/vh/" gives "/srv/vh//service.db", which POSIX resolves to the same file. The folder itself
// is not created by this function. Ownership of the opened database passes to the caller through
// the returned unique_ptr.
std::unique_ptr<store::Database> OpenServiceDatabase(const std::string& data_dir) {
  // Nothing is caught here, so any exception from Open, such as the store::DatabaseError the
  // header names, reaches the caller unchanged.
  return store::Database::Open(data_dir + "/service.db", ServiceSchema());
}

// Resolves an access key in two steps: the query finds at most one account number, because
// public_key is UNIQUE, and FindAccountById then loads the whole account. The comparison is SQL
// '=' on a column with no declared collation, so SQLite compares bytes, and a key given in another
// letter case finds nothing. An unknown key yields std::nullopt.
std::optional<Account> FindAccountByStorageKey(store::Database& db, std::string_view public_key) {
  // Only account_id is selected, and the key is bound as a parameter rather than pasted into the
  // statement, so its bytes are compared as data whatever they contain.
  auto rows = db.Query("SELECT account_id FROM accounts WHERE public_key = ?",
                       {std::string(public_key)});
  // Eof on a fresh result means the query matched no row, so no account holds this key.
  if (rows.Eof()) return std::nullopt;
  // Reads the number of the first row, which is the only row by the UNIQUE constraint, and returns
  // FindAccountById's answer for it unchanged, present or empty.
  return FindAccountById(db, rows.AsInt("account_id"));
}

}  // namespace vh::service
