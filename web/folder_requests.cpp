/*
 * Builds and sends the backup-folder registry's signed forms, one attempt each. Most start from
 * ComputerForm (account and folder id signed), add Base64 names or paths unsigned and the computer
 * id signed, then pass through Accepted, which sends the form and logs a delivered refusal.
 * SendVaneholdFolder and PemanentlyDelFolder read the reply themselves and log nothing.
 */
#include "web/folder_requests.h"

#include <string_view>

#include "base/base64.h"
#include "base/error_log.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"

namespace vh::web {
namespace {

namespace field = protocol::field;

// An undelivered reply returns false with no log entry. A delivered refusal is logged under the
// routine's tag as its lines joined by newlines, then "_" and the full request address.
bool Accepted(const Caller& who, std::string_view tag, const char* path, const OutgoingForm& form) {
  const TextReply reply = SendSigned(who, path, form);
  if (!reply.delivered) return false;
  if (IsAccepted(reply)) return true;
  std::string text;
  for (const std::string& line : reply.lines) text += (text.empty() ? "" : "\n") + line;
  base::WriteErrorLog(tag, text + "_" + who.web.base_url + path);
  return false;
}

// Every backup-folder request starts with the account and the folder, both signed.
OutgoingForm ComputerForm(const Caller& who, const std::string& folder_id) {
  OutgoingForm form;
  form.Signed(field::kUserId, std::to_string(who.userid)).Signed(field::kFolderId, folder_id);
  return form;
}

}  // namespace

bool AddWatcherDir(const Caller& who, const std::string& folder_id, const std::string& folder_name,
                   const std::string& folder_path) {
  OutgoingForm form = ComputerForm(who, folder_id);
  form.Unsigned(field::kFolderName, base::Base64Encode(folder_name))
      .Unsigned(field::kFolderPath, base::Base64Encode(folder_path))
      .Signed(field::kComputerId, std::to_string(who.pcid));
  return Accepted(who, "AddWatcherDir", protocol::kAddBackupFolderPath, form);
}

bool BindWatcherDir(const Caller& who, const std::string& folder_id, const std::string& folder_path) {
  OutgoingForm form = ComputerForm(who, folder_id);
  form.Unsigned(field::kFolderPath, base::Base64Encode(folder_path))
      .Signed(field::kComputerId, std::to_string(who.pcid));
  return Accepted(who, "BindWatcherDir", protocol::kBindBackupFolderPath, form);
}

bool RemoveWatcherDir(const Caller& who, const std::string& folder_id) {
  OutgoingForm form = ComputerForm(who, folder_id);
  form.Signed(field::kComputerId, std::to_string(who.pcid));
  return Accepted(who, "RemoveWatcherDir", protocol::kUnbindBackupFolderPath, form);
}

// Every folder ends with "*", the last one included: {"f1","Docs","/a"} gives "f1|Docs|/a*". An
// empty list gives an empty string.
std::string FolderListText(const std::vector<NewBackupFolder>& folders) {
  std::string text;
  for (const NewBackupFolder& folder : folders) text += folder.folder_id + "|" + folder.name + "|" + folder.path + "*";
  return text;
}

// Sends no folder id of its own: the whole list rides Base64-encoded in one unsigned field. The
// reply is checked directly rather than through Accepted, so a refusal is not logged.
bool SendVaneholdFolder(const Caller& who, const std::vector<NewBackupFolder>& folders) {
  OutgoingForm form;
  form.Signed(field::kUserId, std::to_string(who.userid))
      .Signed(field::kComputerId, std::to_string(who.pcid))
      .Unsigned(field::kFolderList, base::Base64Encode(FolderListText(folders)));
  return IsAccepted(SendSigned(who, protocol::kCreateBackupFoldersPath, form));
}

// The flag string is signed exactly as given. A 9 needs a delivered reply whose status is
// kFinalRefusal; no delivery, or any other delivered status, gives 0.
int PemanentlyDelFolder(const Caller& who, const std::string& folder_id,
                        const std::string& is_watcher_dir) {
  OutgoingForm form = ComputerForm(who, folder_id);
  form.Signed(field::kIsBackupFolder, is_watcher_dir);
  const TextReply reply = SendSigned(who, protocol::kRemoveBackupFolderPath, form);
  if (IsAccepted(reply)) return 1;
  if (reply.delivered && reply.Status() == protocol::status::kFinalRefusal) return 9;
  return 0;
}

}  // namespace vh::web
