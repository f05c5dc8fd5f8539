#include <memory>
#include <string>

#include "service/endpoints.h"
#include "service/index_writer.h"
#include "service/signed_endpoint.h"
#include "service/time_text.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"

namespace vh::service {
namespace {

namespace field = protocol::field;

EndpointReply GetNewData(SignedCall& call) {
  const std::int64_t account = call.account;
  const std::int64_t computer = call.computer;
  store::Database& db = call.db();

  // Change reports go on from this time: taken before the rows are read, and never as late as a
  // change still being written, which the first report then brings.
  const std::string complete_up_to = call.context.changes.CompleteUpTo();
  IndexDocument index(db);
  // Roots first, then the folders inside them in the order they were made (a parent before its
  // children).
  // Every row is sent, so `lastlogindate` is not needed to choose them: the index is whole.
  index.Table("folderlist",
              "select folder_id as folderid, prefolderid, foldername, act, lastmodifiedtime, pcid from ("
              " select f.folder_id, '' as prefolderid, f.folder_name as foldername,"
              " 'A' as act, f.created_at as lastmodifiedtime,"
              " ifnull((select min(computer_id) from folder_bindings b where b.folder_id = f.folder_id), 0) as pcid,"
              " 0 as level, f.rowid as seq from folders f where f.account_id = ?"
              " union all"
              " select s.folder_id, s.parent_id, s.folder_name, s.act, s.modified_at, s.computer_id,"
              " 1, s.rowid from subfolders s where s.account_id = ?)"
              " order by level, seq",
              {account, account},
              {"folderid", "prefolderid", "foldername", "act", "lastmodifiedtime", "pcid"}, {"foldername"});
  // Every file name's current row, deleted ones included (the recycle bin).
  index.Table("s3synchronize",
              "select file_id as id, content_id as s3fileid, folder_id as folderid, act,"
              " file_name as filename, version, size, computer_id as pcid,"
              " modified_at as lastmodifiedtime from files where account_id = ? order by file_id",
              {account},
              {"id", "s3fileid", "folderid", "act", "filename", "version", "size", "pcid", "lastmodifiedtime"},
              {"filename"});
  index.Table("lastlogintime", "select ? as lastlogintime", {complete_up_to}, {"lastlogintime"}, {});
  index.Table("userpclist",
              "select computer_name as pcname, computer_id as pcid from computers"
              " where account_id = ? order by computer_id",
              {account},
              {"pcname", "pcid"}, {"pcname"});
  index.Table("watcherfolderlist",
              "select f.folder_name as foldername, f.folder_id as folderid,"
              " f.created_at as lastmodifiedtime,"
              " ifnull((select min(computer_id) from folder_bindings b where b.folder_id = f.folder_id), 0) as pcid"
              " from folders f where f.account_id = ? order by f.created_at",
              {account},
              {"foldername", "folderid", "lastmodifiedtime", "pcid"}, {"foldername"});
  index.Table("localwatcherfolderlist",
              "select local_path as folderpath, folder_id as folderid, computer_id as pcid"
              " from folder_bindings where computer_id = ? order by bound_at",
              {computer},
              {"folderpath", "folderid", "pcid"}, {"folderpath"});
  index.Table("vhgroup",
              "select group_id as id, account_id as userid, group_name as gname, created_at as createtime"
              " from contact_groups where account_id = ? order by group_id",
              {account}, {"id", "userid", "gname", "createtime"}, {"gname"});
  // A contact never invited has no time of use: an empty Activetime.
  index.Table("vhfriend",
              "select contact_id as id, account_id as userid, group_id as groupid, contact_name as fname, email,"
              " created_at as createtime, used_at as Activetime from contacts where account_id = ? order by contact_id",
              {account}, {"id", "userid", "groupid", "fname", "email", "createtime", "Activetime"}, {"fname", "email"});
  // The account's own shares and their members (the shares it joined are asked for apart).
  index.Table("sharefolder",
              "select s.share_id as id, s.account_id as userid, s.status, s.folder_id as folderid, a.username,"
              " s.display_name as surname, s.token as shareaddr, s.remark, s.created_at as createtime"
              " from shares s join accounts a on a.account_id = s.account_id where s.account_id = ? order by s.share_id",
              {account}, {"id", "userid", "status", "folderid", "username", "surname", "shareaddr", "remark", "createtime"},
              {"username", "surname", "shareaddr", "remark"});
  index.Table("sharefolderfriend",
              "select m.member_id as id, s.account_id as userid, m.share_id as sharefolderid, m.contact_id as friendid,"
              " m.email, m.created_at as createtime from share_members m join shares s on s.share_id = m.share_id"
              " where s.account_id = ? order by m.member_id",
              {account}, {"id", "userid", "sharefolderid", "friendid", "email", "createtime"}, {"email"});
  return {{protocol::status::kAccepted}, account, "", std::make_shared<const IndexDocument>(std::move(index))};
}

}  // namespace

void AddIndexEndpoints(httplib::Server& server, ServiceContext& context) {
  AddSignedEndpoint(server, context, protocol::kIndexPath,
                    {.required = {field::kUserId, field::kComputerId, field::kLastDownload},
                     .signed_fields = {field::kUserId, field::kComputerId},
                     .own_computer = true,
                     .name_missing_field = true},
                    GetNewData);
}

}  // namespace vh::service
