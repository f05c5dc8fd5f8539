/*
 * Runs the folder-sharing commands for ClientApi. Each command works in the background through
 * InBackground, takes one identity snapshot, and ends by calling done. The commands that change a
 * share ask the service first and write the local sharefolder, sharefolderfriend or vhfriend row
 * only after it accepts. Own shares are read from the local tables joined with folderlist, and
 * shares from other accounts and their contents are asked of the service with limited retries.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "app/client_api.h"
#include "app/controller.h"
#include "app/in_background.h"
#include "base/digest.h"
#include "base/paths.h"
#include "base/text_helpers.h"
#include "index/share_calls.h"
#include "protocol/endpoints.h"
#include "web/contact_calls.h"

namespace vh::app {
namespace {

// What the add-a-member field accepts as an e-mail address.
constexpr std::string_view kEmailPattern = R"(^\w+([\-+.]\w+)*@\w+([\-.]\w+)*\.\w+([\-.]\w+)*$)";

// Account number 0 is what an unsigned controller holds.
bool SignedIn(const Identity& who) { return who.account_number != 0; }

std::string Lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The name invitations show: the display name, or the account name up to its "@".
std::string InviterName(const Identity& who) {
  // With no display name, "name@host" gives "name"; a name without "@" is used whole, because
  // substr then takes everything.
  return who.display_name.empty() ? who.account_name.substr(0, who.account_name.find('@')) : who.display_name;
}

// A new share's address: 32 lower-case hexadecimal digits from the system's random source, so
// that nobody can work it out from the account, the folder or the time.
std::string NewShareToken() { return Lower(base::NewGuidText()); }

// A token offered before the share was made is taken only when it could be one made here.
std::string TokenOr(const std::string& offered) {
  // Accepts only exactly 32 characters from 0-9 and a-f. Upper-case hex or any other length gets a
  // new token.
  const bool made_here = offered.size() == 32 && std::all_of(offered.begin(), offered.end(), [](unsigned char c) {
    return std::isdigit(c) || (c >= 'a' && c <= 'f');
  });
  return made_here ? offered : NewShareToken();
}

std::string PublicAddress(Controller& c, const std::string& token) {
  return c.ServiceCaller().web.base_url + protocol::kPublicFolderPrefix + token;
}

// Lists a share's members, the owner first and then in insertion order. The clause "friendid <> 0"
// is 0 for the owner row and sorts it ahead.
std::vector<ShareMember> MembersOf(store::Database& db, std::int64_t share_id) {
  std::vector<ShareMember> members;
  auto rows = db.Query(
      "select a.friendid, ifnull(a.email,'') as email, ifnull(a.createtime,'') as createtime,"
      " ifnull((select fname from vhfriend b where b.friendid = a.friendid),'') as fname"
      " from sharefolderfriend a where a.sharefolderid = ? order by a.friendid <> 0, a.rowid",
      {share_id});
  for (; !rows.Eof(); rows.Next())
    members.push_back({rows.AsInt("friendid"), rows.AsString("email"), rows.AsString("fname"),
                       rows.AsString("createtime")});
  return members;
}

// The own shares of the local tables, oldest first; with `local_path`, only the share of that
// folder.
std::vector<OwnShare> OwnShares(Controller& c, const std::string& local_path = {}) {
  store::Database& db = *c.SqliteDB;
  std::vector<OwnShare> shares;
  // ?1 is the path; an empty path matches every row, so the query returns all shares.
  auto rows = db.Query(
      "select a.sharefolderid, ifnull(a.shareaddr,'') as shareaddr, a.folderid, ifnull(b.foldername,'') as foldername,"
      " ifnull(b.local_path,'') as local_path, ifnull(a.remark,'') as remark, ifnull(a.createtime,'') as createtime"
      " from sharefolder a, folderlist b where a.folderid = b.folderid and (?1 = '' or b.local_path = ?1)"
      " order by a.createtime, a.rowid",
      {local_path});
  for (; !rows.Eof(); rows.Next()) {
    OwnShare share{.share_id = rows.AsInt("sharefolderid"),
                   .folder_id = rows.AsString("folderid"),
                   .folder_name = rows.AsString("foldername"),
                   .local_path = rows.AsString("local_path"),
                   .token = rows.AsString("shareaddr"),
                   .url = PublicAddress(c, rows.AsString("shareaddr")),
                   .remark = rows.AsString("remark"),
                   .created_at = rows.AsString("createtime"),
                   .members = {}};
    share.members = MembersOf(db, share.share_id);
    shares.push_back(std::move(share));
  }
  return shares;
}

// An empty path is refused here so that it cannot list every share; otherwise the result is the
// oldest share of that folder.
std::optional<OwnShare> OwnShareAt(Controller& c, const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::vector<OwnShare> shares = OwnShares(c, path);
  if (shares.empty()) return std::nullopt;
  return std::move(shares.front());
}

// The request made up to `attempts` times, each further one only after a failure.
template <typename Request>
auto Attempt(int attempts, Request request) -> decltype(request()) {
  for (int i = 0; i < attempts; ++i)
    if (auto listing = request()) return listing;
  return std::nullopt;
}

// Makes the share of the folder: the service's share, the local row, and the owner's own
// membership (contact 0). Nothing when the service refused the share.
std::optional<std::int64_t> CreateShare(Controller& c, const Identity& who, const std::string& folder_id,
                                        const std::string& message, const std::string& offered_token) {
  // Asks the service for the share first; with no id nothing local is written. The owner's
  // membership row is stored only if the mail to the owner succeeds, but the id is returned either
  // way.
  const web::Caller caller = c.ServiceCaller();
  const std::string token = TokenOr(offered_token);
  const std::string display = InviterName(who);
  const std::optional<std::int64_t> id =
      web::AddShareFolder(caller, {folder_id, token, who.account_name, display});
  if (!id) return std::nullopt;
  store::Database& db = *c.SqliteDB;
  db.Execute("insert into sharefolder(userid,username,surname,sharefolderid,folderid,shareaddr,remark)"
             " values(?,?,?,?,?,?,?)",
             {who.account_number, who.account_name, display, *id, folder_id, token, message});
  const std::string folder_name = db.QueryText("select foldername from folderlist where folderid = ?", {folder_id});
  if (web::SendMail(caller, {*id, 0, who.account_name, display, PublicAddress(c, token), message, folder_name,
                             display, who.account_name}))
    db.Execute("insert into sharefolderfriend(userid,sharefolderid,friendid,email) values(?,?,0,?)",
               {who.account_number, *id, who.account_name});
  return id;
}

// The contact of the address, made with the service (in no group, named after the part before
// the "@") when it is none yet; nothing when the service did not make it.
std::optional<std::pair<std::int64_t, std::string>> ContactOf(Controller& c, const Identity& who,
                                                              const std::string& email) {
  store::Database& db = *c.SqliteDB;
  // Matches the address against existing contacts without regard to case, so a different case does
  // not make a second contact.
  auto known = db.Query("select friendid, ifnull(fname,'') as fname from vhfriend where email = ? collate nocase",
                        {email});
  if (!known.Eof()) return std::pair(known.AsInt("friendid"), known.AsString("fname"));
  const std::string name = email.substr(0, email.find('@'));
  // A new contact goes into group 0 and is named after the part before "@". Its local row is
  // written only when the service accepts it.
  const web::NewIdReply made = web::AddFriend(c.ServiceCaller(), {0, name, email});
  if (!made.accepted) return std::nullopt;
  db.Execute("insert into vhfriend(friendid,groupid,userid,fname,email) values(?,0,?,?,?)",
             {made.id, who.account_number, name, email});
  return std::pair(made.id, name);
}

InviteResult Invite(Controller& c, const Identity& who, const OwnShare& share, const std::string& typed,
                    const std::string& message) {
  // Trims the typed address and checks it against the pattern before anything reaches the service.
  // It then refuses the account's own address in any case, and the mail goes out only for a
  // contact that is not yet a member.
  const std::string email = base::TrimBlanks(typed);
  if (!base::MatchesPattern(email, kEmailPattern)) return InviteResult::kBadAddress;
  if (Lower(email) == Lower(who.account_name)) return InviteResult::kOwnAddress;
  const auto contact = ContactOf(c, who, email);
  if (!contact) return InviteResult::kContactFailed;
  store::Database& db = *c.SqliteDB;
  // The count comes back as text, so anything but "0" means the contact is already a member.
  if (db.QueryText("select count(*) from sharefolderfriend where sharefolderid = ? and friendid = ?",
                   {share.share_id, contact->first}) != "0")
    return InviteResult::kAlreadyMember;
  if (!web::SendMail(c.ServiceCaller(), {share.share_id, contact->first, who.account_name, InviterName(who),
                                         share.url, message, share.folder_name, contact->second, email}))
    return InviteResult::kInviteFailed;
  // The member row follows only a sent invitation, so a failed mail leaves the address free to be
  // invited again.
  db.Execute("insert into sharefolderfriend(userid,sharefolderid,friendid,email) values(?,?,?,?)",
             {who.account_number, share.share_id, contact->first, email});
  return InviteResult::kInvited;
}

// Builds the contents of an own folder from the local index: the direct subfolders and the files
// of the folder, sorted by name, leaving out rows marked 'D'. Each entry carries the owner fields
// of the folder shown, with share id 0, and the folder's Createtime is filled from
// lastmodifiedtime.
ShareContents OwnFolderContents(store::Database& db, const index::TShareFoldInfo& shown) {
  ShareContents contents{ShareResult::kDone, {}, {}};
  auto folders = db.Query(
      "select folderid, ifnull(foldername,'') as foldername, ifnull(lastmodifiedtime,'') as lastmodifiedtime"
      " from folderlist where prefolderid = ? and ifnull(Act,'') <> 'D' order by foldername",
      {shown.Folderid});
  for (; !folders.Eof(); folders.Next())
    contents.folders.push_back({.sharefolderid = 0,
                                .UserId = shown.UserId,
                                .status = 0,
                                .UserName = shown.UserName,
                                .sSurname = shown.sSurname,
                                .shareaddr = {},
                                .prefolderid = shown.Folderid,
                                .Folderid = folders.AsString("folderid"),
                                .remark = {},
                                .foldername = folders.AsString("foldername"),
                                .Createtime = folders.AsString("lastmodifiedtime")});
  auto files = db.Query(
      "select s3fileid, ifnull(act,'') as act, filename, version, filesize, pcid,"
      " ifnull(lastmodifiedtime,'') as lastmodifiedtime from localsynchronize"
      " where folderid = ? and ifnull(act,'') <> 'D' order by filename",
      {shown.Folderid});
  for (; !files.Eof(); files.Next())
    contents.files.push_back({.userid = shown.UserId,
                              .UserName = shown.UserName,
                              .sSurname = shown.sSurname,
                              .s3fileid = files.AsString("s3fileid"),
                              .folderid = shown.Folderid,
                              .act = files.AsString("act"),
                              .filename = files.AsString("filename"),
                              .version = files.AsInt("version"),
                              .filesize = files.AsInt("filesize"),
                              .pcid = files.AsInt("pcid"),
                              .lastmodifiedtime = files.AsString("lastmodifiedtime")});
  return contents;
}

}  // namespace

void ClientApi::ListShares(Done<ShareListing> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    const Identity who = c.IdentitySnapshot();
    // Nothing is read while signed out, not even the local shares.
    if (!SignedIn(who)) return done({ShareResult::kNotSignedIn, {}, false, {}, {}, 0, {}, {}});
    ShareListing listing{
        ShareResult::kDone, OwnShares(c), false, {}, {}, who.account_number, who.account_name, InviterName(who)};
    // The list of shares joined from other accounts is asked up to twice. If both attempts fail,
    // the own shares are still returned and joined_listed stays false.
    const std::optional<index::JoinedShares> joined = Attempt(2, [&] {
      return index::GetOtherShareFolder(c.ServiceCaller(), who.account_name, web::kShareListTimeout);
    });
    if (joined) {
      listing.joined_listed = true;
      // The service's order is reversed here to give the newest-first order.
      listing.joined.assign(joined->ShareFolderList.rbegin(), joined->ShareFolderList.rend());
      listing.joined_members = joined->ShareFolderFriendList;
    }
    done(std::move(listing));
  });
}

void ClientApi::ShareFolder(ShareFolderRequest request, Done<ShareFolderOutcome> done) {
  InBackground(c_, [&c = c_, request = std::move(request), done = std::move(done)](std::stop_token) {
    const Identity who = c.IdentitySnapshot();
    ShareFolderOutcome outcome;
    if (!SignedIn(who)) return done({ShareResult::kNotSignedIn, false, {}, {}});
    // The path must be a live folder in folderlist; a row marked 'D' does not count.
    const std::string folder_id = c.SqliteDB->QueryText(
        "select folderid from folderlist where local_path = ? and ifnull(Act,'') <> 'D'", {request.path});
    if (request.path.empty() || folder_id.empty()) return done({ShareResult::kNotABackupFolder, false, {}, {}});
    std::optional<OwnShare> share = OwnShareAt(c, request.path);
    if (!share) {
      // If the service refuses the share, the command ends with kFailed before any invitation is
      // sent.
      if (!CreateShare(c, who, folder_id, request.message, request.token)) return done({ShareResult::kFailed, false, {}, {}});
      // Read again from the tables so the share carries its id, url and the owner's row.
      share = OwnShareAt(c, request.path);
      outcome.created = true;
    }
    if (!share) return done({ShareResult::kFailed, outcome.created, {}, {}});
    for (const std::string& email : request.emails)
      outcome.invitations.push_back({email, Invite(c, who, *share, email, request.message)});
    // An empty message keeps the remark already stored.
    if (!request.message.empty())
      c.SqliteDB->Execute("update sharefolder set remark = ? where sharefolderid = ?", {request.message, share->share_id});
    outcome.result = ShareResult::kDone;
    // Read again so that the members just invited appear; if that read finds nothing, the share
    // from before the invitations is returned.
    outcome.share = OwnShareAt(c, request.path).value_or(*share);
    done(std::move(outcome));
  });
}

void ClientApi::OpenFolderShare(std::string path, Done<FolderShare> done) {
  InBackground(c_, [&c = c_, path = std::move(path), done = std::move(done)](std::stop_token) {
    const Identity who = c.IdentitySnapshot();
    // The owner's names are filled in before the checks, so they are returned with every result,
    // even kNotSignedIn.
    FolderShare opened{ShareResult::kNotSignedIn, false, {}, who.account_name, InviterName(who)};
    if (!SignedIn(who)) return done(std::move(opened));
    if (std::optional<OwnShare> share = OwnShareAt(c, path)) {
      opened.result = ShareResult::kDone;
      opened.shared = true;
      opened.share = std::move(*share);
      return done(std::move(opened));
    }
    auto folder = c.SqliteDB->Query(
        "select folderid, ifnull(foldername,'') as foldername from folderlist where local_path = ? and ifnull(Act,'') <> 'D'",
        {path});
    if (path.empty() || folder.Eof()) {
      opened.result = ShareResult::kNotABackupFolder;
      return done(std::move(opened));
    }
    opened.result = ShareResult::kDone;
    opened.share.folder_id = folder.AsString("folderid");
    opened.share.folder_name = folder.AsString("foldername");
    opened.share.local_path = path;
    // A fresh token on each open. ShareFolder takes it back through TokenOr, so the address shown
    // is the one the share gets.
    opened.share.token = NewShareToken();
    opened.share.url = PublicAddress(c, opened.share.token);
    done(std::move(opened));
  });
}

void ClientApi::RemoveShareMember(std::string path, std::string email, Done<ShareResult> done) {
  InBackground(c_, [&c = c_, path = std::move(path), email = std::move(email), done = std::move(done)](std::stop_token) {
    const Identity who = c.IdentitySnapshot();
    if (!SignedIn(who)) return done(ShareResult::kNotSignedIn);
    const std::optional<OwnShare> share = OwnShareAt(c, path);
    if (!share) return done(ShareResult::kNotShared);
    // The owner's own row (contact 0) can never be removed. The typed address is trimmed and
    // compared without regard to case.
    const auto member = std::find_if(share->members.begin(), share->members.end(), [&](const ShareMember& m) {
      return m.contact_id != 0 && Lower(m.email) == Lower(base::TrimBlanks(email));
    });
    if (member == share->members.end()) return done(ShareResult::kNoSuchMember);
    // The local row is deleted only after the service has removed the member.
    if (!web::DelShareFolderFriend(c.ServiceCaller(), share->share_id, member->contact_id))
      return done(ShareResult::kFailed);
    c.SqliteDB->Execute("delete from sharefolderfriend where userid = ? and sharefolderid = ? and friendid = ?",
                        {who.account_number, share->share_id, member->contact_id});
    done(ShareResult::kDone);
  });
}

void ClientApi::Unshare(std::string path, Done<ShareResult> done) {
  InBackground(c_, [&c = c_, path = std::move(path), done = std::move(done)](std::stop_token) {
    const Identity who = c.IdentitySnapshot();
    if (!SignedIn(who)) return done(ShareResult::kNotSignedIn);
    const std::optional<OwnShare> share = OwnShareAt(c, path);
    // A share id of 0 counts as not shared, so the service is not asked about it.
    if (!share || share->share_id == 0) return done(ShareResult::kNotShared);
    if (!web::DelShareFolder(c.ServiceCaller(), share->share_id)) return done(ShareResult::kFailed);
    store::Database& db = *c.SqliteDB;
    // Both deletes are committed together, so a share row is never left without its members, or
    // members without their share.
    store::Transaction transaction(db);
    db.Execute("delete from sharefolder where userid = ? and sharefolderid = ?", {who.account_number, share->share_id});
    db.Execute("delete from sharefolderfriend where sharefolderid = ?", {share->share_id});
    transaction.Commit();
    done(ShareResult::kDone);
  });
}

void ClientApi::LeaveShare(index::TShareFoldInfo share, Done<ShareResult> done) {
  InBackground(c_, [&c = c_, share = std::move(share), done = std::move(done)](std::stop_token) {
    const Identity who = c.IdentitySnapshot();
    if (!SignedIn(who)) return done(ShareResult::kNotSignedIn);
    // Refuses to leave the account's own share or a share with id 0. Nothing local changes for a
    // joined share, because joined shares are not stored.
    if (share.sharefolderid == 0 || share.UserId == who.account_number) return done(ShareResult::kNotShared);
    done(web::LeaveShareFolder(c.ServiceCaller(), share.sharefolderid, who.account_name) ? ShareResult::kDone
                                                                                          : ShareResult::kFailed);
  });
}

void ClientApi::BrowseShare(index::TShareFoldInfo folder, Done<ShareContents> done) {
  InBackground(c_, [&c = c_, folder = std::move(folder), done = std::move(done)](std::stop_token) {
    const Identity who = c.IdentitySnapshot();
    if (!SignedIn(who)) return done({ShareResult::kNotSignedIn, {}, {}});
    // Own folders are read from the local index without asking the service.
    if (folder.UserId == who.account_number) return done(OwnFolderContents(*c.SqliteDB, folder));
    const std::optional<index::ShareItems> items =
        Attempt(3, [&] { return index::GetShareItem(c.ServiceCaller(), folder, web::kShareListTimeout); });
    if (!items) return done({ShareResult::kFailed, {}, {}});
    done({ShareResult::kDone, items->folders, items->files});
  });
}

void ClientApi::FetchSharedFile(index::TShareFileInfo file, std::string to_folder, Done<FetchOutcome> done) {
  InBackground(c_, [&c = c_, file = std::move(file), to_folder = std::move(to_folder),
                    done = std::move(done)](std::stop_token) {
    if (!SignedIn(c.IdentitySnapshot())) return done({FetchResult::kNotSignedIn, {}});
    // The name is checked before any path is built from it.
    if (!base::IsSafeEntryName(file.filename)) return done({FetchResult::kBadName, {}});
    std::error_code ec;
    // canonical fails for a folder that does not exist; the canonical path is also the folder
    // stored in the task.
    const std::filesystem::path folder = std::filesystem::canonical(to_folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) return done({FetchResult::kNoSuchFolder, {}});
    sync::TDownloadFileInfo task;
    task.ChosenFolder = folder.string();
    task.FullFilename = base::JoinPath(task.ChosenFolder, file.filename);
    // symlink_status finds any entry at the target, even a link that leads nowhere, and it is
    // never replaced.
    if (std::filesystem::exists(std::filesystem::symlink_status(task.FullFilename, ec))) {
      // Counts as already there only for a regular file whose MD5 equals s3fileid.
      const bool same = std::filesystem::is_regular_file(task.FullFilename, ec) &&
                        base::MD5File(task.FullFilename) == file.s3fileid;
      return done({same ? FetchResult::kAlreadyThere : FetchResult::kOccupied, task.FullFilename});
    }
    task.Userid = file.userid;
    task.UserName = file.UserName;
    task.s3fileid = file.s3fileid;
    task.folderid = file.folderid;
    task.FileName = file.filename;
    task.version = file.version;
    task.filesize = file.filesize;
    task.pcid = file.pcid;
    // The target is copied before the task is moved into the download list.
    const std::string target = task.FullFilename;
    c.DownloadFileList.Append(std::move(task));
    done({FetchResult::kQueued, target});
  });
}

}  // namespace vh::app
