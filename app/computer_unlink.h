#pragma once

#include <string>

#include "store/database.h"

namespace vh::app {

// What unlinking this computer empties, in this order. The last two are the bindings this
// computer made or was offered: kept, they would bind folders again for whoever signs in next.
inline constexpr const char* kUnlinkedTables[] = {
    "cannotrenamelist", "debuglog",         "vhfriend",   "vhgroup",          "folderlist",
    "folderlisttmp",    "localsynchronize", "localwatcherfolderlist", "operationlog", "sharefolder",
    "sharefolderfriend", "userconfig",      "userlastupdate", "userpclist",   "watcherfolderlist",
    "heldbindings",     "localbindings"};

// Empties the tables and removes the configuration file, once nothing else uses either; the
// service is not told. False (logged) when a step failed; the others are done all the same.
bool ForgetThisComputer(store::Database& db, const std::string& config_path);

}  // namespace vh::app
