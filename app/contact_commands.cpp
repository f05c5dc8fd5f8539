/*
 * Runs the contact and group commands of ClientApi, each as a task handed to InBackground. The
 * add, rename and delete commands follow one order. They check sign-in, then check the request
 * against the local vhgroup and vhfriend tables and the pure rules of contact_rules. Next they
 * call the service, and only after it accepts do they mirror the change locally. The list commands
 * read only the local tables. Every path of every task ends by calling done exactly once, with a
 * ContactOutcome or the list.
 */
#include <vector>

#include "app/client_api.h"
#include "app/contact_rules.h"
#include "app/controller.h"
#include "app/in_background.h"
#include "base/error_log.h"
#include "base/text_helpers.h"
#include "web/contact_calls.h"

namespace vh::app {
namespace {

// The account number is set only by sign-in, so 0 means no account is signed in. The identity is
// copied under the controller's lock.
bool SignedIn(Controller& c) { return c.IdentitySnapshot().account_number != 0; }

// Null names are read as "", so the duplicate check compares against every held group's name as
// text.
std::vector<std::string> HeldGroupNames(store::Database& db) {
  std::vector<std::string> names;
  for (store::ResultTable rows = db.Query("select ifnull(gname,'') as gname from vhgroup"); !rows.Eof(); rows.Next())
    names.push_back(rows.AsString("gname"));
  return names;
}

bool GroupHeld(store::Database& db, std::int64_t group_id) {
  return !db.Query("select 1 from vhgroup where groupid = ?", {group_id}).Eof();
}

bool ContactHeld(store::Database& db, std::int64_t contact_id) {
  return !db.Query("select 1 from vhfriend where friendid = ?", {contact_id}).Eof();
}

// What a contact form must be before it goes: its own rules, then a group held here or none.
std::optional<ContactResult> FormProblem(store::Database& db, const ContactForm& form) {
  // The form's own rules are checked first. Group id 0 means no group and needs no lookup.
  if (const auto problem = ContactProblem(form)) return problem;
  if (form.group_id != 0 && !GroupHeld(db, form.group_id)) return ContactResult::kNoSuchGroup;
  return std::nullopt;
}

// Only the name is trimmed. The same fields are sent and then stored, so the local row matches
// what the service accepted.
web::ContactFields FieldsOf(const ContactForm& form) {
  return {form.group_id, base::TrimBlanks(form.name), form.email};
}

// A change one statement makes after the service accepted it. The service holds it whatever
// happens here, and the next index download brings it, so a local failure is only logged.
void Apply(store::Database& db, std::string_view sql, const store::Params& params) {
  if (!db.Execute(sql, params)) base::WriteErrorLog("Contacts", "the accepted change was not stored here");
}

}  // namespace

void ClientApi::ListGroups(Done<std::vector<ContactGroup>> done) {
  // The controller is captured by reference, and done is moved into the task. The task must
  // therefore not outlive the controller.
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    std::vector<ContactGroup> groups;
    // Groups are listed in rowid order, that is, the order in which they entered the table.
    for (store::ResultTable rows = c.SqliteDB->Query(
             "select groupid, ifnull(gname,'') as gname, ifnull(createtime,'') as createtime from vhgroup order by rowid");
         !rows.Eof(); rows.Next())
      groups.push_back({rows.AsInt("groupid"), rows.AsString("gname"), rows.AsString("createtime")});
    done(std::move(groups));
  });
}

void ClientApi::ListContacts(ContactQuery query, Done<std::vector<Contact>> done) {
  InBackground(c_, [&c = c_, query, done = std::move(done)](std::stop_token) {
    using View = ContactQuery::View;
    // The view is mapped to 0, 1 or 2, the values that ?1 selects in the query below.
    const std::int64_t view = query.view == View::kAll ? 0 : query.view == View::kRecent ? 1 : 2;
    std::vector<Contact> contacts;
    // In SQLite, descending order puts null Activetime last, and LIMIT -1 means no limit. Recent
    // therefore returns at most 30 used contacts, and the other views return all. For example,
    // kGroup with group_id 0 gives ?1 = 2 and ?2 = 0, which matches contacts whose groupid is null
    // or 0. The gname subquery yields "" for those and for groups not held here.
    for (store::ResultTable rows = c.SqliteDB->Query(
             "select friendid, ifnull(groupid,0) as groupid, ifnull(fname,'') as fname, ifnull(email,'') as email,"
             " ifnull(createtime,'') as createtime, Activetime,"
             " ifnull((select gname from vhgroup g where g.groupid = f.groupid and f.groupid <> 0 limit 1),'') as gname"
             " from vhfriend f where ?1 = 0 or (?1 = 1 and Activetime is not null) or (?1 = 2 and ifnull(groupid,0) = ?2)"
             " order by Activetime desc, rowid limit ?3",
             {view, query.group_id, static_cast<std::int64_t>(query.view == View::kRecent ? 30 : -1)});
         !rows.Eof(); rows.Next()) {
      Contact contact{rows.AsInt("friendid"), rows.AsInt("groupid"), rows.AsString("gname"), rows.AsString("fname"),
                      rows.AsString("email"), rows.AsString("createtime"), std::nullopt};
      // A contact never invited keeps last_used empty.
      if (!rows.IsNull("Activetime")) contact.last_used = rows.AsString("Activetime");
      contacts.push_back(std::move(contact));
    }
    done(std::move(contacts));
  });
}

void ClientApi::AddGroup(std::string name, Done<ContactOutcome> done) {
  InBackground(c_, [&c = c_, name = std::move(name), done = std::move(done)](std::stop_token) {
    // Each early exit is written as "return done(...)", so no path both reports a result and goes
    // on.
    if (!SignedIn(c)) return done({ContactResult::kNotSignedIn, 0});
    // The name is checked, sent and stored as typed, untrimmed.
    if (const auto problem = NewGroupProblem(name, HeldGroupNames(*c.SqliteDB))) return done({*problem, 0});
    const web::NewIdReply made = web::AddGroup(c.ServiceCaller(), name);
    if (!made.accepted) return done({ContactResult::kFailed, 0});
    // The row takes the id the service returned and this account's number. Its createtime column
    // is not set here.
    Apply(*c.SqliteDB, "insert into vhgroup(groupid,userid,gname) values(?,?,?)",
          {made.id, c.IdentitySnapshot().account_number, name});
    done({ContactResult::kDone, made.id});
  });
}

void ClientApi::RenameGroup(std::int64_t group_id, std::string name, Done<ContactOutcome> done) {
  InBackground(c_, [&c = c_, group_id, name = std::move(name), done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({ContactResult::kNotSignedIn, group_id});
    store::Database& db = *c.SqliteDB;
    if (!GroupHeld(db, group_id)) return done({ContactResult::kNoSuchGroup, group_id});
    // The current name is needed so that a rename to the same trimmed name is refused as
    // kUnchanged before anything is sent.
    const std::string old_name = db.QueryText("select ifnull(gname,'') from vhgroup where groupid = ?", {group_id});
    if (const auto problem = RenameGroupProblem(old_name, name, HeldGroupNames(db))) return done({*problem, group_id});
    const std::string trimmed = base::TrimBlanks(name);
    // The trimmed name is what the service receives and what is stored.
    if (!web::RenameGroup(c.ServiceCaller(), group_id, trimmed)) return done({ContactResult::kFailed, group_id});
    Apply(db, "update vhgroup set gname = ? where groupid = ?", {trimmed, group_id});
    done({ContactResult::kDone, group_id});
  });
}

void ClientApi::DeleteGroup(std::int64_t group_id, Done<ContactOutcome> done) {
  InBackground(c_, [&c = c_, group_id, done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({ContactResult::kNotSignedIn, group_id});
    store::Database& db = *c.SqliteDB;
    if (!GroupHeld(db, group_id)) return done({ContactResult::kNoSuchGroup, group_id});
    // After the service refuses, nothing local has changed. After it accepts, the result is kDone
    // even if the local statements below fail.
    if (!web::DeleteGroup(c.ServiceCaller(), group_id)) return done({ContactResult::kFailed, group_id});
    // The group and its contacts' membership go together, or neither.
    try {
      store::Transaction transaction(db);
      // Contacts of the deleted group are moved to group 0, that is, into no group, rather than
      // deleted.
      if (db.Execute("delete from vhgroup where groupid = ?", {group_id}) &&
          db.Execute("update vhfriend set groupid = 0 where groupid = ?", {group_id}))
        transaction.Commit();
      else
        base::WriteErrorLog("Contacts", "the accepted change was not stored here");
    } catch (const store::DatabaseError& e) {
      base::WriteErrorLog("Contacts", std::string("the accepted change was not stored here: ") + e.what());
    }
    done({ContactResult::kDone, group_id});
  });
}

void ClientApi::AddContact(ContactForm form, Done<ContactOutcome> done) {
  InBackground(c_, [&c = c_, form = std::move(form), done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({ContactResult::kNotSignedIn, 0});
    if (const auto problem = FormProblem(*c.SqliteDB, form)) return done({*problem, 0});
    const web::ContactFields fields = FieldsOf(form);
    // The service assigns the contact's id, and that id becomes the local friendid.
    const web::NewIdReply made = web::AddFriend(c.ServiceCaller(), fields);
    if (!made.accepted) return done({ContactResult::kFailed, 0});
    Apply(*c.SqliteDB, "insert into vhfriend(friendid,groupid,userid,fname,email) values(?,?,?,?,?)",
          {made.id, fields.group_id, c.IdentitySnapshot().account_number, fields.name, fields.email});
    done({ContactResult::kDone, made.id});
  });
}

void ClientApi::EditContact(std::int64_t contact_id, ContactForm form, Done<ContactOutcome> done) {
  InBackground(c_, [&c = c_, contact_id, form = std::move(form), done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({ContactResult::kNotSignedIn, contact_id});
    store::Database& db = *c.SqliteDB;
    // An unknown contact id is refused before the form is checked, so kNoSuchContact takes
    // precedence over form problems.
    if (!ContactHeld(db, contact_id)) return done({ContactResult::kNoSuchContact, contact_id});
    if (const auto problem = FormProblem(db, form)) return done({*problem, contact_id});
    const web::ContactFields fields = FieldsOf(form);
    if (!web::EditFriend(c.ServiceCaller(), contact_id, fields)) return done({ContactResult::kFailed, contact_id});
    Apply(db, "update vhfriend set groupid = ?, fname = ?, email = ? where friendid = ?",
          {fields.group_id, fields.name, fields.email, contact_id});
    done({ContactResult::kDone, contact_id});
  });
}

void ClientApi::DeleteContact(std::int64_t contact_id, Done<ContactOutcome> done) {
  InBackground(c_, [&c = c_, contact_id, done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({ContactResult::kNotSignedIn, contact_id});
    store::Database& db = *c.SqliteDB;
    if (!ContactHeld(db, contact_id)) return done({ContactResult::kNoSuchContact, contact_id});
    if (!web::DeleteFriend(c.ServiceCaller(), contact_id)) return done({ContactResult::kFailed, contact_id});
    // The local row is removed only after the service has accepted the deletion.
    Apply(db, "delete from vhfriend where friendid = ?", {contact_id});
    done({ContactResult::kDone, contact_id});
  });
}

}  // namespace vh::app
