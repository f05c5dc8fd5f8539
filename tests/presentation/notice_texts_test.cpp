/*
 * Tests the wording of notices and folder questions. Each case joins caption and text with a bar,
 * so one comparison checks both. A notice carries an id, its arguments and the operation it arose
 * from. The caption is chosen from that operation and, for some ids, from the id as well.
 */
#include "presentation/notice_texts.h"

#include <gtest/gtest.h>

namespace vh::presentation {
namespace {

using app::Notice;
using app::NoticeId;
using app::NoticeTopic;

TEST(NoticeTextsTest, EveryNoticeHasTheCaptionAndWordingOfItsOperation) {
  // Short names for the four operations keep each row of the table on one line.
  constexpr NoticeTopic kAdd = NoticeTopic::kAddFolder, kBind = NoticeTopic::kBindFolder,
                        kAccept = NoticeTopic::kAcceptFolder, kRemove = NoticeTopic::kRemoveFolder;
  const std::string subfolder =
      "As the subfolder has been synchronized in the current directory\nplease first delete it and then add the new one.";
  // The caption depends on more than the operation. Under adding, the subfolder and name-taken
  // notices expect the caption with two spaces. Each binding row expects that caption too. The
  // subfolder notice under accepting expects the adding caption.
  struct Case {
    Notice notice;
    std::string shown;  // caption|text
  } cases[] = {
      {{NoticeId::kNotLocalDisk, {}, kAdd}, "Vanehold - Add folder|The disk is not effective physical disk."},
      {{NoticeId::kFolderHeld, {}, kAdd}, "Vanehold - Add folder|The folder has been synchronized."},
      {{NoticeId::kSubfolderHeld, {}, kAdd}, "Vanehold - Add  folder|" + subfolder},
      {{NoticeId::kNameTaken, {"Held"}, kAdd}, "Vanehold - Add  folder|An item with the name \"Held\" already exists."},
      {{NoticeId::kAddFailed, {}, kAdd}, "Vanehold - Add folder|The folder add error.Try again."},
      {{NoticeId::kNotLocalDisk, {}, kBind}, "Vanehold - Add  folder|The disk is not effective physical disk."},
      {{NoticeId::kFolderHeld, {}, kBind}, "Vanehold - Add  folder|The folder has been synchronized."},
      {{NoticeId::kAddFailed, {}, kBind}, "Vanehold - Add  folder|The folder add error.Try again."},
      {{NoticeId::kNotPlainPath, {"a/../b"}, kAccept},
       "Vanehold - Accept folder|The folder \"a/../b\" is not a plain local path, so it is not accepted."},
      {{NoticeId::kFolderHeld, {}, kAccept}, "Vanehold - Accept folder|The folder has been synchronized."},
      {{NoticeId::kSubfolderHeld, {}, kAccept}, "Vanehold - Add  folder|" + subfolder},
      {{NoticeId::kRemoveFailed, {}, kRemove}, "Vanehold - Remove folder|The folder remove error.Try again."},
      {{NoticeId::kDefaultNotRemovable, {}, kRemove},
       "Vanehold - Remove folder|Cannot permanently remove the default sync folder."},
      {{NoticeId::kPresentNotRemovable, {}, kRemove},
       "Vanehold - Remove folder|Cannot permanently remove the activity sync folder.please stop backing up first."},
      {{NoticeId::kUsedElsewhere, {}, kRemove},
       "Vanehold - Remove folder|Other computers are using this folder for backup. Please remove the backup "
       "relationship before deletion."},
      {{NoticeId::kFolderGone, {"/home/a/Docs"}},
       "Vanehold|The backup folder /home/a/Docs was moved or deleted. It is no longer backed up; put it back and "
       "restart Vanehold to back it up again."},
      {{NoticeId::kWarningText, {"Vanehold - Low Disk Space", "Free Space(/):1 KB"}},
       "Vanehold - Low Disk Space|Free Space(/):1 KB"},
  };
  // A notice with no operation, such as folder-gone, gets the plain caption and has its path put
  // into the text. The warning-text notice takes both caption and text from its two arguments.
  // Every notice in the table must be shown as a warning.
  for (const Case& c : cases) {
    const MessageText message = TextOf(c.notice);
    EXPECT_EQ(message.caption + "|" + message.text, c.shown);
    EXPECT_EQ(message.kind, MessageKind::Warning);
  }
}

// The question quotes the folder's name, its second field, whether the path is held in the third
// field, as for the bound folder, or in the fourth, as for the waiting one.
TEST(NoticeTextsTest, QuestionsNameTheFolderAsTheUserKnowsIt) {
  app::BackupFolder bound{"F1", "Music", "/home/a/Music", "", true, false};
  app::BackupFolder waiting{"F2", "Shared", "", "/srv/Shared", false, false};
  struct Case {
    QuestionText question;
    std::string shown;
  } cases[] = {
      {UnbindQuestion(bound),
       "Vanehold-Stop backing up folder|Are you sure you would like to stop backing up \"Music\"? No files will be deleted."},
      {UnbindQuestion(waiting),
       "Vanehold-Stop backing up folder|Are you sure you would like to stop backing up \"Shared\"? No files will be deleted."},
      {RemoveQuestion(waiting),
       "Vanehold-Pemanently Remove Folder|Are you sure you would like to permanently remove\"Shared\"? Server files "
       "will be permanently deleted."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.question.caption + "|" + c.question.text, c.shown);
}

}  // namespace
}  // namespace vh::presentation
