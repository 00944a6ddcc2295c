// Books in ZIP archives: finding the book's folder and its files, reading
// members in place, and refusing damaged ones.
#include "book/zip_book.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "book/member_reader.h"
#include "system/file_tree.h"
#include "test_support.h"
#include "text/text_file.h"
#include "zip_fixture.h"

namespace quire::testing {
namespace {

// Numbered lines of varied length: compressible, yet every offset's byte
// tells where it came from.
std::string Lines(size_t bytes) {
  std::string s;
  // The fixed seed gives the same text on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int n = 1; s.size() < bytes; ++n) {
    s += "line " + std::to_string(n) + ' ' + std::string(rng() % 60, static_cast<char>('a' + n % 26)) + "\r\n";
  }
  // Cuts the last line short so that the text has exactly the size asked for.
  s.resize(bytes);
  return s;
}

std::string ReadAt(ChapterSource& source, uint64_t offset, size_t n) {
  std::string out(n, '\0');
  // Shrinks the buffer to the count returned, so a read past the end gives "" and one across the
  // end a short string.
  out.resize(source.ReadAt(offset, out.data(), n));
  return out;
}

// Asks for one byte more than the size, so a source that delivers too much is noticed as well.
std::string ReadAll(ChapterSource& source) { return ReadAt(source, 0, static_cast<size_t>(source.SizeNow()) + 1); }

class ZipBookTest : public ::testing::Test {
 protected:
  std::unique_ptr<ZipBook> Open(const std::vector<ZipMember>& members) {
    WriteZip(path, members);
    std::string error;
    auto book = ZipBook::Open(path, &error);
    EXPECT_TRUE(book) << error;
    return book;
  }
  std::unique_ptr<ChapterSource> Member(const ZipBook& book, const std::string& name) { return book.OpenMember(name); }
  TempDir dir;
  // Must stay below dir, since members are initialized in the order they are declared.
  std::string path = dir.path() + "/book.zip";
};

TEST_F(ZipBookTest, TheBooksFolderIsTheRootOrTheOneTopFolder) {
  struct Case {
    std::vector<std::string> names;
    bool has_config;
    std::string chapter;  // found by this name when set
  } cases[] = {
      {{"BOOK.CFG", "CH1.TXT"}, true, "ch1.txt"},
      {{"Book.Cfg", "sub/Deep.txt"}, true, "SUB\\DEEP.TXT"},
      {{"Top/", "Top/book.cfg", "Top/Ch1.txt"}, true, "CH1.TXT"},
      {{"top/BOOK.CFG", "top/x/ch1.txt", "__MACOSX/top/._BOOK.CFG"}, true, "X/CH1.TXT"},
      {{"a/BOOK.CFG", "b/CH1.TXT"}, false, ""},  // two top folders
      {{"a/b/BOOK.CFG"}, false, ""},             // too deep
      {{"CH1.TXT"}, false, ""},
  };
  // The top folder is no part of a member's name, so Top/Ch1.txt is found as CH1.TXT. A __MACOSX
  // folder beside it does not count as a second top folder.
  for (const Case& c : cases) {
    std::vector<ZipMember> members;
    // A name ending in a slash is a folder entry and gets no bytes.
    for (const std::string& n : c.names) members.push_back({n, n.back() == '/' ? "" : "bytes of " + n});
    auto book = Open(members);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->HasConfig(), c.has_config) << c.names[0];
    if (!c.chapter.empty()) {
      auto member = Member(*book, c.chapter);
      ASSERT_TRUE(member) << c.chapter;
      EXPECT_EQ(ReadAll(*member).substr(0, 9), "bytes of ");
    }
  }
}

TEST_F(ZipBookTest, NamesMatchWithoutRegardToCaseButTheExactSpellingWins) {
  // Two names differ only in case, so each must be found by its exact spelling; x.txt has no such
  // twin and is found as X.TXT.
  auto book = Open({{"BOOK.CFG", "cfg"}, {"Notes.txt", "mixed"}, {"NOTES.TXT", "upper"}, {"x.txt", "x"}});
  EXPECT_EQ(ReadAll(*Member(*book, "NOTES.TXT")), "upper");
  EXPECT_EQ(ReadAll(*Member(*book, "Notes.txt")), "mixed");
  // The leading slash and the "." step are dropped, and a backslash separates like a slash.
  EXPECT_EQ(ReadAll(*Member(*book, "/.\\X.TXT")), "x");
  // A step upwards is refused outright, although x.txt itself exists.
  EXPECT_FALSE(book->OpenMember("..\\x.txt"));
  EXPECT_FALSE(book->OpenMember("missing.txt"));
  EXPECT_FALSE(book->OpenMember(""));
}

TEST_F(ZipBookTest, StoredAndDeflatedMembersReadTheSameBytesAtEveryPlace) {
  const std::string text = Lines(3 * 1024 * 1024 + 123);
  auto book = Open({{"BOOK.CFG", "cfg"}, {"STORED.TXT", text, false}, {"DEFLATED.TXT", text, true}});
  for (const char* name : {"STORED.TXT", "DEFLATED.TXT"}) {
    auto member = Member(*book, name);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->SizeNow(), text.size());
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print megabytes of text on a failure.
    EXPECT_TRUE(ReadAll(*member) == text) << name;
    // Back and forth across checkpoints, into the last bytes and past the end.
    for (uint64_t at : {uint64_t{2000000}, uint64_t{10}, uint64_t{1048575}, uint64_t{text.size() - 5}, uint64_t{524288},
                        uint64_t{0}, uint64_t{text.size() + 9}, uint64_t{1500000}}) {
      // Past the end nothing is expected; the test on at also keeps substr from throwing there. At
      // five bytes before the end, both sides are five bytes long.
      const std::string want = at < text.size() ? text.substr(at, 4096) : "";
      EXPECT_TRUE(ReadAt(*member, at, 4096) == want) << name << " at " << at;
    }
  }
}

TEST_F(ZipBookTest, ALongDeflatedMemberKeepsABoundedNumberOfCheckpoints) {
  // Long enough that the checkpoints are thinned more than once.
  const uint64_t length = FirstCheckpointSpacing * MaxCheckpoints * 3;
  // At the first spacing this length would call for three times MaxCheckpoints.
  const std::string text = Lines(length);
  auto book = Open({{"BOOK.CFG", "cfg"}, {"LONG.TXT", text, true}});
  auto member = Member(*book, "LONG.TXT");
  ASSERT_TRUE(member);
  EXPECT_TRUE(ReadAll(*member) == text);
  // The order jumps back and forth, so reads must resume from checkpoints that survived the
  // thinning. At length - 100 both the read and substr stop after 100 bytes.
  for (uint64_t at : {length / 2, length / 7, length - 100, uint64_t{1}, length / 3}) {
    EXPECT_TRUE(ReadAt(*member, at, 1000) == text.substr(at, 1000)) << at;
  }
}

// The local header's data offset of the archive's first member.
size_t FirstDataOffset(const std::string& zip) {
  auto u16 = [&](size_t at) {
    // Header numbers are little-endian. The casts to uint8_t matter where char is signed: a byte
    // of 0x80 or more would otherwise turn negative and spoil the sum.
    return static_cast<size_t>(static_cast<uint8_t>(zip[at]) | static_cast<uint8_t>(zip[at + 1]) << 8);
  };
  // A local header has 30 fixed bytes, with the name's length at 26 and the extra field's at 28;
  // both fields follow it. CH1.TXT without an extra field puts the data at 30 + 7 + 0 = 37.
  return 30 + u16(26) + u16(28);
}

TEST_F(ZipBookTest, ADamagedMemberIsNeverReadAsAShorterOne) {
  const std::string text = Lines(400000);
  for (bool deflate : {false, true}) {
    // The chapter comes first because FirstDataOffset reads the header at the archive's very
    // start.
    WriteZip(path, {{"CH1.TXT", text, deflate}, {"BOOK.CFG", "cfg"}});
    std::string zip = ReadWhole(path);
    // Changes bits in place, so every size and offset in the archive still fits and the book
    // itself opens. The damage can show only when the member is read.
    zip[FirstDataOffset(zip) + 5000] ^= 0x55;
    WriteWhole(path, zip);
    std::string error;
    auto book = ZipBook::Open(path, &error);
    ASSERT_TRUE(book) << error;
    auto member = Member(*book, "CH1.TXT");
    ASSERT_TRUE(member);
    EXPECT_THROW(ReadAll(*member), UnreadableText) << (deflate ? "deflated" : "stored");
  }
}

TEST_F(ZipBookTest, AStoredMemberReadFromManyThreadsIsJudgedWhenItsOpenerReachesTheEnd) {
  // With pieces of 1 MiB this makes seven, the last one 77 bytes long.
  const std::string text = Lines(6 * 1024 * 1024 + 77);
  constexpr size_t Piece = 1 << 20;
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "whole");
    WriteZip(path, {{"CH1.TXT", text, false}, {"BOOK.CFG", "cfg"}});
    // The spoilt byte is at 3145766, which lies in piece 3 and so is read by helper 0.
    if (damaged) SpoilFirstMember(path, text.size() / 2);
    std::string error;
    auto book = ZipBook::Open(path, &error);
    ASSERT_TRUE(book) << error;
    auto member = Member(*book, "CH1.TXT");
    ASSERT_TRUE(member);
    ASSERT_TRUE(member->ConcurrentReads());
    // Helpers read every piece, the spoilt one too: they see bytes, never
    // a verdict.
    std::vector<std::string> pieces((text.size() + Piece - 1) / Piece);
    std::atomic<bool> threw{false};
    std::vector<std::thread> helpers;
    for (size_t t = 0; t < 3; ++t) {
      helpers.emplace_back([&, t] {
        // Helper t takes pieces t, t + 3, t + 6 and so on. No two helpers write the same string,
        // so pieces needs no lock.
        for (size_t i = t; i < pieces.size(); i += 3) {
          // An exception leaving a thread's function would end the whole program, so it is noted
          // in the flag and checked after the join.
          try {
            pieces[i] = ReadAt(*member, i * Piece, Piece);
          } catch (const UnreadableText&) {
            threw = true;
          }
        }
      });
    }
    for (std::thread& h : helpers) h.join();
    EXPECT_FALSE(threw);
    std::string whole;
    for (const std::string& p : pieces) whole += p;
    // A damaged member must differ here: the helpers are handed the spoilt byte as it is.
    EXPECT_EQ(whole == text, !damaged);
    // The opener's read of the last bytes gives the verdict.
    if (damaged) {
      // This thread opened the member, so its read is the one that is judged.
      EXPECT_THROW(ReadAt(*member, text.size() - 100, 100), UnreadableText);
    } else {
      EXPECT_TRUE(ReadAt(*member, text.size() - 100, 100) == text.substr(text.size() - 100));
    }
  }
}

// The opener reaches the end, and sums what is missing, while helpers are
// still summing pieces of their own, as at End in a scan shared among
// threads: the pieces summed both ways must still make up a whole member.
TEST_F(ZipBookTest, AStoredMemberIsAcceptedWhileHelpersStillSumPieces) {
  const std::string text = Lines(8 * 1024 * 1024);
  constexpr size_t Piece = 1 << 20;
  WriteZip(path, {{"CH1.TXT", text, false}, {"BOOK.CFG", "cfg"}});
  std::string error;
  auto book = ZipBook::Open(path, &error);
  ASSERT_TRUE(book) << error;
  for (int round = 0; round < 40; ++round) {
    // A fresh member each round starts the summing over, so the race between opener and helpers is
    // run 40 times.
    auto member = Member(*book, "CH1.TXT");
    ASSERT_TRUE(member);
    std::vector<std::thread> helpers;
    for (size_t t = 0; t < 3; ++t) {
      helpers.emplace_back([&, t] {
        for (size_t at = t * Piece; at < text.size(); at += 3 * Piece) ReadAt(*member, at, Piece);
      });
    }
    std::string end;
    // Runs before the joins on purpose, to overlap with the helpers. The checks here must not
    // leave the test early, because destroying a thread that is still joinable ends the program.
    EXPECT_NO_THROW(end = ReadAt(*member, text.size() - 100, 100)) << "round " << round;
    EXPECT_EQ(end, text.substr(text.size() - 100));
    for (std::thread& h : helpers) h.join();
  }
}

TEST_F(ZipBookTest, AStoredMemberJumpedToNearItsEndIsStillCheckedWhole) {
  // Only the last bytes are read: the rest is summed when the end is reached.
  const std::string text = Lines(3 * 1024 * 1024);
  // The first, a middle and the last byte. The first two lie outside the ten bytes read below, so
  // only a sum over the whole member can find them.
  for (size_t spoil : {size_t{0}, text.size() / 3, text.size() - 1}) {
    WriteZip(path, {{"CH1.TXT", text, false}, {"BOOK.CFG", "cfg"}});
    SpoilFirstMember(path, spoil);
    std::string error;
    auto book = ZipBook::Open(path, &error);
    ASSERT_TRUE(book) << error;
    auto member = Member(*book, "CH1.TXT");
    ASSERT_TRUE(member);
    EXPECT_THROW(ReadAt(*member, text.size() - 10, 10), UnreadableText) << spoil;
  }
}

TEST_F(ZipBookTest, ATruncatedArchiveDoesNotOpen) {
  WriteZip(path, {{"BOOK.CFG", "cfg"}, {"CH1.TXT", Lines(100000)}});
  std::string zip = ReadWhole(path);
  // The three cuts fall inside the end record, which is at least 22 bytes long, in the middle of
  // the archive, and inside the first signature.
  for (size_t keep : {zip.size() - 10, zip.size() / 2, size_t{3}}) {
    WriteWhole(path, zip.substr(0, keep));
    std::string error;
    EXPECT_FALSE(ZipBook::Open(path, &error)) << keep;
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(ZipBookTest, AChapterInAnArchiveReadsThroughTextFile) {
  // The literal is split after \x1a because the "af" of "after" would otherwise be read as more
  // hex digits. TextFile ends the text at that byte.
  const std::string text = "first\r\nsecond\r\n" + Lines(200000) +
                           "\x1a"
                           "after the end";
  auto book = Open({{"top/BOOK.CFG", "cfg"}, {"top/CH1.TXT", text}});
  TextFile file;
  file.Open(book->OpenMember("ch1.txt"), path);
  ASSERT_TRUE(file.is_open());
  BoundedString<80> line;
  file.ReadLine(line);
  file.ReadLine(line);
  EXPECT_EQ(line, "second");
  const uint64_t second_end = file.Position();
  // More lines than the chapter has, so the skip runs to the end of the text.
  file.SkipLines(1000000);
  EXPECT_TRUE(file.AtEnd());
  file.Seek(second_end);
  file.ReadLine(line);
  EXPECT_EQ(line, "line 1 " + std::string(line.length() - 7, 'b'));
  TextFile copy;
  ASSERT_TRUE(copy.OpenCopyOf(file));
  // The copy starts at the chapter's first line, although the file it was made from stands further
  // on.
  copy.ReadLine(line);
  EXPECT_EQ(line, "first");
  // The source counts every byte of the member, those after the 0x1A included.
  EXPECT_EQ(copy.source()->SizeNow(), text.size());
  // Going back to the start after the end keeps reading the same bytes.
  file.Rewind();
  file.ReadLine(line);
  EXPECT_EQ(line, "first");
}

TEST_F(ZipBookTest, TheTreeUnpacksWithRunBitsAndNothingOutsideIt) {
  auto book = Open({{"top/BOOK.CFG", "cfg"},
                    {"top/RUN.EXE", "#!/bin/sh\n", true, 0755},
                    {"top/sub/notes.txt", "notes"},
                    {"top/../escape.txt", "no"}});
  const std::string into = dir.path() + "/tree";
  ::mkdir(into.c_str(), 0700);
  // The entry with ".." is left out without making the whole unpacking fail.
  EXPECT_TRUE(book->UnpackTo(into));
  EXPECT_EQ(ReadWhole(into + "/BOOK.CFG"), "cfg");
  EXPECT_EQ(ReadWhole(into + "/sub/notes.txt"), "notes");
  struct stat st;
  ASSERT_EQ(::stat((into + "/RUN.EXE").c_str(), &st), 0);
  // Of 0755 the owner's run bit is kept, while group and others get nothing; files without it come
  // out as 0600.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((into + "/sub/notes.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Unpacked by its name, top/../escape.txt would have landed here, one level above the tree.
  EXPECT_NE(::stat((dir.path() + "/escape.txt").c_str(), &st), 0);
}

// The program copy is made in TMPDIR, is the current directory during the
// run, and is gone afterwards with all it held; a link the program left in
// it is removed, not what it points at.
TEST_F(ZipBookTest, TheCopyForAProgramIsRemovedWithoutFollowingLinks) {
  auto book = Open({{"BOOK.CFG", "cfg"}, {"sub/notes.txt", "notes"}});
  const std::string outside = dir.path() + "/outside";
  ::mkdir(outside.c_str(), 0700);
  dir.Write("outside/keep.txt", "keep");
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  std::string copy;
  const bool ran = book->WithFilesOnDisk([&] {
    // Kept for the checks after the run, when the directory itself is gone.
    copy = CurrentDirectory();
    EXPECT_EQ(ReadWhole("sub/notes.txt"), "notes");
    EXPECT_EQ(::symlink(outside.c_str(), "sub/link"), 0);
  });
  ::unsetenv("TMPDIR");
  ASSERT_TRUE(ran);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(copy.rfind(dir.path() + "/quire-book-", 0), 0u) << copy;
  struct stat st;
  EXPECT_NE(::lstat(copy.c_str(), &st), 0);
  // Had the removal gone through sub/link, this file would be gone as well.
  EXPECT_EQ(ReadWhole(outside + "/keep.txt"), "keep");
}

// Every regular file below `dir` by its path relative to it, and whether
// anything there is not a folder or a regular file.
std::vector<std::string> FilesBelow(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_symlink() || (!e.is_regular_file() && !e.is_directory())) {
      files.push_back("odd: " + e.path().string());
    } else if (e.is_regular_file()) {
      files.push_back(std::filesystem::relative(e.path(), dir).string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Archivers on other systems store "SUB\BS.TXT" or "/ABS.TXT": the book's
// names find them, and a copy lays them out as folders, never outside.
TEST_F(ZipBookTest, MembersStoredWithBackslashesOrALeadingSlashAreFoundByTheBooksNames) {
  struct Case {
    std::vector<std::string> stored;
    std::vector<std::string> names;  // each finds the member stored second
  } cases[] = {
      {{"BOOK.CFG", "SUB\\BS.TXT"}, {"SUB\\BS.TXT", "sub\\bs.txt", "SUB/BS.TXT"}},
      {{"BOOK.CFG", "/ABS.TXT"}, {"ABS.TXT", "abs.txt", "\\ABS.TXT"}},
      {{"/BOOK.CFG", "//DEEP/./X.TXT"}, {"DEEP\\X.TXT"}},
      {{"TOP\\BOOK.CFG", "TOP\\CH1.TXT"}, {"CH1.TXT"}},
      {{"\\TOP\\BOOK.CFG", "/TOP/SUB\\CH1.TXT"}, {"SUB\\CH1.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored[1]);
    auto book = Open({{c.stored[0], "cfg"}, {c.stored[1], "found"}});
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->HasConfig());
    for (const std::string& name : c.names) {
      auto member = Member(*book, name);
      ASSERT_TRUE(member) << name;
      EXPECT_EQ(ReadAll(*member), "found") << name;
    }
  }
  auto book = Open({{"BOOK.CFG", "cfg"},
                    {"SUB\\BS.TXT", "bs"},
                    {"/ABS.TXT", "abs"},
                    {"SUB\\..\\..\\EVIL.TXT", "no"},
                    {"/../EVIL.TXT", "no"},
                    {"..\\EVIL.TXT", "no"}});
  const std::string into = dir.path() + "/deep/tree";
  std::filesystem::create_directories(into);
  EXPECT_TRUE(book->UnpackTo(into));
  EXPECT_EQ(FilesBelow(dir.path() + "/deep"),
            (std::vector<std::string>{"tree/ABS.TXT", "tree/BOOK.CFG", "tree/SUB/BS.TXT"}));
  EXPECT_EQ(ReadWhole(into + "/SUB/BS.TXT"), "bs");
  EXPECT_FALSE(book->OpenMember("EVIL.TXT"));
}

// A file and a folder cannot share a place on disk: the member that came
// first keeps it, the other is left out and said to be, and the rest of
// the book still unpacks for its programs. So is a member whose name no
// file on disk may have.
TEST_F(ZipBookTest, AFileAndAFolderOfOneNameKeepWhicheverCameFirst) {
  struct Case {
    const char* what;
    std::vector<ZipMember> members;
    std::vector<std::string> skipped;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"file first",
       {{"BOOK.CFG", "cfg"}, {"A", "a"}, {"A/B.TXT", "b"}, {"C.TXT", "c"}},
       {"A/B.TXT"},
       {"A", "BOOK.CFG", "C.TXT"}},
      {"folder first",
       {{"BOOK.CFG", "cfg"}, {"A/B.TXT", "b"}, {"A", "a"}, {"C.TXT", "c"}},
       {"A"},
       {"A/B.TXT", "BOOK.CFG", "C.TXT"}},
      {"a link and a path under it",
       {{"BOOK.CFG", "cfg"}, {"LINK", "/etc", true, 0777, true}, {"LINK/PASSWD", "x"}},
       {"LINK/PASSWD"},
       {"BOOK.CFG", "LINK"}},
      {"in another case", {{"BOOK.CFG", "cfg"}, {"a", "a"}, {"A\\B.TXT", "b"}}, {"A\\B.TXT"}, {"BOOK.CFG", "a"}},
      {"a folder entry first",
       {{"BOOK.CFG", "cfg"}, {"A/", ""}, {"A", "a"}, {"A/B.TXT", "b"}},
       {"A"},
       {"A/B.TXT", "BOOK.CFG"}},
      {"a name too long for a file",
       {{"BOOK.CFG", "cfg"}, {"SUB/" + std::string(256, 'N'), "n"}, {std::string(255, 'K'), "k"}},
       {"SUB/" + std::string(256, 'N')},
       {"BOOK.CFG", std::string(255, 'K')}},
      {"under the top folder",
       {{"top/BOOK.CFG", "cfg"}, {"top/A", "a"}, {"top/A/B/C.TXT", "c"}},
       {"top/A/B/C.TXT"},
       {"A", "BOOK.CFG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = Open(c.members);
    ASSERT_TRUE(book);
    std::vector<std::string> skipped;
    for (const ZipBook::Skipped& s : book->skipped()) {
      skipped.push_back(s.stored);
      EXPECT_FALSE(s.why.empty());
    }
    EXPECT_EQ(skipped, c.skipped);
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    std::vector<std::string> files;
    const bool ran = book->WithFilesOnDisk([&] { files = FilesBelow("."); });
    ::unsetenv("TMPDIR");
    EXPECT_TRUE(ran);
    EXPECT_EQ(files, c.files);
  }
}

// A copy for a program is refused, with nothing written at all, when the
// members' lengths as the archive gives them add up to more than the
// limits allow or inflate more than they allow; an ordinary book, highly
// compressible text included, is copied.
TEST_F(ZipBookTest, ACopyTooLargeOrInflatingTooFarIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::string data;
    uint32_t declared;  // what the archive says DATA.BIN inflates to; 0 for the truth
    CopyLimits limits;
    std::string refusal;  // the start of the reason given, empty when copied
  };
  const CopyLimits ordinary;
  CopyLimits one_mib;  // as with little space free
  one_mib.most_bytes = 1 << 20;
  one_mib.free_in = "/full";
  const std::vector<Case> cases = {
      {"ordinary", Lines(3 << 20), 0, ordinary, ""},
      {"a mebibyte of blanks", std::string(1 << 20, ' '), 0, ordinary, ""},
      {"small, yet said to inflate 3000 to 1", std::string(1 << 20, ' '), 16u << 20, ordinary, ""},
      {"said to be 2 GiB", std::string(1 << 20, ' '), 2u << 30, ordinary,
       "the book's files would take 2049 MiB, more than the 512 MiB"},
      {"said to be 100 MiB", std::string(1 << 20, ' '), 100u << 20, ordinary, "the book's files would inflate from "},
      {"more than the space free", Lines(2 << 20), 0, one_mib,
       "the book's files would take 3 MiB, more than the 1 MiB free in /full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteZip(path, {{"BOOK.CFG", "cfg"}, {"RUN.EXE", "#!/bin/sh\n", true, 0755}, {"DATA.BIN", c.data}});
    if (c.declared) DeclareSize(path, "DATA.BIN", c.declared);
    std::string error;
    auto book = ZipBook::Open(path, &error);
    ASSERT_TRUE(book) << error;
    const std::optional<std::string> refusal = book->CopyRefusal(c.limits);
    if (c.refusal.empty()) {
      EXPECT_FALSE(refusal) << *refusal;
      continue;
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->rfind(c.refusal, 0), 0u) << *refusal;
    if (c.limits.most_bytes != ordinary.most_bytes) continue;
    // The program's own copy: refused before a folder is made.
    const std::string tmp = dir.path() + "/tmp";
    std::filesystem::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const CreationWatch watch(tmp);
    bool ran = false, metered = false;
    EXPECT_FALSE(book->WithFilesOnDisk([&] { ran = true; }, [&](uint64_t, uint64_t) { metered = true; }));
    ::unsetenv("TMPDIR");
    EXPECT_FALSE(ran);
    EXPECT_FALSE(metered);
    EXPECT_FALSE(watch.SawCreation());
  }
}

// What the archive says of a member's length bounds its copy: a member
// that holds more stops the copy there.
TEST_F(ZipBookTest, ACopyStopsWhereTheArchiveSaysAMemberEnds) {
  const std::string text = Lines(300000);
  for (bool deflate : {false, true}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    WriteZip(path, {{"BOOK.CFG", "cfg"}, {"LONG.TXT", text, deflate}});
    DeclareSize(path, "LONG.TXT", 1000);
    std::string error;
    auto book = ZipBook::Open(path, &error);
    ASSERT_TRUE(book) << error;
    const std::string into = dir.path() + (deflate ? "/deflated" : "/stored");
    std::filesystem::create_directories(into);
    uint64_t most = 0, total = 0;
    EXPECT_FALSE(book->UnpackTo(into, [&](uint64_t copied, uint64_t of) {
      most = std::max(most, copied);
      total = of;
    }));
    EXPECT_EQ(total, 1003u);
    EXPECT_LE(most, total);
    EXPECT_LE(std::filesystem::file_size(into + "/LONG.TXT"), 1000u);
  }
}

}  // namespace
}  // namespace quire::testing
