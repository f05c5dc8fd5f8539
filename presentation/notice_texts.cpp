/*
 * Turns the app's notices and backup-folder actions into the message boxes and questions the user
 * sees. A notice's text comes from its id alone, while its caption depends on both its id and its
 * topic. Both read the notice's arguments by position through Arg. Every notice message is a
 * Warning.
 */
#include "presentation/notice_texts.h"

#include "base/paths.h"

namespace vh::presentation {
namespace {

using app::NoticeId;
using app::NoticeTopic;

std::string Arg(const app::Notice& notice, std::size_t index) {
  // A missing argument reads as the empty string instead of failing, so a notice with too few
  // arguments still gets a text.
  return index < notice.args.size() ? notice.args[index] : std::string();
}

std::string TextLine(const app::Notice& notice) {
  switch (notice.id) {
    case NoticeId::kWarningText:
      // A free warning carries its caption in argument 0 and its text in argument 1.
      return Arg(notice, 1);
    case NoticeId::kFolderGone:
      return "The backup folder " + Arg(notice, 0) +
             " was moved or deleted. It is no longer backed up; put it back and restart Vanehold to"
             " back it up again.";
    case NoticeId::kNotLocalDisk:
      return "The disk is not effective physical disk.";
    case NoticeId::kFolderHeld:
      return "The folder has been synchronized.";
    case NoticeId::kSubfolderHeld:
      return "As the subfolder has been synchronized in the current directory\n"
             "please first delete it and then add the new one.";
    case NoticeId::kNameTaken:
      return "An item with the name \"" + Arg(notice, 0) + "\" already exists.";
    case NoticeId::kAddFailed:
      return "The folder add error.Try again.";
    case NoticeId::kRemoveFailed:
      return "The folder remove error.Try again.";
    case NoticeId::kDefaultNotRemovable:
      return "Cannot permanently remove the default sync folder.";
    case NoticeId::kPresentNotRemovable:
      return "Cannot permanently remove the activity sync folder.please stop backing up first.";
    case NoticeId::kUsedElsewhere:
      return "Other computers are using this folder for backup. Please remove the backup "
             "relationship before deletion.";
    case NoticeId::kNotPlainPath:
      return "The folder \"" + Arg(notice, 0) + "\" is not a plain local path, so it is not accepted.";
    case NoticeId::kNotSignedIn:
      return "Vanehold has not signed in to the service yet. Try again once it has.";
    case NoticeId::kNoSuchFolder:
      return "The account has no such backup folder.";
  }
  // An id outside the enumerators gets an empty text.
  return {};
}

// The captions keep the wording, double blank included, that each refusal has always had.
std::string Caption(const app::Notice& notice) {
  constexpr const char* kAdd = "Vanehold - Add folder";
  constexpr const char* kAddWide = "Vanehold - Add  folder";
  // Two ids decide the caption before the topic is consulted: a free warning, which has its own
  // caption, and the subfolder refusal, which always gets the wide add caption.
  if (notice.id == NoticeId::kWarningText) return Arg(notice, 0);
  if (notice.id == NoticeId::kSubfolderHeld) return kAddWide;
  switch (notice.topic) {
    case NoticeTopic::kAddFolder:
      // Within the add-folder topic, only a name clash takes the wide caption.
      return notice.id == NoticeId::kNameTaken ? kAddWide : kAdd;
    case NoticeTopic::kBindFolder:
      return kAddWide;
    case NoticeTopic::kAcceptFolder:
      return "Vanehold - Accept folder";
    case NoticeTopic::kRemoveFolder:
      return "Vanehold - Remove folder";
    case NoticeTopic::kGeneral:
      break;
  }
  // kGeneral and any topic not listed fall back to the plain caption.
  return "Vanehold";
}

}  // namespace

MessageText TextOf(const app::Notice& notice) {
  return {MessageKind::Warning, Caption(notice), TextLine(notice)};
}

QuestionText UnbindQuestion(const app::BackupFolder& folder) {
  // A folder without a local path is named by the path it waits for, and only the name
  // base::NameOf takes from that path is shown.
  const std::string& shown = folder.local_path.empty() ? folder.waiting_path : folder.local_path;
  return {"Vanehold-Stop backing up folder", "Are you sure you would like to stop backing up \"" +
                                                 base::NameOf(shown) + "\"? No files will be deleted."};
}

QuestionText RemoveQuestion(const app::BackupFolder& folder) {
  // Unlike the unbind question, this one names the folder by its account name, not by a local
  // path.
  return {"Vanehold-Pemanently Remove Folder", "Are you sure you would like to permanently remove\"" +
                                                   folder.name + "\"? Server files will be permanently deleted."};
}

MessageText SignInByCommandLine(const std::string& account_name) {
  return {MessageKind::Warning, "Vanehold - login",
          "The service refused the stored account " + account_name +
              ". Sign in again with \"vanehold signin\"."};
}

}  // namespace vh::presentation
