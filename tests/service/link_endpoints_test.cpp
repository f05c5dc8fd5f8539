// File links against the real service process: the link requests, ownership checked on each
// though most sign the account alone, and the public page that serves the decrypted files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fstream>

#include "base/cipher.h"
#include "service/plain_download.h"
#include "base/random_text.h"
#include "tests/support/temp_dir.h"
#include "tests/service/file_requests.h"
#include "tests/service/s3_test_support.h"

namespace vh::service {
namespace {

using test::Client;

// Link names, file names and summaries travel base64-encoded in the forms; LinkRows and FileRows
// decode them back.
std::string B64(const std::string& text) { return base::Base64Encode(text); }

class LinkEndpointsTest : public ::testing::Test {
 protected:
  test::ServiceProcess service;
  Client ann{service, "ann@example.com", "pw-ann"};
  Client bob{service, "bob@example.com", "pw-bob"};
  // The public page's address. Given that RandomHexText(8) makes a 16-digit address, this one is
  // 32 hex digits.
  const std::string token = base::RandomHexText(16);
  test::TempDir files;

  // A file of the folder, stored as the client stores it: its content encrypted with the
  // account's file key in the object store, and reported.
  void Backup(const Client& who, const std::string& folder, const std::string& name, const std::string& plain,
              const std::string& account_name) {
    // The content id is the MD5 of the plain bytes, and the encrypted object is stored under it.
    const std::string content = base::MD5Hex(plain);
    const std::string plain_file = files.PathOf("plain"), object_file = files.PathOf("object");
    // Every call reuses the same two paths, and trunc discards the previous call's bytes before
    // the new content is encrypted with the key derived from the account name.
    std::ofstream(plain_file, std::ios::binary | std::ios::trunc) << plain;
    base::EncryptFile(plain_file, base::FileKeyOf(account_name), object_file, base::KeyType::Aes256);
    const std::string object = test::TempDir::ReadFile(object_file);
    ASSERT_EQ(test::PutContentObject(service, test::S3AccountOf(service, who.userid), content, object), 200);
    ASSERT_EQ(who.Report({folder, content, name, who.pcid, "0", std::to_string(plain.size())}).at(0), "1");
  }

  test::HttpsReply Check(const Client& who, const std::string& name, const std::string& address,
                         const std::string& folder) {
    // Creates a link with this address, or returns the link the file is already on. It is signed
    // by the account alone, so the server must check the folder's owner itself.
    return who.Post(protocol::kCheckLinkPath,
                    {"userid=" + who.userid, "linkname=" + B64(name), "linkaddr=" + address, "folderid=" + folder},
                    who.userid);
  }
  test::HttpsReply Links(const Client& who) {
    return who.Post(protocol::kLinksPath, {"userid=" + who.userid}, who.userid);
  }
  test::HttpsReply Files(const Client& who, const std::string& link) {
    return who.Post(protocol::kLinkFilesPath, {"userid=" + who.userid, "linkinfoid=" + link}, who.userid);
  }
  std::string Update(const Client& who, const std::string& link, const std::string& name, const std::string& summary) {
    // Signed over account plus link. AddFile signs the account alone and RemoveFile account plus
    // folder, so each id the signature leaves out must be checked against the signer.
    return who.Post(protocol::kUpdateLinkPath,
                    {"userid=" + who.userid, "linkinfoid=" + link, "linkname=" + B64(name), "summary=" + B64(summary)},
                    who.userid + link)
        .Lines()
        .at(0);
  }
  std::string AddFile(const Client& who, const std::string& link, const std::string& folder, const std::string& name) {
    return who.Post(protocol::kAddLinkFilePath,
                    {"userid=" + who.userid, "linkinfoid=" + link, "folderid=" + folder, "filename=" + B64(name)},
                    who.userid)
        .Lines()
        .at(0);
  }
  std::string RemoveFile(const Client& who, const std::string& link, const std::string& folder,
                         const std::string& name) {
    return who.Post(protocol::kRemoveLinkFilePath,
                    {"userid=" + who.userid, "linkinfoid=" + link, "folderid=" + folder, "filename=" + B64(name)},
                    who.userid + folder)
        .Lines()
        .at(0);
  }
  std::string Delete(const Client& who, const std::string& link) {
    return who.Post(protocol::kDeleteLinkPath, {"userid=" + who.userid, "linkinfoid=" + link}, who.userid + link)
        .Lines()
        .at(0);
  }
  // The links of a reply as "id name token summary", and its files as "link folder name count".
  static std::vector<std::string> LinkRows(const test::HttpsReply& reply) {
    std::vector<std::string> out;
    for (auto& row : test::IndexRows(reply.body, "linkinfo"))
      out.push_back(row["id"] + " " + base::Base64Decode(row["linkname"]).value_or("?") + " " + row["linkaddr"] + " " +
                    base::Base64Decode(row["summary"]).value_or("?"));
    return out;
  }
  static std::vector<std::string> FileRows(const test::HttpsReply& reply) {
    std::vector<std::string> out;
    for (auto& row : test::IndexRows(reply.body, "filesharelink"))
      out.push_back(row["linkinfoid"] + " " + row["folderid"] + " " + base::Base64Decode(row["filename"]).value_or("?") +
                    " " + row["downloadcount"]);
    return out;
  }
  static std::string IdOf(const test::HttpsReply& reply) {
    const auto rows = test::IndexRows(reply.body, "linkinfo");
    // Empty when the reply has no linkinfo row; the tests assert against that.
    return rows.empty() ? "" : rows.front().at("id");
  }
  // Unsigned GET, as a browser fetches the public page.
  test::HttpsReply Get(const std::string& path) { return test::HttpsRequest(service.Url() + path, service.CertPath(), nullptr); }
  std::string State() {
    auto db = test::OpenStateOf(service);
    // Every link and link-file row folded into one string. Comparing it before and after shows
    // that refused requests changed neither table.
    return db->QueryText("SELECT group_concat(link_id || link_name || token || summary || removed, ';') FROM links") +
           "|" + db->QueryText("SELECT group_concat(link_id || folder_id || file_name, ';') FROM link_files");
  }
};

TEST_F(LinkEndpointsTest, AFilesLinkIsMadeOnceAndItsPageServesTheDecryptedFileUntilItIsRemoved) {
  // Angle brackets and an ampersand test escaping on the page; the download must return all these
  // bytes unchanged.
  const std::string plain = "Quarterly <figures> & notes\n" + std::string(70000, 'x');
  Backup(ann, ann.root, "Report <Q1>.txt", plain, "ann@example.com");
  const auto made = Check(ann, "Report <Q1>.txt", token, ann.root);
  ASSERT_EQ(made.status, 200);
  const std::string link = IdOf(made);
  // The summary is empty, so the row ends in a space.
  EXPECT_EQ(LinkRows(made), std::vector<std::string>{link + " Report <Q1>.txt " + token + " "});
  EXPECT_EQ(FileRows(made), std::vector<std::string>{link + " " + ann.root + " Report <Q1>.txt 0"});
  // Asked again with another address, the file's link is the one it is on.
  EXPECT_EQ(LinkRows(Check(ann, "Report <Q1>.txt", base::RandomHexText(16), ann.root)), LinkRows(made));
  EXPECT_EQ(LinkRows(Links(ann)), LinkRows(made));
  EXPECT_TRUE(LinkRows(Links(bob)).empty());

  // The page names the file, escaped; the download is the plain bytes under the file's name.
  const auto page = Get("/file/" + token);
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("Report &lt;Q1&gt;.txt"), std::string::npos) << page.body;
  EXPECT_EQ(page.body.find("<Q1>"), std::string::npos);
  const auto href = page.body.find("href=\"/file/" + token + "/");
  ASSERT_NE(href, std::string::npos);
  // href + 6 skips `href="` and takes the path up to the closing quote. For example,
  // href="/file/T/x" yields /file/T/x.
  const std::string download_path = page.body.substr(href + 6, page.body.find('"', href + 6) - href - 6);
  const auto download = Get(download_path);
  ASSERT_EQ(download.status, 200);
  EXPECT_EQ(download.body, plain);
  EXPECT_EQ(download.content_type, "text/plain; charset=utf-8");
  // The download count went from 0 to 1 with the single download above.
  EXPECT_EQ(FileRows(Files(ann, link)), std::vector<std::string>{link + " " + ann.root + " Report <Q1>.txt 1"});

  // Renamed with a summary, the page shows both.
  EXPECT_EQ(Update(ann, link, "Figures", "For the <board>"), "1");
  const auto renamed = Get("/file/" + token);
  EXPECT_NE(renamed.body.find("<h1>Figures</h1>"), std::string::npos) << renamed.body;
  EXPECT_NE(renamed.body.find("For the &lt;board&gt;"), std::string::npos);

  // A file deleted from its folder is no longer offered; a deleted link is gone, and its
  // address is never taken again.
  ASSERT_EQ(ann.DeleteFile(ann.root, "Report <Q1>.txt"), "1");
  // Deleting the file from its folder removes it from the link: its download is 404 and the page
  // no longer names it.
  EXPECT_EQ(Get(download_path).status, 404);
  EXPECT_EQ(Get("/file/" + token).body.find("Report"), std::string::npos);
  EXPECT_EQ(Delete(ann, link), "1");
  EXPECT_EQ(Get("/file/" + token).status, 404);
  EXPECT_TRUE(LinkRows(Links(ann)).empty());
  Backup(ann, ann.root, "other.txt", "other", "ann@example.com");
  // The deleted link's address stays taken, so a new link on it is refused.
  EXPECT_EQ(Check(ann, "other.txt", token, ann.root).Lines().at(0), "0");
  // An address no link has ever used gives 404.
  EXPECT_EQ(Get("/file/0123456789abcdef0123456789abcdef").status, 404);
}

TEST_F(LinkEndpointsTest, FilesComeAndGoAndAnEditorOpensALinkByItsName) {
  const std::string sub = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(sub, ann.root, "docs"), "1");
  Backup(ann, ann.root, "a.txt", "alpha", "ann@example.com");
  Backup(ann, sub, "b.pdf", "%PDF-bravo", "ann@example.com");
  const std::string link = IdOf(Check(ann, "a.txt", token, ann.root));
  ASSERT_FALSE(link.empty());
  EXPECT_EQ(AddFile(ann, link, sub, "b.pdf"), "1");
  // Adding a file already on the link still answers "1"; a file not in the folder answers "0".
  EXPECT_EQ(AddFile(ann, link, sub, "b.pdf"), "1") << "already on it: nothing changes";
  EXPECT_EQ(AddFile(ann, link, sub, "missing.txt"), "0");
  EXPECT_EQ(FileRows(Files(ann, link)),
            (std::vector<std::string>{link + " " + ann.root + " a.txt 0", link + " " + sub + " b.pdf 0"}));
  EXPECT_EQ(Update(ann, link, "Both", ""), "1");
  // Editing by name: the folder is "nil" and the address sent is not used.
  const auto edited = Check(ann, "Both", base::RandomHexText(16), "nil");
  EXPECT_EQ(LinkRows(edited), std::vector<std::string>{link + " Both " + token + " "});
  EXPECT_EQ(FileRows(edited).size(), 2u);
  EXPECT_EQ(Check(ann, "None such", base::RandomHexText(16), "nil").Lines().at(0), "0");

  const auto page = Get("/file/" + token);
  EXPECT_NE(page.body.find("b.pdf"), std::string::npos);
  EXPECT_EQ(RemoveFile(ann, link, ann.root, "a.txt"), "1");
  // The second removal finds nothing to remove and answers "0".
  EXPECT_EQ(RemoveFile(ann, link, ann.root, "a.txt"), "0") << "not on it any more";
  EXPECT_EQ(FileRows(Files(ann, link)), std::vector<std::string>{link + " " + sub + " b.pdf 0"});
  EXPECT_EQ(Get("/file/" + token).body.find("a.txt"), std::string::npos);
}

// Only the account (and for some the link or folder) is signed: every id is checked against
// the signer, so Bob's correctly signed requests cannot touch Ann's link.
TEST_F(LinkEndpointsTest, AnotherAccountsLinksAndFoldersAreRefusedAndNothingChanges) {
  Backup(ann, ann.root, "a.txt", "alpha", "ann@example.com");
  Backup(bob, bob.root, "b.txt", "bravo", "bob@example.com");
  const std::string anns = IdOf(Check(ann, "a.txt", token, ann.root));
  const std::string bobs = IdOf(Check(bob, "b.txt", base::RandomHexText(16), bob.root));
  ASSERT_FALSE(anns.empty());
  const std::string before = State();
  EXPECT_EQ(Files(bob, anns).Lines().at(0), "0");
  EXPECT_EQ(Update(bob, anns, "Mine", ""), "0");
  EXPECT_EQ(AddFile(bob, anns, bob.root, "b.txt"), "0");
  // Bob's own link but a file in Ann's folder: the folder's owner is checked too.
  EXPECT_EQ(AddFile(bob, bobs, ann.root, "a.txt"), "0") << "Ann's file on Bob's link";
  EXPECT_EQ(RemoveFile(bob, anns, ann.root, "a.txt"), "0");
  EXPECT_EQ(Delete(bob, anns), "0");
  EXPECT_EQ(Check(bob, "a.txt", base::RandomHexText(16), ann.root).Lines().at(0), "0") << "Ann's folder";
  EXPECT_EQ(Check(bob, "a.txt", base::RandomHexText(16), "nil").Lines().at(0), "0") << "Ann's link by name";
  // Malformed: an address that is no token, one already taken, a name that is no entry.
  Backup(bob, bob.root, "c.txt", "charlie", "bob@example.com");
  EXPECT_EQ(Check(bob, "c.txt", "not-a-token", bob.root).Lines().at(0), "0");
  EXPECT_EQ(Check(bob, "c.txt", "0123456789ABCDEF0123456789ABCDEF", bob.root).Lines().at(0), "0");
  EXPECT_EQ(Check(bob, "c.txt", token, bob.root).Lines().at(0), "0") << "Ann's address";
  EXPECT_EQ(Check(bob, "../c.txt", base::RandomHexText(16), bob.root).Lines().at(0), "0");
  EXPECT_EQ(Update(ann, anns, "", ""), "0") << "an empty name";
  // None of the refused or malformed calls above left any trace in either table.
  EXPECT_EQ(State(), before);
  // An old client's 16-digit address is taken.
  const std::string old_token = base::RandomHexText(8);
  // A 16-digit address is accepted and stored as sent.
  const auto old_style = LinkRows(Check(bob, "c.txt", old_token, bob.root));
  ASSERT_EQ(old_style.size(), 1u);
  EXPECT_NE(old_style[0].find(" " + old_token + " "), std::string::npos) << old_style[0];
}

TEST(PublicFilePage, ContentTypesAndTheAttachmentNameFollowTheFileName) {
  // The part after the last dot decides, in any case: "PDF" matches like "pdf", and
  // "archive.tar.gz" is judged by "gz". A name with no dot, or only a leading one, gets
  // octet-stream.
  EXPECT_EQ(ContentTypeOfName("a.PDF"), "application/pdf");
  EXPECT_EQ(ContentTypeOfName("photo.jpeg"), "image/jpeg");
  EXPECT_EQ(ContentTypeOfName("notes.txt"), "text/plain; charset=utf-8");
  EXPECT_EQ(ContentTypeOfName("README"), "application/octet-stream");
  EXPECT_EQ(ContentTypeOfName(".bashrc"), "application/octet-stream");
  EXPECT_EQ(ContentTypeOfName("archive.tar.gz"), "application/gzip");
  // The quoted name turns each non-ASCII byte and each double quote into an underscore, so "é",
  // two UTF-8 bytes, becomes "__". The filename* form percent-encodes the UTF-8, with a space as
  // %20 and a quote as %22.
  EXPECT_EQ(AttachmentHeader("Résumé \"v2\".txt"),
            "attachment; filename=\"R__sum__ _v2_.txt\"; filename*=UTF-8''R%C3%A9sum%C3%A9%20%22v2%22.txt");
}

}  // namespace
}  // namespace vh::service
