/*
 * Formats the history panes' sizes and change words and builds their confirmation questions.
 * SizeText picks a unit by the byte count and passes each decimal point through WithSeparator, so
 * the user's separator is shown.
 */
#include "presentation/history_texts.h"

#include <cstdio>

namespace vh::presentation {
namespace {

std::string WithSeparator(std::string text, char decimal_separator) {
  for (char& c : text)
    if (c == '.') c = decimal_separator;
  return text;
}

}  // namespace

std::string SizeText(std::int64_t bytes, char decimal_separator) {
  // Counts below 1024, negative ones included, are shown as whole bytes.
  if (bytes < 1024) return std::to_string(bytes) + " Byte";
  char text[64];
  if (bytes < 1048576) {
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / 1024.0);
    // "%.2f" always prints a point, so the zero trimming below stops there. 1536 bytes gives
    // "1.50", then "1.5 KB", and 2048 gives "2.00", then "2 KB".
    std::string kib = text;
    while (kib.back() == '0') kib.pop_back();
    if (kib.back() == '.') kib.pop_back();
    return WithSeparator(kib, decimal_separator) + " KB";
  }
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / 1048576.0);
  return WithSeparator(text, decimal_separator) + " MB";
}

std::string EventWord(std::string_view act) {
  if (act == "A") return "Add";
  if (act == "D") return "Delete";
  if (act == "E") return "Edit";
  if (act == "R") return "Restore";
  // The workers store some words in lower case ("add", "rename"): shown like the others.
  std::string word(act);
  // Only an ASCII lower-case first letter is raised, and an empty code stays empty.
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

QuestionText PurgeQuestion(const std::string& file_name) {
  return {"Vanehold", "Are you sure you would like to delete \"" + file_name + "\"?Server files will be permanently deleted."};
}

QuestionText EmptyRecycleBinQuestion() {
  return {"Vanehold",
          "Are you sure you would like to empty all deleted files? All deleted files will be permanently deleted."};
}

QuestionText EmptyEventsQuestion() { return {"Vanehold", "Are you sure you want to Empty events?"}; }

}  // namespace vh::presentation
