#pragma once

#include <string>
#include <vector>

#include "store/database.h"

namespace vh::index::test {

// The tables an index download touches, cannotrenamelist included.
inline const std::vector<std::string>& IndexTables() {
  static const std::vector<std::string> tables = {
      "folderlisttmp", "localsynchronize", "userlastupdate", "userpclist", "watcherfolderlist",
      "localwatcherfolderlist", "heldbindings", "vhgroup", "vhfriend", "sharefolder",
      "sharefolderfriend", "cannotrenamelist"};
  return tables;
}

// Every row of a query as "value|value|...", NULL written as "<null>".
inline std::vector<std::string> Rows(store::Database& db, const std::string& sql) {
  std::vector<std::string> rows;
  store::ResultTable table = db.Query(sql);
  for (table.First(); !table.Eof(); table.Next()) {
    std::string line;
    for (const std::string& name : table.Names()) {
      if (!line.empty()) line += "|";
      line += table.IsNull(name) ? "<null>" : table.AsString(name);
    }
    rows.push_back(line);
  }
  return rows;
}

// The whole content of the index tables, to compare before and after.
inline std::string Snapshot(store::Database& db) {
  std::string text;
  for (const std::string& name : IndexTables()) {
    text += "[" + name + "]\n";
    for (const std::string& row : Rows(db, "select * from " + name + " order by rowid")) text += row + "\n";
  }
  return text;
}

}  // namespace vh::index::test
