/*
 * Builds the XML text of a getnewdata reply for the index tests. IndexReply keeps tables in a
 * fixed order, each a list of rows of column and value pairs. Row appends to a named table, Drop
 * removes one, and Xml writes root, table and row elements in that order with escaped values. The
 * free helpers build rows with each table's columns, Base64-encoding names as the service sends
 * them, and FullReply combines them into the reply the download and store tests compare against.
 */
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/base64.h"

namespace vh::index::test {

// Base64 of a text's bytes, as the service sends names.
inline std::string B64(const std::string& text) { return base::Base64Encode(text); }

// One row: column elements in the given order, values exactly as they travel.
using ReplyRow = std::vector<std::pair<std::string, std::string>>;

// Builds a getnewdata reply. Every one of the ten tables is present (empty) unless dropped.
class IndexReply {
 public:
  // All ten tables start present and empty, so even a reply with no rows is a complete index; a
  // missing table only happens through Drop.
  IndexReply() {
    for (const char* name : {"folderlist", "s3synchronize", "lastlogintime", "userpclist", "watcherfolderlist",
                             "localwatcherfolderlist", "vhgroup", "vhfriend", "sharefolder", "sharefolderfriend"}) {
      tables_.emplace_back(name, std::vector<ReplyRow>());
    }
  }

  // The constructor's names are distinct and Row never adds a table, so at most one table matches;
  // a name not in the list drops the row silently. Returns *this so calls chain.
  IndexReply& Row(const std::string& table, ReplyRow row) {
    for (auto& [name, rows] : tables_) {
      if (name == table) rows.push_back(std::move(row));
    }
    return *this;
  }
  IndexReply& Drop(const std::string& table) {
    // Removes the table outright, so Xml emits no element for it; dropping an absent name changes
    // nothing.
    std::erase_if(tables_, [&](const auto& t) { return t.first == table; });
    return *this;
  }

  // Table and column names go out unescaped and only values are escaped, so tests can find and
  // replace exact text such as "<version>5</version>" in the result.
  std::string Xml() const {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
    for (const auto& [name, rows] : tables_) {
      xml += " <table name=\"" + name + "\">\n";
      for (const ReplyRow& row : rows) {
        xml += "  <row>";
        for (const auto& [column, value] : row) xml += "<" + column + ">" + Escape(value) + "</" + column + ">";
        xml += "</row>\n";
      }
      xml += " </table>\n";
    }
    return xml + "</root>\n";
  }

  // Only &, < and > are escaped, enough for element text since values never go inside attributes;
  // for example "a<b" becomes "a&lt;b". Base64 output contains none of these, so escaping matters
  // only for raw values such as times.
  static std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else out.push_back(c);
    }
    return out;
  }

 private:
  // A vector of pairs rather than a map keeps tables in insertion order, which fixes the XML
  // layout.
  std::vector<std::pair<std::string, std::vector<ReplyRow>>> tables_;
};

// Rows of each table with every column, names given as plain text (encoded here).
inline ReplyRow FolderXml(const std::string& folderid, const std::string& prefolderid, const std::string& name,
                          const std::string& act = "A", const std::string& pcid = "3") {
  // act defaults to "A" and pcid to "3", the computer the tests sign in as.
  return {{"folderid", folderid}, {"prefolderid", prefolderid}, {"foldername", B64(name)}, {"act", act},
          {"lastmodifiedtime", "2011-03-01 10:00:00"}, {"pcid", pcid}};
}
inline ReplyRow FileXml(const std::string& folderid, const std::string& name, const std::string& act,
                        const std::string& s3fileid = "0123456789abcdef0123456789abcdef",
                        const std::string& version = "2", const std::string& size = "1234") {
  // Every file row gets id 501 and pcid 4, which is why refusal logs and stored rows show those
  // values.
  return {{"id", "501"}, {"s3fileid", s3fileid}, {"folderid", folderid}, {"act", act}, {"filename", B64(name)},
          {"version", version}, {"size", size}, {"pcid", "4"}, {"lastmodifiedtime", "2011-03-02 11:00:00"}};
}
// The time travels as plain text, not Base64.
inline ReplyRow LastLoginXml(const std::string& time) { return {{"lastlogintime", time}}; }
inline ReplyRow ComputerXml(const std::string& name, const std::string& pcid) {
  return {{"pcname", B64(name)}, {"pcid", pcid}};
}
inline ReplyRow BackupFolderXml(const std::string& name, const std::string& folderid, const std::string& pcid) {
  return {{"foldername", B64(name)}, {"folderid", folderid}, {"lastmodifiedtime", "2011-01-01 08:00:00"},
          {"pcid", pcid}};
}
inline ReplyRow LocalBackupFolderXml(const std::string& path, const std::string& folderid) {
  return {{"folderpath", B64(path)}, {"folderid", folderid}, {"pcid", "3"}};
}
inline ReplyRow GroupXml(const std::string& id, const std::string& name) {
  return {{"id", id}, {"userid", "7"}, {"gname", B64(name)}, {"createtime", "2010-12-24 18:00:00"}};
}
inline ReplyRow ContactXml(const std::string& id, const std::string& groupid, const std::string& name,
                           const std::string& email, const std::string& active) {
  // Activetime is passed as given and may be empty, as it is for the second contact in FullReply.
  return {{"id", id}, {"userid", "7"}, {"groupid", groupid}, {"fname", B64(name)}, {"email", B64(email)},
          {"createtime", "2010-12-25 09:30:00"}, {"Activetime", active}};
}
inline ReplyRow ShareXml(const std::string& id, const std::string& folderid) {
  // Fixed values: user 7, status 1, and Base64-encoded user name, display name, share address and
  // remark.
  return {{"id", id}, {"userid", "7"}, {"status", "1"}, {"folderid", folderid}, {"username", B64("alice")},
          {"surname", B64("Alice Ödegaard")}, {"shareaddr", B64("tok3n")}, {"remark", B64("Have a look")},
          {"createtime", "2011-02-02 12:00:00"}};
}
inline ReplyRow ShareMemberXml(const std::string& id, const std::string& sharefolderid, const std::string& friendid,
                               const std::string& email) {
  return {{"id", id}, {"userid", "7"}, {"sharefolderid", sharefolderid}, {"friendid", friendid},
          {"email", B64(email)}, {"createtime", "2011-02-03 13:00:00"}};
}

// A reply with rows in every table: two computers, one backup folder bound here with a
// subfolder, two files, two groups, three contacts, one share with two members.
inline IndexReply FullReply() {
  // ROOT1 is also the folder bound locally at /home/alice/Documents; the second file sits in SUB1
  // with act E, version 5 and size 99, values the download tests edit or check.
  IndexReply reply;
  reply.Row("folderlist", FolderXml("ROOT1", "", "Documents"))
      .Row("folderlist", FolderXml("SUB1", "ROOT1", "Déjà vu l'été"))
      .Row("s3synchronize", FileXml("ROOT1", "notes.txt", "A"))
      .Row("s3synchronize", FileXml("SUB1", "O'Brien – plan.odt", "E", "fedcba9876543210fedcba9876543210", "5", "99"))
      .Row("lastlogintime", LastLoginXml("2011-03-04 05:06:07"))
      .Row("userpclist", ComputerXml("desk", "3"))
      .Row("userpclist", ComputerXml("Laptop ünd Co", "4"))
      .Row("watcherfolderlist", BackupFolderXml("Documents", "ROOT1", "3"))
      .Row("watcherfolderlist", BackupFolderXml("My Vanehold", "ROOT2", "4"))
      .Row("localwatcherfolderlist", LocalBackupFolderXml("/home/alice/Documents", "ROOT1"))
      .Row("vhgroup", GroupXml("11", "Family"))
      .Row("vhgroup", GroupXml("12", "Work"))
      .Row("vhfriend", ContactXml("21", "11", "Bob", "bob@example.org", "2011-03-01 09:00:00"))
      .Row("vhfriend", ContactXml("22", "0", "Carol", "carol@example.org", ""))
      .Row("vhfriend", ContactXml("23", "12", "Dan", "dan@example.org", "2011-02-01 09:00:00"))
      .Row("sharefolder", ShareXml("31", "SUB1"))
      .Row("sharefolderfriend", ShareMemberXml("41", "31", "21", "bob@example.org"))
      .Row("sharefolderfriend", ShareMemberXml("42", "31", "23", "dan@example.org"));
  return reply;
}

}  // namespace vh::index::test
