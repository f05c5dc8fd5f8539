#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "store/database.h"

namespace vh::store {

// Creation statements of the main database "Vanehold.db" and of the shell database "VhDBEx.db".
// Every statement is idempotent, so applying them to an existing file only adds what is missing.
std::string_view MainSchema();
std::string_view ShellSchema();

// Open (creating when missing) the two database files in the data folder `app_dir`.
// Both throw DatabaseError when the file cannot be used.
std::unique_ptr<Database> OpenMainDatabase(const std::string& app_dir);
std::unique_ptr<Database> OpenShellDatabase(const std::string& app_dir);

}  // namespace vh::store
