/*
 * Turns the client API's answers to status and to pause or resume into the plain-text lines a
 * command prints. Each report blocks in app::Await until the API's callback delivers its value,
 * then fills a CommandOutput line by line. These reports write nothing to standard error and never
 * change the exit code from kExitOk.
 */
#include "cli/client_reports.h"

namespace vh::cli {
namespace {

const char* PhaseName(app::Phase phase) {
  switch (phase) {
    case app::Phase::kStarting:
      return "starting";
    case app::Phase::kConnecting:
      return "connecting";
    case app::Phase::kIndexing:
      return "indexing";
    case app::Phase::kReconciling:
      return "reconciling";
    case app::Phase::kRunning:
      return "running";
  }
  // Reached only for a value outside the listed phases, which then prints as an empty phase.
  return "";
}

std::string Count(const char* kind, int count) { return std::string(kind) + ": " + std::to_string(count); }

}  // namespace

CommandOutput StatusReport(app::ClientApi& api) {
  const app::ClientStatus s = app::Await<app::ClientStatus>([&](auto done) { api.Status(done); });
  const app::PendingWork& p = s.pending;
  CommandOutput output;
  output.Say(std::string("phase: ") + PhaseName(s.phase));
  output.Say(std::string("connection: ") + (s.connected ? "online" : "offline"));
  output.Say(std::string("paused: ") + (s.paused ? "yes" : "no"));
  output.Say("account: " + s.account_name);
  // Each pending kind prints as "kind: count"; for example, 4 uploads with 1 running print
  // "uploads: 4 (1 running)".
  output.Say(Count("uploads", p.uploads) + " (" + std::to_string(p.uploads_running) + " running)");
  output.Say(Count("downloads", p.downloads) + " (" + std::to_string(p.downloads_running) + " running)");
  output.Say(Count("folder creations", p.folder_creations));
  output.Say(Count("folder renames", p.folder_renames));
  output.Say(Count("folder deletions", p.folder_deletions));
  output.Say(Count("file renames", p.file_renames));
  output.Say(Count("file deletions", p.file_deletions));
  output.Say(Count("comparisons", p.comparisons));
  output.Say(Count("changes from elsewhere", p.changes_from_elsewhere));
  output.Say(Count("tasks running", p.running));
  // Only folders bound to a local path are listed. Tabs separate name, presence and path so each
  // line can be split by field.
  for (const app::BackupFolder& folder : s.folders)
    if (!folder.local_path.empty())
      output.Say("folder: " + folder.name + "\t" + (folder.present ? "here" : "missing") + "\t" + folder.local_path);
  return output;
}

CommandOutput PauseReport(app::ClientApi& api, bool pause) {
  // `changed` is false when the client was already in the requested state; for example, pausing a
  // paused client says "Already paused.". Both cases keep exit code kExitOk.
  const bool changed = app::Await<bool>([&](auto done) { pause ? api.Pause(done) : api.Resume(done); });
  CommandOutput output;
  if (pause) {
    output.Say(changed ? "Paused: no new transfer or change starts until \"vanehold resume\"." : "Already paused.");
  } else {
    output.Say(changed ? "Resumed." : "Not paused.");
  }
  return output;
}

}  // namespace vh::cli
