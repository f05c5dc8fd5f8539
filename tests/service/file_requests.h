#pragma once

#include <map>
#include <string>
#include <vector>

#include "protocol/endpoints.h"
#include "tests/service/account_requests.h"
#include "web/signature.h"

namespace vh::test {

using protocol::kSameContentPath;
using protocol::kUploadReportPath;
using protocol::kCreateFolderPath;
using protocol::kUpdateFolderPath;
using protocol::kDeleteFolderPath;
using protocol::kIndexPath;
using protocol::kDeleteFilePath;
using protocol::kAddBackupFolderPath;
using protocol::kBindBackupFolderPath;
using protocol::kUnbindBackupFolderPath;
using protocol::kRemoveBackupFolderPath;
using protocol::kFileVersionsPath;
using protocol::kDeletedFilesPath;
using protocol::kEmptyRecycleBinPath;
using protocol::kPurgeDeletedFilePath;
// The client calls it the check of a known content; the tests, of a known version.
inline constexpr const char* kKnownVersionPath = protocol::kKnownContentPath;

// A content id as the client makes it, distinct per `seed`.
inline std::string ContentId(const std::string& seed) { return base::MD5Text(seed); }

// One registered account and the computers it signed in from, posting signed requests as the
// client does.
class Client {
 public:
  Client(const ServiceProcess& service, const std::string& username, const std::string& password)
      : service_(service), password_(password) {
    RegistrationForm form;
    form.username = username;
    form.password = password;
    form.pcname = username + "-pc1";
    const auto lines = Register(service, form).Lines();
    if (lines.size() < 3 || lines[0] != "1") throw std::runtime_error("registration failed");
    userid = lines[1];
    pcid = lines[2];
    root = form.folderid;
    pcname = form.pcname;
  }

  // Signs in from another computer of the account; returns its number.
  std::string SecondComputer(const std::string& name) const {
    SignInForm form;
    auto state = OpenStateOf(service_);
    form.username = state->QueryText("SELECT username FROM accounts WHERE account_id = ?",
                                     {std::stoll(userid)});
    form.password = password_;
    form.pcname = name;
    return SignIn(service_, form).Lines().at(2);
  }

  // `fields` as "name=value" in the client's order; `signed_text` the joined signed values.
  HttpsReply Post(const std::string& path, const web::FormFields& fields,
                  const std::string& signed_text, const std::string& password = "") const {
    const std::string date = web::DateTextNow();
    const std::string key = base::MD5Text(password.empty() ? password_ : password);
    return PostForm(service_, path, web::EncodeFormBody(fields),
                    {"date: " + date,
                     "Authorization: " + web::RequestSignature(signed_text, date, key)});
  }

  struct Upload {
    std::string folderid, content, filename, pcid, version = "0", size = "10";
  };
  std::vector<std::string> Report(const Upload& u) const {
    return Post(kUploadReportPath,
                {"userid=" + userid, "folderid=" + u.folderid, "s3fileid=" + u.content,
                 "filename=" + base::Base64Encode(u.filename), "pcid=" + u.pcid,
                 "version=" + u.version, "size=" + u.size},
                userid + u.folderid + u.content + u.pcid + u.version + u.size)
        .Lines();
  }
  // The name gone from the folder on this computer (renamed or deleted there).
  std::string DeleteFile(const std::string& folderid, const std::string& name) const {
    return Post(kDeleteFilePath,
                {"userid=" + userid, "folderid=" + folderid, "pcid=" + pcid,
                 "filename=" + base::Base64Encode(name)},
                userid + pcid)
        .Lines()
        .at(0);
  }
  std::string CreateFolder(const std::string& id, const std::string& parent,
                           const std::string& name) const {
    return Post(kCreateFolderPath,
                {"userid=" + userid, "folderid=" + id, "prefolderid=" + parent,
                 "foldername=" + base::Base64Encode(name), "pcid=" + pcid},
                userid + id + parent + pcid)
        .Lines()
        .at(0);
  }
  std::string UpdateFolder(const std::string& id, const std::string& name) const {
    return Post(kUpdateFolderPath,
                {"userid=" + userid, "folderid=" + id, "foldername=" + base::Base64Encode(name),
                 "act=A", "pcid=" + pcid},
                userid + id + "A" + pcid)
        .Lines()
        .at(0);
  }
  // `seen`: the service time up to which this computer knew the folder's contents, when given.
  std::string DeleteFolder(const std::string& id, const std::string& seen = "") const {
    web::FormFields fields{"userid=" + userid, "folderid=" + id, "pcid=" + pcid};
    if (!seen.empty()) fields.push_back("seen=" + seen);
    return Post(kDeleteFolderPath, fields, userid + id + pcid)
        .Lines()
        .at(0);
  }
  // The index as computer `on` (default: the first one) downloads it.
  std::string Index(const std::string& on = "") const {
    const std::string computer = on.empty() ? pcid : on;
    return Post(kIndexPath, {"userid=" + userid, "pcid=" + computer, "lastlogindate="},
                userid + computer)
        .body;
  }

  // The backup-folder requests; free texts are sent as given (already Base64 or deliberately not).
  std::string AddBackupFolder(const std::string& id, const std::string& name_field,
                              const std::string& path_field, const std::string& on,
                              const std::string& password = "") const {
    return Post(kAddBackupFolderPath,
                {"userid=" + userid, "folderid=" + id, "foldername=" + name_field,
                 "folderpath=" + path_field, "pcid=" + on},
                userid + id + on, password)
        .Lines()
        .at(0);
  }
  std::string BindBackupFolder(const std::string& id, const std::string& path_field,
                               const std::string& on, const std::string& password = "") const {
    return Post(kBindBackupFolderPath,
                {"userid=" + userid, "folderid=" + id, "folderpath=" + path_field, "pcid=" + on},
                userid + id + on, password)
        .Lines()
        .at(0);
  }
  std::string UnbindBackupFolder(const std::string& id, const std::string& on,
                                 const std::string& password = "") const {
    return Post(kUnbindBackupFolderPath, {"userid=" + userid, "folderid=" + id, "pcid=" + on},
                userid + id + on, password)
        .Lines()
        .at(0);
  }
  // The wizard's further folders: the list field as given (already Base64 or deliberately not).
  std::string CreateBackupFolders(const std::string& list_field, const std::string& on) const {
    return Post(protocol::kCreateBackupFoldersPath, {"userid=" + userid, "pcid=" + on, "folderlist=" + list_field},
                userid + on)
        .Lines()
        .at(0);
  }
  std::string RemoveBackupFolder(const std::string& id, const std::string& iswatcherdir = "Y",
                                 const std::string& password = "") const {
    return Post(kRemoveBackupFolderPath,
                {"userid=" + userid, "folderid=" + id, "iswatcherdir=" + iswatcherdir},
                userid + id + iswatcherdir, password)
        .Lines()
        .at(0);
  }

  // The history requests; the name field is sent as given (already Base64 or deliberately not).
  HttpsReply FileVersions(const std::string& folderid, const std::string& name_field,
                          const std::string& password = "") const {
    return Post(kFileVersionsPath, {"userid=" + userid, "folderid=" + folderid, "filename=" + name_field},
                userid + folderid, password);
  }
  HttpsReply DeletedFiles(const std::string& password = "") const {
    return Post(kDeletedFilesPath, {"userid=" + userid}, userid, password);
  }
  // Line 0 of the replies: the bytes in use afterwards, or "0".
  std::string EmptyRecycleBin(const std::string& password = "") const {
    return Post(kEmptyRecycleBinPath, {"userid=" + userid}, userid, password).Lines().at(0);
  }
  std::string PurgeFile(const std::string& folderid, const std::string& name_field,
                        const std::string& password = "") const {
    return Post(kPurgeDeletedFilePath, {"userid=" + userid, "folderid=" + folderid, "filename=" + name_field},
                userid, password)
        .Lines()
        .at(0);
  }

  std::string userid, pcid, root, pcname;

 protected:
  const ServiceProcess& service() const { return service_; }

 private:
  const ServiceProcess& service_;
  std::string password_;
};

// The rows of one table of an index document, each as column -> text. Values hold no markup
// ("<" and "&" are escaped), so plain text search is enough.
inline std::vector<std::map<std::string, std::string>> IndexRows(const std::string& document,
                                                                 const std::string& table) {
  std::vector<std::map<std::string, std::string>> rows;
  const std::string open = "<table name=\"" + table + "\">";
  const auto start = document.find(open);
  if (start == std::string::npos) return rows;
  const auto end = document.find("</table>", start);
  std::size_t at = start + open.size();
  while (true) {
    const auto row_start = document.find("<row>", at);
    if (row_start == std::string::npos || row_start > end) break;
    const auto row_end = document.find("</row>", row_start);
    std::map<std::string, std::string> row;
    std::size_t pos = row_start + 5;
    while (pos < row_end) {
      const auto name_end = document.find('>', pos);
      const std::string name = document.substr(pos + 1, name_end - pos - 1);
      const auto close = document.find("</" + name + ">", name_end);
      row[name] = document.substr(name_end + 1, close - name_end - 1);
      pos = close + name.size() + 3;
    }
    rows.push_back(std::move(row));
    at = row_end + 6;
  }
  return rows;
}

}  // namespace vh::test
