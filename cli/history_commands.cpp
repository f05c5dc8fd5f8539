/*
 * Carries out the history commands: a file's versions and restoring them, the recycle bin, and the
 * event list. RunHistoryCommand checks the date and makes paths absolute, then hands CarryOut both
 * the request for a running client and a local action. HistoryOptionsOf rebuilds the options from
 * that request's argument order. RunHistoryAction routes by action to Versions, RecycleBin or
 * Events. Each of these calls ClientApi through app::Await and writes lines or a failure into the
 * CommandOutput. Listed turns a listing's result into rows or a message.
 */
#include "cli/history_commands.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/paths.h"
#include "cli/carried_out.h"
#include "cli/local_paths.h"
#include "cli/run_command.h"
#include "presentation/event_kinds.h"
#include "presentation/history_texts.h"
#include "presentation/service_time.h"

namespace vh::cli {
namespace {

// A tab-separated row: the version number (marked current when asked), the local time, the size,
// the computer ("?" when unnamed) and the word for what was done.
std::string VersionLine(const app::FileVersion& v, bool current) {
  return std::to_string(v.version) + (current ? " (current)" : "") + "\t" +
         presentation::ServiceTimeAsLocal(v.service_time) + "\t" + presentation::SizeText(v.size) + "\t" +
         (v.computer_name.empty() ? "?" : v.computer_name) + "\t" + presentation::EventWord(v.act);
}

// The listing, or says why there is none.
std::optional<std::vector<app::FileVersion>> Listed(const app::HistoryListing& listing, const std::string& path,
                                                    CommandOutput& output) {
  // Each failing result writes its own reason and returns nothing, so callers only need to check
  // for rows.
  switch (listing.result) {
    case app::HistoryResult::kListed:
      return listing.rows;
    case app::HistoryResult::kNotSignedIn:
      output.Fail("The client has not signed in to the service.");
      break;
    case app::HistoryResult::kNotInBackupFolder:
      output.Fail("\"" + path + "\" is not a file of a backup folder on this computer.");
      break;
    case app::HistoryResult::kFailed:
      output.Fail(presentation::kHistoryFailed);
      break;
  }
  return std::nullopt;
}

void SayRestore(const app::RestoreOutcome& outcome, const app::FileVersion& v, CommandOutput& output) {
  switch (outcome.result) {
    case app::RestoreResult::kQueued:
      output.Say("Restoring version " + std::to_string(v.version) + " of \"" + v.file_name + "\" to " + outcome.target);
      if (outcome.keeps_local_copy)
        output.Say("The file there holds changes that are not backed up: they are kept beside it as a conflicted copy.");
      return;
    case app::RestoreResult::kAlreadyThere:
      output.Say(outcome.target + " already holds version " + std::to_string(v.version) + "; nothing to restore.");
      return;
    case app::RestoreResult::kNotSignedIn:
      output.Fail("The client has not signed in to the service.");
      return;
    case app::RestoreResult::kNotInBackupFolder:
      output.Fail("\"" + v.local_path + "\" is not in a backup folder on this computer.");
      return;
    case app::RestoreResult::kNoSuchFolder:
      output.Fail("There is no folder to restore to at the given path.");
      return;
  }
}

void Restore(app::ClientApi& api, app::FileVersion version, const std::string& to, CommandOutput& output) {
  const app::RestoreOutcome outcome = app::Await<app::RestoreOutcome>(
      [&](auto done) { api.Restore({version, to}, done); });
  SayRestore(outcome, version, output);
}

void Versions(app::ClientApi& api, const HistoryOptions& o, CommandOutput& output) {
  const auto rows = Listed(app::Await<app::HistoryListing>([&](auto done) { api.ListVersions(o.path, done); }),
                           o.path, output);
  if (!rows) return;
  if (rows->empty()) {
    output.Fail("The service keeps no version of \"" + o.path + "\".");
    return;
  }
  if (o.action == "versions") {
    // Rows run from oldest to newest, with the current one last. Walking from the end prints the
    // newest first. i-- > 0 stops cleanly at zero for an unsigned index: with 3 rows, i runs 2
    // (marked current), 1, 0.
    for (std::size_t i = rows->size(); i-- > 0;) output.Say(VersionLine((*rows)[i], i + 1 == rows->size()));
    return;
  }
  // The version asked for, or the one before the current.
  const app::FileVersion* chosen = nullptr;
  if (o.version == 0) {
    if (rows->size() < 2) {
      output.Fail("\"" + o.path + "\" has no earlier version than the current one.");
      return;
    }
    // With rows for versions 1, 2 and 3, the current one is 3, and this picks 2.
    chosen = &(*rows)[rows->size() - 2];
  } else {
    for (const app::FileVersion& v : *rows)
      if (v.version == o.version) chosen = &v;
    if (chosen == nullptr) {
      output.Fail("\"" + o.path + "\" has no version " + std::to_string(o.version) + ". Its versions: \"vanehold versions " +
                  o.path + "\".");
      return;
    }
  }
  Restore(api, *chosen, o.to, output);
}

// The newest recycle bin row of the path.
std::optional<app::FileVersion> DeletedFile(const std::vector<app::FileVersion>& rows, const std::string& path) {
  // Scanning from the end takes the last row of the path, which is the newest deletion.
  for (std::size_t i = rows.size(); i-- > 0;)
    if (rows[i].local_path == path) return rows[i];
  return std::nullopt;
}

void RecycleBin(app::ClientApi& api, const HistoryOptions& o, CommandOutput& output) {
  if (o.action == "recycle-empty") {
    // Emptying needs neither the listing nor a path, so it runs before any rows are read.
    if (!output.Confirmed(presentation::EmptyRecycleBinQuestion(), o.yes)) return;
    const auto purged = app::Await<app::PurgeOutcome>([&](auto done) { api.EmptyRecycleBin(done); });
    if (purged.done)
      output.Say("Emptied the recycle bin; " + presentation::SizeText(purged.used_bytes) + " in use on the service.");
    else
      output.Fail(presentation::kHistoryFailed);
    return;
  }
  // o.path only feeds Listed's message when the file is not in a backup folder. For recycle-list,
  // the path may be empty.
  const auto rows = Listed(app::Await<app::HistoryListing>([&](auto done) { api.ListDeletedFiles(done); }), o.path, output);
  if (!rows) return;
  if (o.action == "recycle-list") {
    for (std::size_t i = rows->size(); i-- > 0;) {
      const app::FileVersion& v = (*rows)[i];
      // Rows without a local path are skipped. When a folder is given, only the rows below it, as
      // base::IsBelow decides, are printed.
      if (v.local_path.empty() || (!o.path.empty() && !base::IsBelow(v.local_path, o.path))) continue;
      output.Say(v.local_path + "\t" + VersionLine(v, false));
    }
    return;
  }
  const std::optional<app::FileVersion> deleted = DeletedFile(*rows, o.path);
  if (!deleted) {
    output.Fail("The recycle bin holds no file \"" + o.path + "\". Its files: \"vanehold recycle list\".");
    return;
  }
  // Every other recycle- action that reaches this point is carried out as a purge, after
  // confirmation.
  if (o.action == "recycle-restore") return Restore(api, *deleted, o.to, output);
  if (!output.Confirmed(presentation::PurgeQuestion(deleted->file_name), o.yes)) return;
  const auto purged = app::Await<app::PurgeOutcome>([&](auto done) { api.PurgeDeletedFile(*deleted, done); });
  if (purged.done)
    output.Say(std::string(presentation::kPurged) + " " + presentation::SizeText(purged.used_bytes) +
               " in use on the service.");
  else
    output.Fail(presentation::kHistoryFailed);
}

void Events(app::ClientApi& api, const HistoryOptions& o, CommandOutput& output) {
  // An unknown kind fails and lists the kinds that have a name. Kinds whose name is empty are left
  // out of that list.
  const presentation::EventKind* kind = presentation::EventKindNamed(o.kind);
  if (kind == nullptr) {
    std::string names;
    for (const presentation::EventKind& k : presentation::EventKinds())
      if (*k.name != '\0') names += std::string(names.empty() ? "" : ", ") + k.name;
    output.Fail("No kind of event \"" + o.kind + "\". The kinds: " + names + ".");
    return;
  }
  const auto events = app::Await<std::vector<app::EventRow>>(
      [&](auto done) { api.ListEvents(presentation::EventQueryOf(*kind, o.before, o.limit), done); });
  for (const app::EventRow& e : events)
    output.Say(e.time + "\t" + e.logtype + "\t" + presentation::EventWord(e.act) + "\t" + e.name + "\t" +
               (e.size == 0 ? std::string() : presentation::SizeText(e.size)) + "\t" + e.local_path);
}

bool IsDateText(const std::string& text) {
  // Only the form is checked: ten characters, '-' at indexes 4 and 7, and digits everywhere else.
  // The values themselves are not checked.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Only the two restore actions ask CarryOut for a synchronisation afterwards.
bool SyncsAfterwards(const HistoryOptions& o) { return o.action == "restore" || o.action == "recycle-restore"; }

}  // namespace

ControlRequest HistoryRequestOf(const HistoryOptions& o) {
  // Eight arguments, in the order HistoryOptionsOf reads them. The numbers travel as decimal text.
  return {kHistoryRequest,
          {o.action, o.path, std::to_string(o.version), o.to, o.yes ? "yes" : "no", o.kind, o.before,
           std::to_string(o.limit)}};
}

HistoryOptions HistoryOptionsOf(const ControlRequest& request) {
  HistoryOptions o;
  const std::vector<std::string>& a = request.args;
  // Text that stoll cannot read, e.g. "abc", or a number out of range, gives 0. "12x" gives 12.
  auto number = [](const std::string& text) -> std::int64_t {
    try {
      return std::stoll(text);
    } catch (const std::exception&) {
      return 0;
    }
  };
  if (a.size() > 0) o.action = a[0];
  if (a.size() > 1) o.path = a[1];
  if (a.size() > 2) o.version = number(a[2]);
  if (a.size() > 3) o.to = a[3];
  o.yes = a.size() > 4 && a[4] == "yes";
  if (a.size() > 5) o.kind = a[5];
  if (a.size() > 6) o.before = a[6];
  if (a.size() > 7) o.limit = static_cast<int>(number(a[7]));
  return o;
}

CommandOutput RunHistoryAction(app::ClientApi& api, const HistoryOptions& o) {
  CommandOutput output;
  if (o.action == "versions" || o.action == "restore")
    Versions(api, o, output);
  else if (o.action == "events")
    Events(api, o, output);
  else if (o.action.starts_with("recycle-"))
    RecycleBin(api, o, output);
  else
    output.Fail("No history command \"" + o.action + "\".");
  return output;
}

int RunHistoryCommand(const std::string& app_dir, HistoryOptions options) {
  // The date is checked before any client is reached, so a bad --before fails immediately.
  if (!options.before.empty() && !IsDateText(options.before))
    return PrintFailure("\"" + options.before + "\" is not a date of the form yyyy-mm-dd.");
  // Paths are made absolute on the command's side before they are sent, so the client receives
  // them in the form its index records.
  if (!options.path.empty()) options.path = AbsolutePath(options.path);
  if (!options.to.empty()) options.to = AbsolutePath(options.to);
  return CarryOut(
      app_dir, HistoryRequestOf(options), options.yes,
      [&options](app::ClientApi& api) { return RunHistoryAction(api, options); }, SyncsAfterwards(options));
}

}  // namespace vh::cli
