/*
 * Composes the tray hint texts and the completion balloon's text; each hint starts with the
 * product line, then adds the account and either a status line or task counts.
 */
#include "presentation/tray_texts.h"

#include "platform/version.h"

namespace vh::presentation {
namespace {

void AddCountLine(std::string& text, const char* label, int count) {
  // A zero or negative count adds no line, so a busy hint with nothing counted is just the product
  // and user lines.
  if (count > 0) text += std::string("\n") + label + std::to_string(count);
}

}  // namespace

std::string ProductLine() { return std::string("Vanehold ") + platform::kProgramVersion; }

std::string ConnectingHint() { return ProductLine() + "\nStatus:Connecting..."; }

std::string ProxyHint(const std::string& problem) {
  return ProductLine() + "\nStatus:Check the proxy in Option: " + problem;
}

std::string AccountHint(const std::string& account, const std::string& status_line) {
  return ProductLine() + "\nUser:" + account + "\n" + status_line;
}

std::string IdleHint(const std::string& account) {
  return AccountHint(account, "Status:Your backup is complete");
}

std::string BusyHint(const std::string& account, const app::WorkProgress& progress) {
  std::string hint = ProductLine() + "\nUser:" + account;
  AddCountLine(hint, "Remain download tasks: ", progress.remaining_downloads);
  AddCountLine(hint, "Remain upload tasks: ", progress.remaining_uploads);
  AddCountLine(hint, "Finished tasks: ", progress.finished);
  return hint;
}

std::string CompletionText(const app::CompletionSummary& s) {
  // The array fixes the line order, with folders before files.
  const std::pair<int, const char*> lines[] = {
      {s.folders_created, " folders created."}, {s.folders_renamed, " folders renamed."},
      {s.folders_deleted, " folders deleted."}, {s.files_downloaded, " files downloaded."},
      {s.files_changed, " files changed."},     {s.files_deleted, " files deleted."},
      {s.files_renamed, " files renamed."}};
  std::string text;
  for (const auto& [count, words] : lines) {
    // With 2 folders created and 5 files downloaded, the text is "2 folders created.\n5 files
    // downloaded."; if every count is zero, it is empty.
    if (count <= 0) continue;
    if (!text.empty()) text += "\n";
    text += std::to_string(count) + words;
  }
  return text;
}

}  // namespace vh::presentation
