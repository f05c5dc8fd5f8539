// The object store against s3cmd, an independent S3 client, over signature version 2.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/digest.h"
#include "tests/service/s3_test_support.h"
#include "tests/service/share_requests.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace vh::test {
namespace {

constexpr const char* kS3cmd = "/usr/bin/s3cmd";
// Each run is wrapped in timeout, so a hung client ends with a nonzero code instead of stalling
// the test.
constexpr const char* kTimeLimitSeconds = "60";
// s3cmd's exit code for a 403 answer.
constexpr int kAccessDeniedExit = 77;

struct S3cmdRun {
  // Stays -1 until Wait reports the exit code.
  int code = -1;
  std::string out;
  std::string err;
};

// s3cmd with a configuration of its own (path style, the service's certificate as trust anchor),
// its home in a temporary folder.
class S3cmd {
 public:
  S3cmd(const ServiceProcess& service, const S3Account& account, const std::string& secret) {
    const std::string address = "127.0.0.1:" + std::to_string(service.S3Port());
    // host_bucket equal to host_base keeps bucket names out of the host name. Multipart is off so
    // each put is one request, and max_retries keeps refusals from being retried many times.
    config_ = home_.WriteFile("s3cfg",
                              "[default]\n"
                              "access_key = " +
                                  account.access_key +
                                  "\n"
                                  "secret_key = " +
                                  secret +
                                  "\n"
                                  "host_base = " +
                                  address +
                                  "\n"
                                  "host_bucket = " +
                                  address +
                                  "\n"
                                  "use_https = True\n"
                                  "ca_certs_file = " +
                                  service.CertPath() +
                                  "\n"
                                  "check_ssl_certificate = True\n"
                                  "check_ssl_hostname = True\n"
                                  "signature_v2 = True\n"
                                  "enable_multipart = False\n"
                                  "bucket_location = US\n"
                                  "max_retries = 1\n"
                                  "progress_meter = False\n");
  }

  S3cmdRun operator()(std::vector<std::string> args) const {
    // The flags come before the caller's arguments; the config file is named explicitly and HOME
    // points at the temporary folder, so no user configuration is read.
    std::vector<std::string> argv = {"/usr/bin/timeout", kTimeLimitSeconds, kS3cmd, "-c", config_,
                                     "--signature-v2",   "--no-progress"};
    argv.insert(argv.end(), args.begin(), args.end());
    // A UTF-8 locale lets non-ASCII keys pass through s3cmd's own output.
    ChildProcess child(argv, {{"HOME", home_.Path()}, {"LC_ALL", "C.UTF-8"}});
    S3cmdRun run;
    // The exit code is collected before the captured output is read.
    run.code = child.Wait();
    run.out = child.Stdout();
    run.err = child.Stderr();
    return run;
  }

  std::string PathOf(const std::string& name) const { return home_.PathOf(name); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    return home_.WriteFile(name, bytes);
  }

 private:
  TempDir home_;
  std::string config_;
};

// Bytes that are not all alike, so a shifted or cut copy cannot pass.
std::string Payload(std::size_t size) {
  // A 32-bit xorshift generator with a fixed seed: the same size always gives the same bytes, and
  // neighbouring bytes differ.
  std::string bytes(size, '\0');
  std::uint32_t state = 2463534242u;
  for (char& b : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<char>(state);
  }
  return bytes;
}

// Shows s3cmd's stderr when the exit code is not 0.
#define EXPECT_RUN_OK(run) EXPECT_EQ((run).code, 0) << (run).err

TEST(S3cmdAgainstTheStore, MakesPutsGetsListsCopiesDeletesAndRemoves) {
  ServiceProcess service;
  const S3Account ann = RegisterS3Account(service, "ann@example.com");
  const S3cmd s3cmd(service, ann, ann.secret_key);
  // 300 KiB and 7 bytes, so the size is not a round number and a transfer cut on a block boundary
  // would not match.
  const std::string bytes = Payload(300 * 1024 + 7);
  const std::string local = s3cmd.Write("payload.bin", bytes);
  // The shared bucket key is built by ann's SharedKey from the payload's MD5; the bucket itself is
  // never made with mb.
  const std::string shared = "s3://vadire/" + ann.SharedKey(base::MD5Hex(bytes));
  const std::string own =
      "s3://ann-files/dir/my file \xC3\xA9t\xC3\xA9 100%.bin";  // blank, non-ASCII, "%"

  // The own bucket must exist before anything is put into it.
  EXPECT_RUN_OK(s3cmd({"mb", "s3://ann-files"}));
  EXPECT_RUN_OK(s3cmd({"put", local, shared}));
  EXPECT_RUN_OK(s3cmd({"put", local, own}));

  for (const std::string& uri : {shared, own}) {
    const std::string back = s3cmd.PathOf("back.bin");
    EXPECT_RUN_OK(s3cmd({"get", "--force", uri, back}));
    EXPECT_TRUE(TempDir::ReadFile(back) == bytes) << uri;
  }

  const S3cmdRun buckets = s3cmd({"ls"});
  EXPECT_RUN_OK(buckets);
  EXPECT_NE(buckets.out.find("s3://vadire"), std::string::npos) << buckets.out;
  EXPECT_NE(buckets.out.find("s3://ann-files"), std::string::npos) << buckets.out;
  const S3cmdRun listing = s3cmd({"ls", "--recursive", "s3://ann-files"});
  EXPECT_RUN_OK(listing);
  EXPECT_NE(listing.out.find(own), std::string::npos) << listing.out;
  // The listing also carries the object's size, which must be the full payload length.
  EXPECT_NE(listing.out.find(std::to_string(bytes.size())), std::string::npos) << listing.out;
  const S3cmdRun shared_listing = s3cmd({"ls", "s3://vadire"});
  // ann sees her own key in the shared bucket's listing.
  EXPECT_NE(shared_listing.out.find(shared), std::string::npos) << shared_listing.out;

  EXPECT_RUN_OK(s3cmd({"cp", own, "s3://ann-files/copy.bin"}));
  EXPECT_RUN_OK(s3cmd({"get", "--force", "s3://ann-files/copy.bin", s3cmd.PathOf("copy.bin")}));
  EXPECT_TRUE(TempDir::ReadFile(s3cmd.PathOf("copy.bin")) == bytes);

  // A bucket that still holds objects cannot be removed, and s3cmd reports the store's
  // BucketNotEmpty code.
  const S3cmdRun not_empty = s3cmd({"rb", "s3://ann-files"});
  EXPECT_NE(not_empty.code, 0);
  EXPECT_NE(not_empty.err.find("BucketNotEmpty"), std::string::npos) << not_empty.err;

  // Both objects go first; only then does rb succeed and the bucket vanish from ls.
  EXPECT_RUN_OK(s3cmd({"del", own}));
  EXPECT_RUN_OK(s3cmd({"del", "s3://ann-files/copy.bin"}));
  EXPECT_RUN_OK(s3cmd({"rb", "s3://ann-files"}));
  EXPECT_EQ(s3cmd({"ls"}).out.find("s3://ann-files"), std::string::npos);

  EXPECT_RUN_OK(s3cmd({"del", shared}));
  // ann's only shared key is gone, so her view of the shared bucket is empty and a get fails.
  EXPECT_EQ(s3cmd({"ls", "s3://vadire"}).out, "");
  EXPECT_NE(s3cmd({"get", "--force", shared, s3cmd.PathOf("gone.bin")}).code, 0);
}

TEST(S3cmdAgainstTheStore, AWrongSecretIsRefusedWith403) {
  ServiceProcess service;
  const S3Account ann = RegisterS3Account(service, "ann@example.com");
  std::string wrong = ann.secret_key;
  // Changes just the first character: 'A' becomes 'B', anything else 'A'. For example "Ab3" turns
  // into "Bb3".
  wrong[0] = wrong[0] == 'A' ? 'B' : 'A';
  const S3cmd s3cmd(service, ann, wrong);
  const std::string local = s3cmd.Write("payload.bin", Payload(4096));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ls", "s3://vadire"},
        std::vector<std::string>{"put", local, "s3://vadire/" + ann.SharedKey("x")}}) {
    const S3cmdRun refused = s3cmd(args);
    // Listing and putting are both refused with 403 and SignatureDoesNotMatch, and s3cmd exits
    // with kAccessDeniedExit.
    EXPECT_EQ(refused.code, kAccessDeniedExit) << args[0] << ": " << refused.err;
    EXPECT_NE(refused.err.find("403"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("SignatureDoesNotMatch"), std::string::npos) << refused.err;
  }
  // Nothing was stored.
  const S3cmd right(service, ann, ann.secret_key);
  // Listed with the right secret: an empty listing shows the refused put stored nothing.
  const S3cmdRun listing = right({"ls", "s3://vadire"});
  EXPECT_RUN_OK(listing);
  EXPECT_EQ(listing.out, "");
}

// A member of a share reads the owner's objects of the shared folder with its own keys, and no
// other object of the owner's; once taken off the share, not even those.
TEST(S3cmdAgainstTheStore, AShareMemberGetsTheSharedObjectsOnly) {
  ServiceProcess service;
  const SharingClient ann(service, "ann@example.com", "pw-ann");
  const SharingClient bob(service, "bob@example.com", "pw-bob");
  // Both folder ids are fresh GUID texts; the server answers "1" on success.
  const std::string docs = base::NewGuidText(), secret = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(docs, ann.root, "docs"), "1");
  ASSERT_EQ(ann.CreateFolder(secret, ann.root, "secret"), "1");
  const std::string shared_bytes = Payload(5000), private_bytes = "not for bob";
  const std::string shared = base::MD5Hex(shared_bytes), kept = base::MD5Hex(private_bytes);
  // ann records a.bin in docs and b.txt in secret by their MD5, then uploads both contents to the
  // shared bucket under her keys.
  ASSERT_EQ(ann.Report({docs, shared, "a.bin", ann.pcid, "0", "5000"}).at(0), "1");
  ASSERT_EQ(ann.Report({secret, kept, "b.txt", ann.pcid, "0", "11"}).at(0), "1");
  const S3Account ann_keys = S3AccountOf(service, ann.userid);
  ASSERT_EQ(PutContentObject(service, ann_keys, shared, shared_bytes), 200);
  ASSERT_EQ(PutContentObject(service, ann_keys, kept, private_bytes), 200);
  // The share's id is the answer's second field; bob is then added as a contact and invited to it.
  const std::string share = ann.Share(docs, base::MD5Text("share")).at(1);
  const std::string contact = ann.AddContact("bob@example.com");
  ASSERT_EQ(ann.Invite(share, contact), "1");

  // bob signs with his own keys, never ann's.
  const S3Account bob_keys = S3AccountOf(service, bob.userid);
  const S3cmd s3cmd(service, bob_keys, bob_keys.secret_key);
  const std::string shared_url = "s3://vadire/" + ann_keys.SharedKey(shared);
  EXPECT_RUN_OK(s3cmd({"get", "--force", shared_url, s3cmd.PathOf("a.bin")}));
  EXPECT_EQ(TempDir::ReadFile(s3cmd.PathOf("a.bin")), shared_bytes);
  // An object of ann's unshared folder is refused even though bob can read another object under
  // her number.
  const S3cmdRun other = s3cmd({"get", "--force", "s3://vadire/" + ann_keys.SharedKey(kept), s3cmd.PathOf("b.txt")});
  EXPECT_EQ(other.code, kAccessDeniedExit) << other.err;
  // Being a member gives reading only: bob may not overwrite the shared object.
  const S3cmdRun overwrite = s3cmd({"put", s3cmd.Write("x", "x"), shared_url});
  EXPECT_EQ(overwrite.code, kAccessDeniedExit) << overwrite.err;
  EXPECT_EQ(s3cmd({"ls", "s3://vadire"}).out, "");  // a listing still shows its own keys only

  // After ann removes bob from the share, the object he could read before is refused.
  ASSERT_EQ(ann.RemoveMember(share, contact), "1");
  const S3cmdRun removed = s3cmd({"get", "--force", shared_url, s3cmd.PathOf("again.bin")});
  EXPECT_EQ(removed.code, kAccessDeniedExit) << removed.err;
}

}  // namespace
}  // namespace vh::test
