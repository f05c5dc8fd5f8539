/*
 * Drives vanehold's history commands against two computers that sync through one service: listing
 * and restoring versions, restoring deleted files from the recycle bin, purging them from the
 * service's store, and restoring into another folder. Each test starts both clients and writes on
 * A. It waits with Converge until B's tree matches, then runs a command through Vanehold. It
 * checks the exit code and output, both folders and, where it matters, the service's own database.
 * ObjectsOf and StoredBytes read that database directly and open it afresh on each call, so they
 * see what the service has written by then.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/digest.h"
#include "presentation/history_texts.h"
#include "store/database.h"
#include "tests/cli/two_computers_fixture.h"
#include "tests/support/temp_dir.h"

// The history commands end to end: a running client (or one the command starts) restores
// versions and deleted files, and the other computer receives them.
namespace vh::cli {
namespace {

// Adds to the two-computer fixture a way to stop a client and to inspect what the service has
// stored.
class HistoryTest : public TwoComputersTest {
 protected:
  // The version number at the head of a line of "vanehold versions".
  static std::string VersionOf(const std::string& line) { return line.substr(0, line.find_first_of(" \t")); }

  // SIGTERM, then Wait, so the process has ended before the pointer is reset; afterwards c.client
  // is empty and commands on this computer run without a client already going.
  void Stop(Computer& c) {
    c.client->Signal(SIGTERM);
    c.client->Wait();
    c.client.reset();
  }

  // The service's stored objects of a content, in any account, and every object's bytes.
  int ObjectsOf(const std::string& md5) {
    // The LIKE pattern starts with "%", so any key whose hex ends with the hex of "_" followed by
    // the digest counts, whatever comes before the underscore.
    return std::stoi(ServiceDb()->QueryText("select count(*) from s3_objects where key_hex like ?",
                                            {"%" + base::HexLower("_" + md5)}));
  }
  // ifnull turns the null sum of an empty table into 0, so a fully emptied store reads as 0
  // instead of handing stoll a null.
  std::int64_t StoredBytes() { return std::stoll(ServiceDb()->QueryText("select ifnull(sum(size),0) from s3_objects")); }
  // A new connection on each call.
  std::unique_ptr<store::Database> ServiceDb() { return store::Database::Open(service.DataDir() + "/service.db", ""); }
};

TEST_F(HistoryTest, AnEarlierVersionRestoredOnAReachesBAsTheNewestVersion) {
  StartBoth();
  // Each content must reach B before the next is written; the listing below expects exactly three
  // versions.
  for (const char* text : {"one", "two", "three"}) {
    a.Write("notes.txt", text);
    ASSERT_TRUE(Converge([&](auto& t) { return t["notes.txt"] == text; })) << Why();
  }
  const Said listed = Vanehold(a, {"versions", a.Path("notes.txt")});
  ASSERT_EQ(listed.code, 0) << listed.err;
  const std::vector<std::string> lines = listed.Lines();
  // Listed newest first: lines[0] is "three", lines[2] is "one".
  ASSERT_EQ(lines.size(), 3u) << listed.out;
  EXPECT_NE(lines[0].find("(current)"), std::string::npos) << listed.out;
  EXPECT_NE(lines[0].find("\tDESK\tEdit"), std::string::npos) << listed.out;
  // The oldest is "one", 3 bytes, added from DESK.
  EXPECT_NE(lines[2].find("\t3 Byte\tDESK\tAdd"), std::string::npos) << listed.out;

  // VersionOf takes the number before the first tab or space, so this restores "one".
  const Said restored = Vanehold(a, {"restore", a.Path("notes.txt"), "--version", VersionOf(lines[2])});
  ASSERT_EQ(restored.code, 0) << restored.err;
  EXPECT_NE(restored.out.find("Restoring version " + VersionOf(lines[2])), std::string::npos) << restored.out;
  ASSERT_TRUE(Converge([](auto& t) { return t["notes.txt"] == "one"; })) << Why();

  // The older versions stay; the restored content is the newest.
  ASSERT_TRUE(test::WaitUntil([&] { return Vanehold(a, {"versions", a.Path("notes.txt")}).Lines().size() == 4; }))
      << Vanehold(a, {"versions", a.Path("notes.txt")}).out;
  // B lists the same four versions, with the restored one at the head.
  const Said on_b = Vanehold(b, {"versions", b.Path("notes.txt")});
  ASSERT_EQ(on_b.Lines().size(), 4u) << on_b.out << on_b.err;
  EXPECT_NE(on_b.Lines()[0].find("(current)\t"), std::string::npos);
  // "one" is 3 bytes, and its return is recorded as an Edit, not as an Add.
  EXPECT_NE(on_b.Lines()[0].find("\t3 Byte\tDESK\tEdit"), std::string::npos) << on_b.out;
  // Exactly one file-restore event, naming the file, its size and its full path on A.
  const Said events = Vanehold(a, {"events", "--kind", "file-restore"});
  ASSERT_EQ(events.Lines().size(), 1u) << events.out << events.err;
  EXPECT_NE(events.out.find("\tfile\tRestore\tnotes.txt\t3 Byte\t" + a.Path("notes.txt")), std::string::npos)
      << events.out;
}

// A's client is stopped for the restores: each command runs a client of its own until its
// restore has gone up.
TEST_F(HistoryTest, ADeletedFileAndADeletedFolderComeBackFromTheRecycleBinOnBoth) {
  StartBoth();
  a.Write("gone.txt", "a deleted file");
  a.Write("album/photo.jpg", "a photo");
  a.Write("album/sub/deep.txt", "deep down");
  ASSERT_TRUE(Converge([](auto& t) { return t["album/sub/deep.txt"] == "deep down" && t.count("gone.txt"); })) << Why();
  fs::remove(a.Path("gone.txt"));
  fs::remove_all(a.Path("album"));
  // An empty tree on B means both deletions have reached it.
  ASSERT_TRUE(Converge([](auto& t) { return t.empty(); })) << Why();
  Stop(a);

  const Said bin = Vanehold(a, {"recycle", "list"});
  ASSERT_EQ(bin.code, 0) << bin.err;
  for (const char* name : {"gone.txt", "album/photo.jpg", "album/sub/deep.txt"})
    EXPECT_NE(bin.out.find(a.Path(name) + "\t"), std::string::npos) << name << "\n" << bin.out;
  // Listing under album gives its two files, including the one in the subfolder.
  EXPECT_EQ(Vanehold(a, {"recycle", "list", a.Path("album")}).Lines().size(), 2u);

  // Each restore runs while A's client is stopped; B must still receive all three.
  for (const char* name : {"gone.txt", "album/photo.jpg", "album/sub/deep.txt"}) {
    const Said restored = Vanehold(a, {"recycle", "restore", a.Path(name)});
    ASSERT_EQ(restored.code, 0) << name << ": " << restored.err;
  }
  ASSERT_TRUE(Converge([](auto& t) {
    return t["gone.txt"] == "a deleted file" && t["album/photo.jpg"] == "a photo" &&
           t["album/sub/deep.txt"] == "deep down";
  })) << Why();
  // Once every entry is restored, the bin lists nothing at all.
  EXPECT_EQ(Vanehold(a, {"recycle", "list"}).out, "");

  // A path that was never deleted gives exit code 1 and an error.
  const Said unknown = Vanehold(a, {"recycle", "restore", a.Path("never.txt")});
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.err.find("The recycle bin holds no file"), std::string::npos) << unknown.err;
}

TEST_F(HistoryTest, APurgedFileLeavesTheRecycleBinAndItsObjectTheStore) {
  StartBoth();
  // 5000 bytes of 'p'; ObjectsOf looks this content up by its MD5.
  const std::string content(5000, 'p');
  a.Write("old.bin", content);
  a.Write("kept.txt", "stays");
  ASSERT_TRUE(Converge([&](auto& t) { return t["old.bin"] == content && t.count("kept.txt"); })) << Why();
  fs::remove(a.Path("old.bin"));
  ASSERT_TRUE(Converge([](auto& t) { return t.count("old.bin") == 0; })) << Why();
  const std::string md5 = base::MD5Hex(content);
  // Exactly one stored object for the content while it sits in the recycle bin.
  ASSERT_EQ(ObjectsOf(md5), 1);
  const std::int64_t before = StoredBytes();

  // Without --yes the purge gets no answer to its question, exits 1 and deletes nothing.
  const Said unanswered = Vanehold(a, {"recycle", "purge", a.Path("old.bin")});
  EXPECT_EQ(unanswered.code, 1);
  EXPECT_EQ(ObjectsOf(md5), 1);

  const Said purged = Vanehold(a, {"recycle", "purge", a.Path("old.bin"), "--yes"});
  ASSERT_EQ(purged.code, 0) << purged.err;
  EXPECT_EQ(ObjectsOf(md5), 0);
  const std::int64_t after = StoredBytes();
  EXPECT_LT(after, before);
  // The reported size is the service's total after the purge, as StoredBytes reads it.
  EXPECT_EQ(purged.out, "Deleted successfully. " + presentation::SizeText(after) + " in use on the service.\n");
  EXPECT_EQ(Vanehold(a, {"recycle", "list"}).out, "");
  // B keeps kept.txt and nothing of old.bin.
  EXPECT_EQ(Tree(b.Folder()), (std::map<std::string, std::string>{{"kept.txt", "stays"}}));

  // Emptying the rest leaves the account nothing stored, which the service answers "0" as it
  // answers a failure: the recycle bin, empty now, tells them apart.
  fs::remove(a.Path("kept.txt"));
  ASSERT_TRUE(Converge([](auto& t) { return t.empty(); })) << Why();
  const Said emptied = Vanehold(a, {"recycle", "empty", "--yes"});
  EXPECT_EQ(emptied.code, 0) << emptied.err;
  // With the bin empty, the "0" is read as zero bytes stored, not as a failure, and the exit code
  // is 0.
  EXPECT_EQ(emptied.out, "Emptied the recycle bin; 0 Byte in use on the service.\n");
  EXPECT_EQ(StoredBytes(), 0);
}

TEST_F(HistoryTest, ARestoreToAnotherFolderWritesThereAndNowhereElse) {
  StartBoth();
  a.Write("report.txt", "draft");
  ASSERT_TRUE(Converge([](auto& t) { return t["report.txt"] == "draft"; })) << Why();
  a.Write("report.txt", "final");
  ASSERT_TRUE(Converge([](auto& t) { return t["report.txt"] == "final"; })) << Why();
  test::TempDir elsewhere;

  // With no --version, the restore writes the earlier "draft", not the current "final".
  const Said restored = Vanehold(a, {"restore", a.Path("report.txt"), "--to", elsewhere.Path()});
  ASSERT_EQ(restored.code, 0) << restored.err;
  ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(elsewhere.PathOf("report.txt")); })) << a.Log();
  EXPECT_EQ(test::TempDir::ReadFile(elsewhere.PathOf("report.txt")), "draft");
  // Given time to go wrong: nothing else changes, here or on the service.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  // A and B still hold only "final", and the version count stays at two.
  EXPECT_EQ(Tree(a.Folder()), (std::map<std::string, std::string>{{"report.txt", "final"}}));
  EXPECT_EQ(Tree(b.Folder()), (std::map<std::string, std::string>{{"report.txt", "final"}}));
  EXPECT_EQ(Vanehold(a, {"versions", a.Path("report.txt")}).Lines().size(), 2u);

  // A second restore to the same folder reports that it already holds that version.
  const Said again = Vanehold(a, {"restore", a.Path("report.txt"), "--to", elsewhere.Path()});
  EXPECT_NE(again.out.find("already holds version"), std::string::npos) << again.out;
  // Version 99 does not exist: exit code 1 and an error that names it.
  const Said no_such = Vanehold(a, {"restore", a.Path("report.txt"), "--version", "99"});
  EXPECT_EQ(no_such.code, 1);
  EXPECT_NE(no_such.err.find("has no version 99"), std::string::npos) << no_such.err;
}

}  // namespace
}  // namespace vh::cli
