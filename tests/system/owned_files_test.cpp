#include "system/owned_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "test_support.h"

namespace quire::testing {
namespace {

TEST(OwnedFiles, ANameSaysWhichProcessMadeIt) {
  const std::string made = OwnedTemplate("quire-book-");
  EXPECT_EQ(made, "quire-book-" + std::to_string(::getpid()) + "-XXXXXX");
  struct Case {
    const char* name;
    pid_t owner;
  };
  const Case cases[] = {
      {"quire-book-4242-aB3xYz", 4242},
      {"quire-book-1-000000", 1},
      {"quire-book-4242-aB3xY", 0},    // five letters
      {"quire-book-4242-aB3xYz9", 0},  // seven
      {"quire-book-4242-aB3.Yz", 0},   // not mkstemp's letters
      {"quire-book--aB3xYz", 0},       // no process
      {"quire-book-04242-aB3xYz", 0},  // not as a number is written
      {"quire-book-12345678901-aB3xYz", 0},
      {"quire-book-42x2-aB3xYz", 0},
      {"quire-batch-4242-aB3xYz", 0},  // another prefix
      {"quire-book-XXXXXX", 0},        // the old name, no owner in it
  };
  for (const Case& c : cases) EXPECT_EQ(OwnerOf(c.name, "quire-book-"), c.owner) << c.name;
}

// Folders whose owner is gone go with all they hold; a live owner's, a link
// of that name, one others may enter and other names stay.
TEST(OwnedFiles, FoldersOfGoneProcessesAreRemovedAndNothingElse) {
  TempDir tmp;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string gone = std::to_string(child);
  const std::string live = std::to_string(::getppid());
  auto folder = [&](const std::string& name, mode_t mode) {
    const std::string path = tmp.path() + "/" + name;
    EXPECT_EQ(::mkdir(path.c_str(), mode), 0) << name;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << name;
    return path;
  };
  const std::string abandoned = folder("quire-book-" + gone + "-q1W2e3", 0700);
  tmp.Write("quire-book-" + gone + "-q1W2e3/GAME.EXE", "x");
  folder("quire-book-" + gone + "-q1W2e3/SUB", 0700);
  const std::string target = folder("target", 0700);
  tmp.Write("target/KEEP", "x");
  ASSERT_EQ(::symlink(target.c_str(), (tmp.path() + "/quire-book-" + gone + "-l1n2k3").c_str()), 0);
  folder("quire-book-" + live + "-q1W2e3", 0700);
  folder("quire-book-" + gone + "-0pen00", 0755);
  folder("quire-book-XXXXXX", 0700);
  tmp.Write("quire-book-" + gone + "-f1l2e3", "a file, not a folder");
  ::chmod((tmp.path() + "/quire-book-" + gone + "-f1l2e3").c_str(), 0600);

  RemoveAbandoned(tmp.path(), "quire-book-", true);
  EXPECT_NE(::access(abandoned.c_str(), F_OK), 0);
  for (const std::string& kept :
       {std::string("target/KEEP"), "quire-book-" + gone + "-l1n2k3", "quire-book-" + live + "-q1W2e3",
        "quire-book-" + gone + "-0pen00", std::string("quire-book-XXXXXX"), "quire-book-" + gone + "-f1l2e3"}) {
    EXPECT_EQ(::access((tmp.path() + "/" + kept).c_str(), F_OK), 0) << kept;
  }
}

// The start-up sweep of the temporary folder: a gone reader's book copy (a
// folder) and batch file go in the one reading of the folder; a live
// reader's stay, and so does a file named as a book copy.
TEST(OwnedFiles, TheStartUpSweepRemovesBothKindsOfLeftover) {
  TempDir tmp;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string gone = std::to_string(child);
  const std::string live = std::to_string(::getppid());
  const std::string book = tmp.path() + "/quire-book-" + gone + "-a1B2c3";
  const std::string live_book = tmp.path() + "/quire-book-" + live + "-a1B2c3";
  ASSERT_EQ(::mkdir(book.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(live_book.c_str(), 0700), 0);
  struct Kept {
    std::string name;
    bool kept;
  } files[] = {
      {"quire-batch-" + gone + "-d4E5f6", false},
      {"quire-batch-" + live + "-d4E5f6", true},
      {"quire-book-" + gone + "-g7H8i9", true},  // a file, where a book copy is a folder
  };
  for (const Kept& f : files) {
    tmp.Write(f.name, "x");
    ASSERT_EQ(::chmod((tmp.path() + "/" + f.name).c_str(), 0600), 0);
  }
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  RemoveAbandonedCopies();
  if (before) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_NE(::access(book.c_str(), F_OK), 0);
  EXPECT_EQ(::access(live_book.c_str(), F_OK), 0);
  for (const Kept& f : files) {
    EXPECT_EQ(::access((tmp.path() + "/" + f.name).c_str(), F_OK) == 0, f.kept) << f.name;
  }
}

}  // namespace
}  // namespace quire::testing
