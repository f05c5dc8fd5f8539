/*
 * Carries out the share subcommands through a client's API. Each action awaits asynchronous API
 * calls one at a time, turns their result codes into lines on a CommandOutput, and stops at the
 * first refusal. Options travel to a running client as a ControlRequest with fixed argument
 * positions and the addresses appended, and they are read back in the same order. Browse and fetch
 * resolve a slash-separated name by finding the joined share in the listing, then browsing one
 * folder level at a time.
 */
#include "cli/share_commands.h"

#include <algorithm>
#include <optional>

#include "cli/carried_out.h"
#include "cli/local_paths.h"
#include "cli/run_command.h"
#include "presentation/history_texts.h"
#include "presentation/service_time.h"
#include "presentation/share_texts.h"

namespace vh::cli {
namespace {

using index::TShareFileInfo;
using index::TShareFoldInfo;

// Says why a command that gives a ShareResult did not happen; false then.
bool Done(app::ShareResult result, const std::string& path, CommandOutput& output) {
  // kDone is the only case that returns true. Every other result writes one failure line and falls
  // through to the false return, and for kNotSignedIn and kFailed the path goes unused.
  switch (result) {
    case app::ShareResult::kDone:
      return true;
    case app::ShareResult::kNotSignedIn:
      output.Fail("The client has not signed in to the service.");
      break;
    case app::ShareResult::kNotABackupFolder:
      output.Fail("\"" + path + "\" is not a folder of a backup folder on this computer.");
      break;
    case app::ShareResult::kNotShared:
      output.Fail("\"" + path + "\" is not a folder this account shares. Its shares: \"vanehold share list\".");
      break;
    case app::ShareResult::kNoSuchMember:
      output.Fail("That address is not a member of \"" + path + "\".");
      break;
    case app::ShareResult::kFailed:
      output.Fail(presentation::kShareFailed);
      break;
  }
  return false;
}

// Turns one invitee's outcome into its line; ShareFolder decides whether that line counts as
// success or failure.
std::string InvitationText(const app::Invitation& invitation) {
  switch (invitation.result) {
    case app::InviteResult::kInvited:
      return "Invited " + invitation.email + ".";
    case app::InviteResult::kAlreadyMember:
      return invitation.email + " is a member already.";
    case app::InviteResult::kOwnAddress:
      return invitation.email + " is this account's own address: nobody to invite.";
    case app::InviteResult::kBadAddress:
      return std::string(presentation::kBadEmail) + " (" + invitation.email + ")";
    case app::InviteResult::kContactFailed:
      return "Could not make " + invitation.email + " a contact: not invited.";
    case app::InviteResult::kInviteFailed:
      return "The service did not take the invitation of " + invitation.email + ".";
  }
  // A result value outside the listed cases gives an empty line.
  return {};
}

void ShareFolder(app::ClientApi& api, const ShareOptions& o, CommandOutput& output) {
  // The fourth field of the share request is left empty; the call carries only the path, the
  // invitees and the message.
  const auto outcome = app::Await<app::ShareFolderOutcome>(
      [&](auto done) { api.ShareFolder({o.path, o.emails, o.message, {}}, done); });
  if (!Done(outcome.result, o.path, output)) return;
  output.Say((outcome.created ? "Shared " : "Already shared: ") + o.path);
  output.Say("Shared URL: " + outcome.share.url);
  for (const app::Invitation& invitation : outcome.invitations) {
    const std::string text = InvitationText(invitation);
    // Being invited and being a member already both count as success. Any other outcome goes out
    // through Fail, and the loop still reports the remaining invitees.
    if (invitation.result == app::InviteResult::kInvited || invitation.result == app::InviteResult::kAlreadyMember)
      output.Say(text);
    else
      output.Fail(text);
  }
}

std::optional<app::ShareListing> Listing(app::ClientApi& api, CommandOutput& output) {
  app::ShareListing listing = app::Await<app::ShareListing>([&](auto done) { api.ListShares(done); });
  // Only a missing sign-in stops here. A joined list that failed is left to the callers, which
  // check joined_listed.
  if (listing.result == app::ShareResult::kNotSignedIn) {
    // The path is empty because the not-signed-in message names none.
    Done(listing.result, {}, output);
    return std::nullopt;
  }
  return listing;
}

void List(app::ClientApi& api, CommandOutput& output) {
  const std::optional<app::ShareListing> listing = Listing(api, output);
  if (!listing) return;
  output.Say(presentation::kOwnShares);
  for (const app::OwnShare& share : listing->own) {
    std::string members;
    for (const app::ShareMember& m : share.members)
      if (m.contact_id != 0) members += (members.empty() ? "" : ", ") + m.email;
    output.Say("  " + share.local_path + "\t" + share.url + "\t" + (members.empty() ? "no members" : members));
  }
  output.Say(presentation::kJoinedShares);
  for (const TShareFoldInfo& share : listing->joined)
    output.Say("  " + presentation::JoinedShareText(share) + "\t" + share.UserName);
  // The shares are all printed before the failure of the joined list is reported.
  if (!listing->joined_listed) output.Fail(presentation::kShareFailed);
}

// The joined folder of that name; says why when there is none or several.
std::optional<TShareFoldInfo> JoinedShare(app::ClientApi& api, const std::string& name, CommandOutput& output) {
  const std::optional<app::ShareListing> listing = Listing(api, output);
  if (!listing) return std::nullopt;
  // Unlike List, a joined list that failed stops the lookup here, since no name could be matched
  // in it.
  if (!listing->joined_listed) {
    output.Fail(presentation::kShareFailed);
    return std::nullopt;
  }
  std::optional<TShareFoldInfo> found;
  for (const TShareFoldInfo& share : listing->joined) {
    if (share.foldername != name) continue;
    // Names must match exactly and be unique; a second match fails instead of picking one of them.
    if (found) {
      output.Fail("Several folders shared with this account are named \"" + name + "\".");
      return std::nullopt;
    }
    found = share;
  }
  if (!found) output.Fail("No folder named \"" + name + "\" is shared with this account. The folders: \"vanehold share list\".");
  return found;
}

// "NAME/a/b" as its parts; empty parts ("//", a trailing "/") are dropped.
std::vector<std::string> Parts(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  // The appended slash flushes the last part. For example, "Team//docs/a/" gives Team, docs, a.
  for (char c : text + "/") {
    if (c != '/') {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  return parts;
}

std::optional<app::ShareContents> Contents(app::ClientApi& api, const TShareFoldInfo& folder, CommandOutput& output) {
  app::ShareContents contents = app::Await<app::ShareContents>([&](auto done) { api.BrowseShare(folder, done); });
  // A failed browse is reported through Done, using the folder's name in the message.
  if (!Done(contents.result, folder.foldername, output)) return std::nullopt;
  return contents;
}

// The folder at parts[0..count) of a joined share and what it holds.
std::optional<std::pair<TShareFoldInfo, app::ShareContents>> Walk(app::ClientApi& api,
                                                                  const std::vector<std::string>& parts,
                                                                  std::size_t count, CommandOutput& output) {
  // parts.at(0) throws on an empty vector, so both callers check the parts first.
  std::optional<TShareFoldInfo> folder = JoinedShare(api, parts.at(0), output);
  if (!folder) return std::nullopt;
  std::optional<app::ShareContents> contents = Contents(api, *folder, output);
  // Each part from 1 up to count is looked up among the current folder's subfolders, and every
  // step browses again. A browse that fails leaves contents empty and ends the loop. For example,
  // {Team, docs, x.txt} with count 2 browses Team, finds docs, browses docs and returns docs with
  // its contents.
  for (std::size_t i = 1; contents && i < count; ++i) {
    const auto next = std::find_if(contents->folders.begin(), contents->folders.end(),
                                   [&](const TShareFoldInfo& f) { return f.foldername == parts[i]; });
    if (next == contents->folders.end()) {
      // folder is still the parent at this point, so the message names the folder that was
      // searched.
      output.Fail("\"" + folder->foldername + "\" holds no folder \"" + parts[i] + "\".");
      return std::nullopt;
    }
    folder = *next;
    contents = Contents(api, *folder, output);
  }
  if (!contents) return std::nullopt;
  return std::pair(*folder, *contents);
}

void Browse(app::ClientApi& api, const ShareOptions& o, CommandOutput& output) {
  const std::vector<std::string> parts = Parts(o.name);
  if (parts.empty()) {
    output.Fail("Name a folder shared with this account.");
    return;
  }
  // Every part names a folder here, so the whole path is walked.
  const auto walked = Walk(api, parts, parts.size(), output);
  if (!walked) return;
  // Folders print before files, one per line with tab-separated fields, and the service times are
  // shown in local time.
  for (const TShareFoldInfo& f : walked->second.folders)
    output.Say("folder\t" + f.foldername + "/\t" + presentation::ServiceTimeAsLocal(f.Createtime));
  for (const TShareFileInfo& f : walked->second.files)
    output.Say("file\t" + f.filename + "\t" + presentation::ServiceTimeAsLocal(f.lastmodifiedtime) + "\t" +
               presentation::SizeText(f.filesize));
}

void Fetch(app::ClientApi& api, const ShareOptions& o, CommandOutput& output) {
  const std::vector<std::string> parts = Parts(o.name);
  // Naming a file takes at least the share's name and the file's name.
  if (parts.size() < 2) {
    output.Fail("Name a file as the shared folder's name, \"/\" and the file's path in it.");
    return;
  }
  // Every part but the last is walked as a folder, and the last is looked up among that folder's
  // files. For example, "Team/docs/x.txt" walks Team and docs, then looks for x.txt.
  const auto walked = Walk(api, parts, parts.size() - 1, output);
  if (!walked) return;
  const auto& files = walked->second.files;
  const auto file = std::find_if(files.begin(), files.end(),
                                 [&](const TShareFileInfo& f) { return f.filename == parts.back(); });
  if (file == files.end()) {
    output.Fail("\"" + walked->first.foldername + "\" holds no file \"" + parts.back() + "\".");
    return;
  }
  // fetched.target reports the path the client chose for the file, which each outcome below
  // quotes.
  const auto fetched = app::Await<app::FetchOutcome>([&](auto done) { api.FetchSharedFile(*file, o.to, done); });
  // Queued and already-there are reported as successes; the other outcomes fail.
  switch (fetched.result) {
    case app::FetchResult::kQueued:
      output.Say("Downloading \"" + file->filename + "\" to " + fetched.target);
      return;
    case app::FetchResult::kAlreadyThere:
      output.Say(fetched.target + " already holds this file; nothing to download.");
      return;
    case app::FetchResult::kOccupied:
      output.Fail("Another file is at " + fetched.target + ": it is not replaced.");
      return;
    case app::FetchResult::kNotSignedIn:
      output.Fail("The client has not signed in to the service.");
      return;
    case app::FetchResult::kNoSuchFolder:
      output.Fail("There is no folder to download to at the given path.");
      return;
    case app::FetchResult::kBadName:
      output.Fail("The file's name cannot be used on this computer.");
      return;
  }
}

void Leave(app::ClientApi& api, const ShareOptions& o, CommandOutput& output) {
  const std::optional<TShareFoldInfo> share = JoinedShare(api, o.name, output);
  // The share is looked up before the question, so a wrong name fails without asking. Confirmed
  // gets o.yes as an answer given up front.
  if (!share || !output.Confirmed(presentation::LeaveShareQuestion(), o.yes)) return;
  const auto left = app::Await<app::ShareResult>([&](auto done) { api.LeaveShare(*share, done); });
  if (Done(left, o.name, output)) output.Say("Left \"" + o.name + "\".");
}

void Unshare(app::ClientApi& api, const ShareOptions& o, CommandOutput& output) {
  // Unlike Leave, the question comes first, and the path is judged only by the Unshare result that
  // Done reports.
  if (!output.Confirmed(presentation::UnshareQuestion(), o.yes)) return;
  const auto result = app::Await<app::ShareResult>([&](auto done) { api.Unshare(o.path, done); });
  if (Done(result, o.path, output)) output.Say("No longer shared: " + o.path);
}

void Remove(app::ClientApi& api, const ShareOptions& o, CommandOutput& output) {
  // Only the first address is used; with none, an empty address goes on to the question and the
  // call.
  const std::string email = o.emails.empty() ? std::string() : o.emails.front();
  const std::optional<app::ShareListing> listing = Listing(api, output);
  if (!listing) return;
  // The question shows a member built from the bare address with contact id 0, unless the listing
  // holds a real member of this path with that address.
  app::ShareMember shown{0, email, {}, {}};
  for (const app::OwnShare& share : listing->own)
    if (share.local_path == o.path)
      for (const app::ShareMember& m : share.members)
        if (m.contact_id != 0 && m.email == email) shown = m;
  if (!output.Confirmed(presentation::RemoveMemberQuestion(shown), o.yes)) return;
  const auto result = app::Await<app::ShareResult>([&](auto done) { api.RemoveShareMember(o.path, email, done); });
  if (Done(result, o.path, output)) output.Say("Removed " + email + " from " + o.path);
}

}  // namespace

ControlRequest ShareRequestOf(const ShareOptions& o) {
  // The positions are fixed: action, path, name, to, message, then "yes" or "no". The addresses
  // follow from index 6, and ShareOptionsOf reads them back in the same order.
  ControlRequest request{kShareRequest, {o.action, o.path, o.name, o.to, o.message, o.yes ? "yes" : "no"}};
  request.args.insert(request.args.end(), o.emails.begin(), o.emails.end());
  return request;
}

// Missing trailing arguments keep their defaults, so a short request decodes to empty fields. Only
// the exact text "yes" at index 5 sets yes.
ShareOptions ShareOptionsOf(const ControlRequest& request) {
  ShareOptions o;
  const std::vector<std::string>& a = request.args;
  if (a.size() > 0) o.action = a[0];
  if (a.size() > 1) o.path = a[1];
  if (a.size() > 2) o.name = a[2];
  if (a.size() > 3) o.to = a[3];
  if (a.size() > 4) o.message = a[4];
  o.yes = a.size() > 5 && a[5] == "yes";
  // All arguments after index 5 are addresses, so none of them can be lost to a fixed field.
  if (a.size() > 6) o.emails.assign(a.begin() + 6, a.end());
  return o;
}

CommandOutput RunShareAction(app::ClientApi& api, const ShareOptions& o) {
  CommandOutput output;
  // An unknown action is answered as a failure instead of being ignored.
  if (o.action == "folder")
    ShareFolder(api, o, output);
  else if (o.action == "list")
    List(api, output);
  else if (o.action == "browse")
    Browse(api, o, output);
  else if (o.action == "fetch")
    Fetch(api, o, output);
  else if (o.action == "leave")
    Leave(api, o, output);
  else if (o.action == "unshare")
    Unshare(api, o, output);
  else if (o.action == "remove")
    Remove(api, o, output);
  else
    output.Fail("No share command \"" + o.action + "\".");
  return output;
}

int RunShareCommand(const std::string& app_dir, ShareOptions options) {
  // The paths are made absolute before encoding, so the request carries the same folders whichever
  // client handles it.
  if (!options.path.empty()) options.path = AbsolutePath(options.path);
  if (!options.to.empty()) options.to = AbsolutePath(options.to);
  // CarryOut gets the encoded request, the up-front answer and the local action. The last flag is
  // true only for fetch, whose action just queues the download.
  return CarryOut(
      app_dir, ShareRequestOf(options), options.yes,
      [&options](app::ClientApi& api) { return RunShareAction(api, options); }, options.action == "fetch");
}

}  // namespace vh::cli
