/*
 * Lists and changes contacts and groups through a client's API, either inside a running client or
 * in the command's own session through CarryOut. ContactRequestOf and ContactOptionsOf pack the
 * options into the control request's six positional arguments and back, so a running client
 * rebuilds the same options. RunContactAction dispatches on the action name, and each helper
 * writes its lines or its failure into one shared CommandOutput. Every API call blocks in
 * app::Await until its callback answers.
 */
#include "cli/contact_commands.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "cli/carried_out.h"
#include "presentation/address_book_texts.h"

namespace vh::cli {
namespace {

using app::ContactResult;
using presentation::AddressBookChange;

std::vector<app::ContactGroup> Groups(app::ClientApi& api) {
  return app::Await<std::vector<app::ContactGroup>>([&](auto done) { api.ListGroups(done); });
}

std::vector<app::Contact> AllContacts(app::ClientApi& api) {
  return app::Await<std::vector<app::Contact>>([&](auto done) { api.ListContacts({}, done); });
}

// Matches the exact, case-sensitive name and returns the first match. When nothing matches, the
// failure is already written, so callers only return.
std::optional<app::ContactGroup> GroupNamed(app::ClientApi& api, const std::string& name, CommandOutput& output) {
  for (app::ContactGroup& group : Groups(api))
    if (group.name == name) return group;
  output.Fail("No group \"" + name + "\". The groups: \"vanehold groups list\".");
  return std::nullopt;
}

// Addresses compare without regard to ASCII case, as mail does in practice.
bool SameAddress(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// Says how a change ended; true when it was made.
bool Said(const app::ContactOutcome& outcome, AddressBookChange change, const std::string& done_text,
          CommandOutput& output) {
  if (outcome.result == ContactResult::kDone) {
    output.Say(done_text);
    return true;
  }
  if (outcome.result == ContactResult::kUnchanged) {
    output.Say("The name is unchanged; nothing was sent.");
    return false;
  }
  // Any other result fails the command, with the text chosen for this kind of change and this
  // result.
  output.Fail(presentation::AddressBookMessage(change, outcome.result).text);
  return false;
}

void ListContacts(app::ClientApi& api, CommandOutput& output) {
  for (const app::Contact& contact : AllContacts(api))
    output.Say(contact.name + "\t" + contact.email + "\t" + presentation::GroupColumn(contact));
}

void AddContact(app::ClientApi& api, const ContactOptions& o, CommandOutput& output) {
  app::ContactForm form{o.name.empty() ? o.email.substr(0, o.email.find('@')) : o.name, o.email, 0};
  if (!o.group.empty()) {
    const auto group = GroupNamed(api, o.group, output);
    if (!group) return;
    form.group_id = group->id;
  }
  const auto outcome = app::Await<app::ContactOutcome>([&](auto done) { api.AddContact(form, done); });
  Said(outcome, AddressBookChange::kContactForm, "Added " + o.email + " to the contacts.", output);
}

void RemoveContact(app::ClientApi& api, const ContactOptions& o, CommandOutput& output) {
  // Every contact whose address matches regardless of case is collected, so duplicates are each
  // asked about and removed in turn.
  std::vector<app::Contact> found;
  for (app::Contact& contact : AllContacts(api))
    if (SameAddress(contact.email, o.email)) found.push_back(std::move(contact));
  if (found.empty()) {
    output.Fail("No contact \"" + o.email + "\". The contacts: \"vanehold contacts list\".");
    return;
  }
  for (const app::Contact& contact : found) {
    // Each removal asks first. A No or a failed deletion stops the loop and leaves the later
    // matches in place.
    if (!output.Confirmed(presentation::DeleteContactQuestion(contact.email), o.yes)) return;
    const auto outcome = app::Await<app::ContactOutcome>([&](auto done) { api.DeleteContact(contact.id, done); });
    if (!Said(outcome, AddressBookChange::kContactDeletion, "Removed " + contact.email + " from the contacts.", output))
      return;
  }
}

void GroupAction(app::ClientApi& api, const ContactOptions& o, CommandOutput& output) {
  if (o.action == "groups-list") {
    for (const app::ContactGroup& group : Groups(api)) output.Say(group.name);
    return;
  }
  if (o.action == "groups-add") {
    const auto outcome = app::Await<app::ContactOutcome>([&](auto done) { api.AddGroup(o.name, done); });
    Said(outcome, AddressBookChange::kGroup, "Added the group \"" + o.name + "\".", output);
    return;
  }
  // Rename and remove both need an existing group; when the name is not found, the output has
  // already failed.
  const auto group = GroupNamed(api, o.name, output);
  if (!group) return;
  if (o.action == "groups-rename") {
    const auto outcome =
        app::Await<app::ContactOutcome>([&](auto done) { api.RenameGroup(group->id, o.new_name, done); });
    Said(outcome, AddressBookChange::kGroup, "Renamed the group \"" + o.name + "\".", output);
    return;
  }
  // Any action other than list, add and rename falls through to removal. RunContactAction sends
  // only the four group actions here.
  if (!output.Confirmed(presentation::DeleteGroupQuestion(group->name), o.yes)) return;
  const auto outcome = app::Await<app::ContactOutcome>([&](auto done) { api.DeleteGroup(group->id, done); });
  Said(outcome, AddressBookChange::kGroup,
       "Removed the group \"" + o.name + "\"; its contacts stay, in no group.", output);
}

}  // namespace

ControlRequest ContactRequestOf(const ContactOptions& o) {
  // Order matters: ContactOptionsOf reads the same six arguments in this order, and yes travels as
  // "yes" or "no".
  return {kContactsRequest, {o.action, o.email, o.name, o.group, o.new_name, o.yes ? "yes" : "no"}};
}

ContactOptions ContactOptionsOf(const ControlRequest& request) {
  const std::vector<std::string>& a = request.args;
  // Missing trailing arguments read as empty strings, so a short request gives empty fields and
  // yes set to false.
  auto arg = [&a](std::size_t i) { return i < a.size() ? a[i] : std::string(); };
  return {arg(0), arg(1), arg(2), arg(3), arg(4), arg(5) == "yes"};
}

CommandOutput RunContactAction(app::ClientApi& api, const ContactOptions& o) {
  CommandOutput output;
  if (o.action == "contacts-list")
    ListContacts(api, output);
  else if (o.action == "contacts-add")
    AddContact(api, o, output);
  else if (o.action == "contacts-remove")
    RemoveContact(api, o, output);
  else if (o.action == "groups-list" || o.action == "groups-add" || o.action == "groups-rename" ||
           o.action == "groups-remove")
    GroupAction(api, o, output);
  else
    output.Fail("No contacts command \"" + o.action + "\".");
  return output;
}

int RunContactCommand(const std::string& app_dir, const ContactOptions& options) {
  return CarryOut(
      app_dir, ContactRequestOf(options), options.yes,
      [&options](app::ClientApi& api) { return RunContactAction(api, options); }, false);
}

}  // namespace vh::cli
