#include "web/folder_requests.h"

#include <string_view>
#include <vector>

#include "base/base64.h"
#include "base/error_log.h"
#include "web/signature.h"
#include "web/web_request.h"

namespace vh::web {
namespace {

// The reply's lines; empty when no reply came.
std::vector<std::string> Send(const FolderRequester& who, std::string_view path,
                              const FormFields& fields, const std::string& signed_fields) {
  const std::string date = DateTextNow();
  std::vector<std::string> lines;
  if (!PostToWeb(who.web, path, date, RequestSignature(signed_fields, date, who.password_digest),
                 fields, lines, who.stop))
    lines.clear();
  return lines;
}

bool Accepted(const FolderRequester& who, std::string_view tag, std::string_view path,
              const FormFields& fields, const std::string& signed_fields) {
  const std::vector<std::string> lines = Send(who, path, fields, signed_fields);
  if (lines.empty()) return false;
  if (lines[0] == "1") return true;
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  base::WriteErrorLog(tag, text + "_" + who.web.base_url + std::string(path));
  return false;
}

}  // namespace

bool AddWatcherDir(const FolderRequester& who, const std::string& folder_id,
                   const std::string& folder_name, const std::string& folder_path) {
  const std::string user = std::to_string(who.userid), pc = std::to_string(who.pcid);
  return Accepted(who, "AddWatcherDir", "/interface/win/addwatchdir_d.php",
                  {"userid=" + user, "folderid=" + folder_id,
                   "foldername=" + base::Base64Encode(folder_name),
                   "folderpath=" + base::Base64Encode(folder_path), "pcid=" + pc},
                  user + folder_id + pc);
}

bool BindWatcherDir(const FolderRequester& who, const std::string& folder_id,
                    const std::string& folder_path) {
  const std::string user = std::to_string(who.userid), pc = std::to_string(who.pcid);
  return Accepted(who, "BindWatcherDir", "/interface/win/bindwatchdir_d.php",
                  {"userid=" + user, "folderid=" + folder_id,
                   "folderpath=" + base::Base64Encode(folder_path), "pcid=" + pc},
                  user + folder_id + pc);
}

bool RemoveWatcherDir(const FolderRequester& who, const std::string& folder_id) {
  const std::string user = std::to_string(who.userid), pc = std::to_string(who.pcid);
  return Accepted(who, "RemoveWatcherDir", "/interface/win/unbindwatchdir_d.php",
                  {"userid=" + user, "folderid=" + folder_id, "pcid=" + pc}, user + folder_id + pc);
}

int PemanentlyDelFolder(const FolderRequester& who, const std::string& folder_id,
                        const std::string& is_watcher_dir) {
  const std::string user = std::to_string(who.userid);
  const std::vector<std::string> lines =
      Send(who, "/interface/win/permanentdelfolder_d.php",
           {"userid=" + user, "folderid=" + folder_id, "iswatcherdir=" + is_watcher_dir},
           user + folder_id + is_watcher_dir);
  if (lines.empty()) return 0;
  if (lines[0] == "1") return 1;
  if (lines[0] == "9") return 9;
  return 0;
}

}  // namespace vh::web
