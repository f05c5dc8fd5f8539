/*
 * Unlinks this computer locally by emptying each table in kUnlinkedTables in order and then
 * removing the configuration file, logging every failure and carrying on.
 */
#include "app/computer_unlink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/error_log.h"

namespace vh::app {

bool ForgetThisComputer(store::Database& db, const std::string& config_path) {
  bool all = true;
  for (const char* table : kUnlinkedTables) {
    if (db.Execute(std::string("delete from ") + table)) continue;
    base::WriteErrorLog("Unlink", std::string("Cannot empty the table ") + table);
    all = false;
  }
  // A configuration file that is already gone (ENOENT) counts as removed, so a second unlink still
  // succeeds when the tables empty.
  if (std::remove(config_path.c_str()) != 0 && errno != ENOENT) {
    base::WriteErrorLog("Unlink", "Cannot remove " + config_path + ": " + std::strerror(errno));
    all = false;
  }
  if (all) base::WriteInfoLog("SignIn", "this computer is unlinked; the next start asks for an account");
  return all;
}

}  // namespace vh::app
