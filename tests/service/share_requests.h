/*
 * Wraps the sharing requests of one account as the client sends them, on top of Client's Post and
 * the object-store helpers. Each method posts a fixed form to a protocol path. The third Post
 * argument joins field values in the order each endpoint is signed over. Most methods reduce the
 * reply to its first line, where "1" means done and "0" refused. email() reads the account's
 * stored name straight from the service's database, so it returns whatever case the service kept.
 */
#pragma once

#include <string>
#include <vector>

#include "protocol/endpoints.h"
#include "tests/service/file_requests.h"
#include "tests/service/s3_test_support.h"

namespace vh::test {

// The sharing requests as the client sends them, for one account.
class SharingClient : public Client {
 public:
  using Client::Client;

  // std::stoll throws if userid is not numeric; the query binds the account id as an integer.
  std::string email() const {
    return OpenStateOf(service())->QueryText("SELECT username FROM accounts WHERE account_id = ?", {std::stoll(userid)});
  }

  // The contact's id, made with the address book's request.
  std::string AddContact(const std::string& email) const {
    const auto lines = Post(protocol::kAddContactPath,
                            {"userid=" + userid, "groupid=0", "fname=" + base::Base64Encode(email.substr(0, email.find('@'))),
                             "email=" + base::Base64Encode(email)},
                            userid)
                           .Lines();
    // Returns "" on refusal or on a reply too short to carry an id.
    return lines.size() > 1 && lines[0] == "1" ? lines[1] : "";
  }
  std::vector<std::string> Share(const std::string& folder, const std::string& token, const std::string& name = "") const {
    // username defaults to the stored email. surname is "Ann <A&B>" for every account, which the
    // tests use to check escaping.
    return Post(protocol::kShareFolderPath,
                {"userid=" + userid, "folderid=" + folder, "shareaddr=" + base::Base64Encode(token),
                 "username=" + base::Base64Encode(name.empty() ? email() : name), "surname=" + base::Base64Encode("Ann <A&B>")},
                userid + folder)
        .Lines();
  }
  // `second_userid` is the fourth field, the same account unless a test says otherwise.
  std::string Invite(const std::string& share, const std::string& contact, const std::string& message = "Have a look",
                     const std::string& second_userid = "") const {
    const auto b = [](const std::string& text) { return base::Base64Encode(text); };
    // userid appears twice in the form; the second is second_userid. The your* and send* fields
    // carry forged values the service must ignore. at(0) throws on an empty reply.
    return Post(protocol::kInvitePath,
                {"userid=" + userid, "sharefolderid=" + share, "friendid=" + contact,
                 "userid=" + (second_userid.empty() ? userid : second_userid), "youremail=" + b("forged@example.com"),
                 "yourname=" + b("Forged"), "yoururl=" + b("https://evil.example/"), "yourmessage=" + b(message),
                 "yoursharename=" + b("Forged name"), "sendname=" + b("x"), "sendemail=" + b("x@example.com")},
                userid + contact + share)
        .Lines()
        .at(0);
  }
  // Only the owner's request should succeed; the contact id names the member row to remove.
  std::string RemoveMember(const std::string& share, const std::string& contact) const {
    return Post(protocol::kRemoveMemberPath, {"userid=" + userid, "sharefolderid=" + share, "friendid=" + contact},
                userid + share + contact)
        .Lines()
        .at(0);
  }
  // Ends the share for all members.
  std::string Unshare(const std::string& share) const {
    return Post(protocol::kUnshareFolderPath, {"userid=" + userid, "sharefolderid=" + share}, userid + share)
        .Lines()
        .at(0);
  }
  // as_email is the address the caller claims to leave as, sent in Base64, unlike the share id.
  std::string Leave(const std::string& share, const std::string& as_email) const {
    return Post(protocol::kLeaveShareFolderPath,
                {"userid=" + userid, "sharefolderid=" + share, "email=" + base::Base64Encode(as_email)},
                userid + share)
        .Lines()
        .at(0);
  }
  // The stored email goes into username without Base64.
  HttpsReply Joined() const {
    return Post(protocol::kJoinedSharesPath, {"userid=" + userid, "username=" + email()}, userid);
  }
  // A folder of `owner`'s, signed with this account's password as the client does.
  HttpsReply Items(const std::string& owner, const std::string& folder) const {
    // The userid field names the owner, not the caller; the caller's own credentials come from
    // Client.
    return Post(protocol::kShareItemsPath, {"userid=" + owner, "folderid=" + folder}, owner + folder);
  }
  // The status of reading `owner`'s object of `content` with this account's storage keys.
  long ReadObjectOf(const std::string& owner, const std::string& content) const {
    // Looks up this account's storage keys and sends a GET for the object named owner_content in
    // the vadire bucket.
    S3Account mine = S3AccountOf(service(), userid);
    return SendS3(service(), mine, Call("GET", "/vadire/" + owner + "_" + content)).status;
  }
};

}  // namespace vh::test
