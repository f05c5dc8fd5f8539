#include <string>

#include "service/endpoints.h"
#include "service/request_verification.h"
#include "service/time_text.h"
#include "storage/base64.h"

namespace vh::service {
namespace {

// Values are ids, numbers, times or Base64: nothing to escape but the rare "&" or "<" in a time.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

class IndexWriter {
 public:
  void Table(const std::string& name, store::ResultTable rows, std::initializer_list<const char*> columns,
             std::initializer_list<const char*> base64_columns) {
    out_ += "<table name=\"" + name + "\">";
    for (; !rows.Eof(); rows.Next()) {
      out_ += "<row>";
      for (const char* column : columns) {
        std::string value = rows.AsString(column);
        for (const char* b64 : base64_columns)
          if (std::string(b64) == column) value = storage::Base64Encode(value);
        out_ += std::string("<") + column + ">" + Escaped(value) + "</" + column + ">";
      }
      out_ += "</row>";
    }
    out_ += "</table>";
  }
  void EmptyTable(const std::string& name) { out_ += "<table name=\"" + name + "\"></table>"; }
  std::string Document() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><index>" + out_ + "</index>";
  }

 private:
  std::string out_;
};

EndpointReply GetNewData(ServiceContext& context, const httplib::Request& req, const RequestForm& form) {
  auto userid = form.Single("userid");
  auto pcid = form.Single("pcid");
  if (!userid || !pcid || !form.Single("lastlogindate") || form.HasRepeatedField())
    return {FailureReply("missing field"), std::nullopt, "missing field"};
  const Verification v = VerifySignedRequest(context.db, form, req.get_header_value("date"),
                                             req.get_header_value("Authorization"),
                                             *userid + *pcid, std::time(nullptr));
  if (v.verdict != Verdict::Accepted) return {StatusReply("0"), std::nullopt, "refused"};
  const std::int64_t account = v.signer->id;
  store::Database& db = context.db;
  if (db.QueryText("select computer_id from computers where computer_id = ? and account_id = ?",
                   {std::stoll("0" + *pcid), account})
          .empty())
    return {StatusReply("0"), account, "computer of another account"};
  const std::int64_t computer = std::stoll(*pcid);

  IndexWriter index;
  // Backup-folder roots; the folders inside them arrive with the file index.
  index.Table("folderlist",
              db.Query("select f.folder_id as folderid, '' as prefolderid, f.folder_name as foldername,"
                       " 'A' as act, f.created_at as lastmodifiedtime,"
                       " ifnull((select min(computer_id) from folder_bindings b where b.folder_id = f.folder_id), 0) as pcid"
                       " from folders f where f.account_id = ? order by f.created_at",
                       {account}),
              {"folderid", "prefolderid", "foldername", "act", "lastmodifiedtime", "pcid"}, {"foldername"});
  index.EmptyTable("s3synchronize");
  index.Table("lastlogintime", db.Query("select ? as lastlogintime", {ServiceTimeNow()}),
              {"lastlogintime"}, {});
  index.Table("userpclist",
              db.Query("select computer_name as pcname, computer_id as pcid from computers"
                       " where account_id = ? order by computer_id",
                       {account}),
              {"pcname", "pcid"}, {"pcname"});
  index.Table("watcherfolderlist",
              db.Query("select f.folder_name as foldername, f.folder_id as folderid,"
                       " f.created_at as lastmodifiedtime,"
                       " ifnull((select min(computer_id) from folder_bindings b where b.folder_id = f.folder_id), 0) as pcid"
                       " from folders f where f.account_id = ? order by f.created_at",
                       {account}),
              {"foldername", "folderid", "lastmodifiedtime", "pcid"}, {"foldername"});
  index.Table("localwatcherfolderlist",
              db.Query("select local_path as folderpath, folder_id as folderid, computer_id as pcid"
                       " from folder_bindings where computer_id = ? order by bound_at",
                       {computer}),
              {"folderpath", "folderid", "pcid"}, {"folderpath"});
  for (const char* name : {"vhgroup", "vhfriend", "sharefolder", "sharefolderfriend"}) index.EmptyTable(name);
  return {{"1"}, account, "", index.Document()};
}

}  // namespace

void AddIndexEndpoints(httplib::Server& server, ServiceContext& context) {
  // Signed with the account number followed by the computer number.
  AddFormEndpoint(server, "/interface/win/getnewdata_d.php",
                  [&context](const httplib::Request& req, const RequestForm& form) {
                    return GetNewData(context, req, form);
                  });
}

}  // namespace vh::service
