#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace vh::app {

// Who the client is: the account and this computer. Written on the loop thread (at start from
// the configuration, then by each sign-in); other threads read a copy.
struct Identity {
  std::string account_name;         // the account's e-mail address
  std::string password_digest;      // MD5 text of the password; the password itself is never kept
  std::string computer_name;        // this computer's name within the account
  std::string display_name;         // the user's name from sign-in; empty when the service has none
  std::int64_t account_number = 0;  // from sign-in
  std::int64_t computer_number = 0;
  std::string storage_key;          // the object store's key pair from sign-in
  std::string storage_secret;       // never logged
  std::string bucket;               // set when the storage client is made
  std::string language = "english";
};

// What the service says of the account at sign-in.
struct AccountFigures {
  std::string user_type;
  std::string quota_gib = "0";  // as sent; above 9998 means unlimited
  std::string registration_time;
  std::string setup_code;  // "2" leads the wizard on to its tour
  // Bytes in use on the service; uploads and reports from other computers add to it.
  std::atomic<std::int64_t> used_bytes{0};
};

// The program files' versions and digests named at sign-in, for the self-update.
struct ProgramTargets {
  std::string app_version, app_md5;
  std::string updater_version, updater_md5;
  std::string language_version, language_md5;
  std::string shell_extension_version, shell_extension_md5;
  std::string context_menu_version, context_menu_md5;
  std::string main_db_md5, shell_db_md5;
};

// Switches that threads and windows share.
struct Flags {
  std::atomic<bool> login_automatically{true};  // from the options
  std::atomic<bool> inform{true};               // announce completed work (options)
  std::atomic<bool> signed_in_by_wizard{false};  // the connected handler then skips sign-in
  std::atomic<bool> work_timers_pending{true};   // timers 1003 and 1004 not started yet
  std::atomic<bool> disconnected{false};         // the probe finds the service unreachable
  std::atomic<bool> first_sync_done{false};
  std::atomic<bool> loading_file_list{false};    // a versions or recycle window is loading
  std::atomic<bool> index_stored{false};         // the index download has stored the index
  std::atomic<bool> unlink_at_exit{false};       // forget the account once the engine has ended
  // Each warning is shown once per run.
  std::atomic<bool> warn_quota{true};
  std::atomic<bool> warn_disk_space_upload{true};
  std::atomic<bool> warn_disk_space_download{true};
};

}  // namespace vh::app
