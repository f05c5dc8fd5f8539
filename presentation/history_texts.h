#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "presentation/notice_texts.h"

namespace vh::presentation {

// The size column of the version lists and the events: "N Byte" below 1 KiB; KiB with at most
// two decimals and no trailing zeros ("1.5 KB", "2 KB"); from 1 MiB on, MiB with exactly two
// decimals ("3072.00 MB"). `decimal_separator` is the user's.
std::string SizeText(std::int64_t bytes, char decimal_separator = '.');

// The word of a version's change code: "Add", "Delete", "Edit", "Restore"; any other code or
// stored event word is shown with a capital first letter ("add" as "Add").
std::string EventWord(std::string_view act);

// The row colours of the version and event lists (red, green, blue).
struct RowColour {
  int red, green, blue;
};
inline constexpr RowColour kSelectedRowColour{217, 242, 255};
inline constexpr RowColour kRowColour{254, 254, 254};

// The history panes' messages.
inline constexpr const char* kRestoreCaption = "Vanehold - restore";
inline constexpr const char* kHistoryFailed = "We encountered an internal error. Please try again.";
inline constexpr const char* kCurrentNotRestorable = "The current version cannot restore.";
inline constexpr const char* kNoRestorePath = "Please choose a restore path.";
inline constexpr const char* kPurged = "Deleted successfully.";

// Asked before a deleted file, the whole recycle bin, or the events are emptied.
QuestionText PurgeQuestion(const std::string& file_name);
QuestionText EmptyRecycleBinQuestion();
QuestionText EmptyEventsQuestion();

// The caption of the newest version in a live file's list, which cannot be restored.
inline constexpr const char* kCurrentVersion = "Current";

}  // namespace vh::presentation
