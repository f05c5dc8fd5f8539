/*
 * Carries out the share link and unlink commands. RunLinkCommand makes the path absolute and hands
 * CarryOut both the request and the local action, passing false for both of its flags. Link asks
 * the client for the file's public link. Unlink walks every link and then that link's files, one
 * awaited ClientApi call at a time.
 */
#include "cli/link_commands.h"

#include "cli/carried_out.h"
#include "cli/local_paths.h"
#include "presentation/link_texts.h"

namespace vh::cli {
namespace {

void Link(app::ClientApi& api, const LinkOptions& o, CommandOutput& output) {
  const auto opened = app::Await<app::OpenedLink>([&](auto done) { api.OpenFileLink(o.path, done); });
  if (opened.result == app::LinkResult::kDone)
    output.Say(opened.link.public_url);
  else
    output.Fail(presentation::LinkFailureText(opened.result, o.path));
}

// Every link that holds the file loses it; a link left with nothing else on it goes.
void Unlink(app::ClientApi& api, const LinkOptions& o, CommandOutput& output) {
  const auto listing = app::Await<app::LinkListing>([&](auto done) { api.ListLinks(done); });
  if (listing.result != app::LinkResult::kDone) {
    output.Fail(presentation::LinkFailureText(listing.result, o.path));
    return;
  }
  int removed = 0;
  for (const app::FileLink& link : listing.links) {
    const auto files = app::Await<app::LinkFilesListing>([&](auto done) { api.ListLinkFiles(link.id, done); });
    // The first failure stops the walk. Files already taken off stay off, and the lines already
    // said about them stay in the output.
    if (files.result != app::LinkResult::kDone) {
      output.Fail(presentation::LinkFailureText(files.result, o.path));
      return;
    }
    for (const app::LinkedFile& file : files.files) {
      if (file.local_path != o.path) continue;
      // A link whose only file is this one is deleted whole. Otherwise only this file is taken off
      // the link.
      const bool alone = files.files.size() == 1;
      const app::LinkResult result = app::Await<app::LinkResult>([&](auto done) {
        if (alone)
          api.DeleteLink(link.id, done);
        else
          api.RemoveLinkFile(file, done);
      });
      if (result != app::LinkResult::kDone) {
        output.Fail(presentation::LinkFailureText(result, o.path));
        return;
      }
      output.Say(alone ? "Removed the link " + link.public_url : "Took the file off the link " + link.public_url);
      ++removed;
    }
  }
  // The path must equal a linked file's local path exactly, which is why RunLinkCommand passes it
  // through AbsolutePath first.
  if (removed == 0) output.Fail("\"" + o.path + "\" is on no link.");
}

}  // namespace

ControlRequest LinkRequestOf(const LinkOptions& o) { return {kLinkRequest, {o.action, o.path}}; }

LinkOptions LinkOptionsOf(const ControlRequest& request) {
  const std::vector<std::string>& a = request.args;
  // Missing arguments become empty strings. An empty action then fails in RunLinkAction as an
  // unknown link command.
  return {a.size() > 0 ? a[0] : std::string(), a.size() > 1 ? a[1] : std::string()};
}

CommandOutput RunLinkAction(app::ClientApi& api, const LinkOptions& o) {
  CommandOutput output;
  if (o.action == "link")
    Link(api, o, output);
  else if (o.action == "unlink")
    Unlink(api, o, output);
  else
    output.Fail("No link command \"" + o.action + "\".");
  return output;
}

int RunLinkCommand(const std::string& app_dir, LinkOptions options) {
  options.path = AbsolutePath(options.path);
  return CarryOut(
      app_dir, LinkRequestOf(options), false, [&options](app::ClientApi& api) { return RunLinkAction(api, options); },
      false);
}

}  // namespace vh::cli
