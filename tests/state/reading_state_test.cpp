/*
 * Checks how reading places and bookmarks survive on disk: a round trip, damaged or foreign files,
 * leftovers of killed writers, a directory that cannot be made, and several processes writing at
 * once. Changes go through StateStore::Update, which hands the records to a callback and reports
 * failure by its result and a problem text; Load gives them back with a warning. Several tests go
 * round the store and write or read raw bytes, so they pin the file format as well: a header line,
 * then one tab-separated record per line. The last test covers BookKeyOf, which names a book from
 * its path.
 */
#include "state/reading_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace quire::testing {
namespace {

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ReadingStateTest, RecordsComeBackAsWrittenWhateverTheirCharacters) {
  TempDir dir;
  // None of these three directory levels exists yet, so the first Update has to make them all.
  StateStore store(dir.path() + "/deep/er/quire");
  // Tab separates fields and newline ends a record in the file, and backslash starts an escape, so
  // a book path holding all three comes back whole only if each is escaped on writing and undone
  // on reading.
  const ReadingPlace place{"/books/tab\there\\and\nline", 3, "CH3.TXT", 1234};
  const Bookmark mark{"/books/a", "CH1.TXT", 77, "the storm\tscene"};
  std::string problem;
  ASSERT_TRUE(store.Update(
      [&](StateRecords& r) {
        r.places.push_back(place);
        r.bookmarks.push_back(mark);
      },
      &problem))
      << problem;
  std::string warning;
  const StateRecords back = store.Load(&warning);
  EXPECT_EQ(warning, "");
  ASSERT_EQ(back.places.size(), 1u);
  EXPECT_EQ(back.places[0].book, place.book);
  EXPECT_EQ(back.places[0].entry, 3);
  EXPECT_EQ(back.places[0].chapter, "CH3.TXT");
  EXPECT_EQ(back.places[0].top_line, 1234);
  ASSERT_EQ(back.bookmarks.size(), 1u);
  EXPECT_EQ(back.bookmarks[0].name, mark.name);
  EXPECT_EQ(back.bookmarks[0].top_line, 77);
  // Nothing is left behind but the file and its lock.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/deep/er/quire")) {
    ++files;
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "places" || name == "places.lock") << name;
  }
  EXPECT_EQ(files, 2);
}

TEST(ReadingStateTest, DamageIsIgnoredWithAWarningAndNeverSpreads) {
  TempDir dir;
  StateStore store(dir.path());
  const std::string file = store.file_path();
  struct Case {
    std::string bytes;
    size_t places;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"", 0, file + ": not a reading state file; ignored"},
      {std::string("\x00\xff\x13junk", 7), 0, file + ": not a reading state file; ignored"},
      {"quire-state 1\nplace\t/b\t2\tCH2.TXT\t40\n", 1, ""},
      {"quire-state 1\nplace\t/b\tx\tCH2.TXT\t40\nplace\t/c\t1\tA.TXT\t1\n", 1,
       file + ":2: damaged; the line is ignored"},
      {"quire-state 1\nplace\t/b\t2\tCH2.TXT\n", 0, file + ":2: damaged; the line is ignored"},
      {"quire-state 1\nplace\t/b\t2\tCH2.TXT\t0\n", 0, file + ":2: damaged; the line is ignored"},
      {"quire-state 1\nplace\t/b\\q\t2\tCH2.TXT\t9\n", 0, file + ":2: damaged; the line is ignored"},
      {"quire-state 1\nplace\t/b\t2\tCH2.TXT\t99999999999999999999\n", 0, file + ":2: damaged; the line is ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    dir.Write("places", c.bytes);
    std::string warning;
    EXPECT_EQ(store.Load(&warning).places.size(), c.places);
    EXPECT_EQ(warning, c.warning);
  }
  // Writing over a damaged file keeps what could be read and drops the rest.
  dir.Write("places", "quire-state 1\ngarbage\nplace\t/c\t1\tA.TXT\t5\n");
  ASSERT_TRUE(store.Update([](StateRecords& r) { r.bookmarks.push_back({"/c", "A.TXT", 9, ""}); }, nullptr));
  EXPECT_EQ(Read(file), "quire-state 1\nplace\t/c\t1\tA.TXT\t5\nmark\t/c\tA.TXT\t9\t\n");
}

// A process id that no process has any more: a child's, once reaped.
pid_t GonePid() {
  const pid_t pid = ::fork();
  // _exit ends the child without running the exit handlers or flushing the buffered output it
  // inherited from the test process.
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  // Until waitpid has reaped it, the ended child would still hold its id as a zombie and could
  // pass for a live process.
  return pid;
}

// A file this version cannot read is never written over, however many
// changes come: they are kept for the run, and said to be kept so.
TEST(ReadingStateTest, AFileNotUnderstoodIsLeftAsItIsAndTheRunKeepsItsStateInMemory) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: a directory stands where the file would
  };
  const std::vector<Case> cases = {
      {"a newer version's", "quire-state 2\nplace\t/b\t2\tCH2.TXT\t40\nmark\t/b\tCH2.TXT\t9\tx\n"},
      {"random bytes", std::string("\x7f\x45LF\x00\xff\x13\njunk\n", 12)},
      {"no header", "place\t/b\t2\tCH2.TXT\t40\n"},
      {"unreadable", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    StateStore store(dir.path());
    const std::string file = store.file_path();
    if (c.bytes.empty()) {
      ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
      // The file inside lets the check at the end show that the directory and its contents were
      // left alone.
      dir.Write("places/inside", "kept");
    } else {
      dir.Write("places", c.bytes);
    }
    std::string warning;
    EXPECT_TRUE(store.Load(&warning).places.empty());
    // Just the start is compared, as the reason after the path may differ from case to case.
    EXPECT_EQ(warning.rfind(file + ": ", 0), 0u) << warning;

    std::string problem;
    EXPECT_FALSE(store.Update([](StateRecords& r) { r.bookmarks.push_back({"/c", "A.TXT", 9, "one"}); }, &problem));
    EXPECT_EQ(
        problem,
        file + ": not a reading state file; left as it is, so places and bookmarks were kept only until quire ended");
    // A second change after the refused one must add to the records held in memory, not start them
    // afresh; the bookmark "one" is looked for below.
    EXPECT_FALSE(store.Update([](StateRecords& r) { r.places.push_back({"/c", 1, "A.TXT", 30}); }, nullptr));
    const StateRecords kept = store.Load(nullptr);
    ASSERT_EQ(kept.bookmarks.size(), 1u);
    EXPECT_EQ(kept.bookmarks[0].name, "one");
    ASSERT_EQ(kept.places.size(), 1u);
    EXPECT_EQ(kept.places[0].top_line, 30);
    if (c.bytes.empty()) {
      EXPECT_EQ(Read(file + "/inside"), "kept");
    } else {
      EXPECT_EQ(Read(file), c.bytes);
    }
    // Nothing was made beside it but the lock.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "places" || name == "places.lock") << name;
    }
  }
}

// Temporary files are named after their writer. Under the lock, one whose
// writer is gone was left by a writer killed before its rename and goes;
// a live writer's, another name, a folder or a file others may read stay.
TEST(ReadingStateTest, TemporaryFilesOfKilledWritersGoOnTheNextWrite) {
  TempDir dir;
  StateStore store(dir.path());
  const std::string gone = std::to_string(GonePid());
  // The parent process is sure to be running and is not this one, so its id stands for another
  // live writer.
  const std::string live = std::to_string(::getppid());
  struct Leftover {
    std::string name;
    bool folder;
    mode_t mode;
    bool removed;
  };
  // A leftover goes when its name is "places.", a dead writer's id or this process's own, a dash
  // and six characters, and it is a plain file of mode 0600. Each case that stays breaks one of
  // these conditions: the fourth, for instance, has five characters after the dash.
  const std::vector<Leftover> leftovers = {
      {"places." + gone + "-a1B2c3", false, 0600, true},
      {"places." + std::to_string(::getpid()) + "-zzzzzz", false, 0600, true},
      {"places." + live + "-a1B2c3", false, 0600, false},
      {"places." + gone + "-a1B2c", false, 0600, false},
      {"places.backup", false, 0600, false},
      {"places." + gone + "-d1R2c3", true, 0700, false},
      {"places." + gone + "-r3adMe", false, 0644, false},
  };
  for (const Leftover& l : leftovers) {
    if (l.folder) {
      ASSERT_EQ(::mkdir((dir.path() + "/" + l.name).c_str(), l.mode), 0);
    } else {
      dir.Write(l.name, "quire-state 1\nplace\t/half");
      // Set explicitly, because the mode a new file gets depends on the umask, and the mode
      // decides whether the leftover is removed.
      ASSERT_EQ(::chmod((dir.path() + "/" + l.name).c_str(), l.mode), 0);
    }
  }
  std::string problem;
  ASSERT_TRUE(store.Update([](StateRecords& r) { r.places.push_back({"/c", 1, "A.TXT", 5}); }, &problem)) << problem;
  EXPECT_EQ(Read(store.file_path()), "quire-state 1\nplace\t/c\t1\tA.TXT\t5\n");
  for (const Leftover& l : leftovers) {
    // access fails once the name is gone, so the one comparison checks both that the removed ones
    // went and that the others stayed.
    EXPECT_EQ(::access((dir.path() + "/" + l.name).c_str(), F_OK) != 0, l.removed) << l.name;
  }
}

TEST(ReadingStateTest, AnUnwritableDirectoryIsAProblemNotACrash) {
  TempDir dir;
  dir.Write("file", "");
  // A path below a plain file cannot be made a directory whatever the user's rights, so this fails
  // even when the tests run as root.
  StateStore store(dir.path() + "/file/quire");
  std::string problem;
  EXPECT_FALSE(store.Update([](StateRecords&) {}, &problem));
  EXPECT_EQ(problem.rfind("cannot make " + dir.path() + "/file/quire: ", 0), 0u) << problem;
}

TEST(ReadingStateTest, ReadersWritingAtOnceLoseNothing) {
  TempDir dir;
  StateStore store(dir.path() + "/quire");
  constexpr int Readers = 8, Changes = 25;
  std::vector<pid_t> children;
  for (int r = 0; r < Readers; ++r) {
    // Separate processes share no memory, so nothing but the store's locking on disk can keep
    // their changes apart.
    const pid_t pid = ::fork();
    if (pid == 0) {
      const std::string book = "/book/" + std::to_string(r);
      bool ok = true;
      for (int i = 1; i <= Changes; ++i) {
        // Update stands to the left of &&, so it still runs after an earlier failure, while ok,
        // once false, stays false.
        ok = store.Update(
                 [&](StateRecords& records) {
                   std::erase_if(records.places, [&](const ReadingPlace& p) { return p.book == book; });
                   records.places.push_back({book, 1, "A.TXT", i});
                   records.bookmarks.push_back({book, "A.TXT", i, ""});
                 },
                 nullptr) &&
             ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child's outcome reaches the test through its exit status, since expectations failing in a
    // forked copy would not be recorded here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string warning;
  const StateRecords records = store.Load(&warning);
  EXPECT_EQ(warning, "");
  ASSERT_EQ(records.places.size(), static_cast<size_t>(Readers));
  for (const ReadingPlace& p : records.places) EXPECT_EQ(p.top_line, Changes) << p.book;
  EXPECT_EQ(records.bookmarks.size(), static_cast<size_t>(Readers * Changes));
}

}  // namespace
}  // namespace quire::testing

namespace quire::testing {
namespace {

// A directory is known by its real path however it is named; an archive by
// its real path and size, so one rewritten to another size is a new book.
TEST(BookKeyTest, DirectoriesByRealPathArchivesByPathAndSize) {
  TempDir dir;
  ::mkdir((dir.path() + "/book").c_str(), 0700);
  ASSERT_EQ(::symlink((dir.path() + "/book").c_str(), (dir.path() + "/link").c_str()), 0);
  // The temporary directory may itself be reached through a symbolic link, so the expected keys
  // start from its resolved path.
  const std::string real = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(BookKeyOf(dir.path() + "/link"), real + "/book");
  EXPECT_EQ(BookKeyOf(dir.path() + "/book/../book/"), real + "/book");
  dir.Write("book.zip", "12345");
  EXPECT_EQ(BookKeyOf(dir.path() + "/book.zip"), real + "/book.zip (5 bytes)");
  dir.Write("book.zip", "123456");
  EXPECT_EQ(BookKeyOf(dir.path() + "/book.zip"), real + "/book.zip (6 bytes)");
  // A path that does not exist has no key, given as an empty string.
  EXPECT_EQ(BookKeyOf(dir.path() + "/none"), "");
}

}  // namespace
}  // namespace quire::testing
