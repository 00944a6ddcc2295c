// Books as readers hold them: in ZIP archives, on a shelf of books, or as a
// single text file.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "book/book.h"
#include "book/shelf.h"
#include "book/zip_book.h"
#include "book/zip_fixture.h"
#include "book_fixture.h"
#include "shell/dispatch.h"
#include "shell/open_path.h"
#include "shell/program_permission.h"
#include "shell/shelf_menu.h"
#include "shell/startup.h"
#include "test_support.h"

namespace quire::testing {
namespace {

// Every row of a frame, one after the other.
std::string FrameText(const HeadlessBackend::Frame& frame) {
  std::string s;
  for (int row = 1; row <= 25; ++row) s += FrameRow(frame, row) + "\n";
  return s;
}

std::string ChapterText(int n, int lines) {
  std::string s;
  for (int i = 1; i <= lines; ++i) s += "Chapter " + std::to_string(n) + ", line " + std::to_string(i) + "\r\n";
  return s;
}

class BooksTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    backend.record_frames(true);
  }
  // A book of two chapters, a long and a short one, in folder `at`.
  void WriteBook(const std::string& at, const std::string& title) {
    std::filesystem::create_directories(at);
    TestBook b;
    b.title1 = title;
    b.sound = "no sound";
    b.entries = {"The long one", "The short one"};
    std::ofstream(at + "/BOOK.CFG", std::ios::binary) << BookCfg(b);
    std::ofstream(at + "/CH1.TXT", std::ios::binary) << ChapterText(1, 2000);
    std::ofstream(at + "/CH2.TXT", std::ios::binary) << ChapterText(2, 10);
  }
  // Runs the program's book loop with the keys typed so far.
  void Run(const std::function<void()>& run) {
    try {
      run();
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 0);
    }
  }
  // The book in `zip` as the book being read, with a fresh screen to run
  // it on; null when the archive does not open.
  std::unique_ptr<ZipBook> ReadFrom(const std::string& zip) {
    std::string error;
    std::unique_ptr<ZipBook> book = ZipBook::Open(zip, &error);
    EXPECT_TRUE(book) << error;
    ActiveBook = book.get();
    backend = HeadlessBackend();
    backend.record_frames(true);
    return book;
  }
  // Into the long chapter, to its end, a page back, out, into the short
  // one, out, and Esc in the menu.
  void TypeTour() {
    backend.Type(13);
    backend.TypeExtended(79);
    backend.TypeExtended(73);
    backend.Type(27);
    backend.TypeExtended(80);
    backend.Type(13);
    backend.Type(27);
    backend.Type(27);
  }
  TempDir dir;
};

TEST_F(BooksTest, AZippedBookShowsTheSameScreensAsTheUnpackedOne) {
  WriteBook(dir.path() + "/book", "Zipped or not");
  std::filesystem::current_path(dir.path() + "/book");
  TypeTour();
  Run(RunBook);
  const std::vector<HeadlessBackend::Frame> unpacked = backend.frames_at_keys();
  ASSERT_GT(unpacked.size(), 8u);

  struct Case {
    const char* prefix;
    bool deflate;
  } cases[] = {{"", false}, {"", true}, {"Book/", false}, {"Book/", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + (c.deflate ? " deflated" : " stored"));
    const std::string zip = dir.path() + "/book.zip";
    WriteZip(zip, TreeMembers(dir.path() + "/book", c.prefix, c.deflate));
    std::filesystem::current_path(dir.path());  // nothing of the book here
    std::unique_ptr<ZipBook> book = ReadFrom(zip);
    ASSERT_TRUE(book);
    TypeTour();
    Run(RunBook);
    ASSERT_EQ(backend.frames_at_keys().size(), unpacked.size());
    for (size_t i = 0; i < unpacked.size(); ++i) {
      EXPECT_TRUE(backend.frames_at_keys()[i] == unpacked[i]) << "frame " << i << "\n"
                                                              << FrameRow(backend.frames_at_keys()[i], 1);
    }
    ActiveBook = nullptr;
  }
}

TEST_F(BooksTest, ADamagedChapterIsTheCannotReadBoxNeverAShortChapter) {
  WriteBook(dir.path() + "/book", "Damaged");
  const std::string zip = dir.path() + "/book.zip";
  for (bool deflate : {false, true}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    // The short chapter first, so its bytes are easy to find and spoil.
    WriteZipSpoiling(zip, TreeMembers(dir.path() + "/book", "", deflate), "CH2.TXT", 20);
    std::unique_ptr<ZipBook> book = ReadFrom(zip);
    ASSERT_TRUE(book);
    backend.TypeExtended(80);
    backend.Type(13);
    backend.Type(' ');
    backend.Type(27);
    Run(RunBook);
    ActiveBook = nullptr;
    const auto& frames = backend.frames_at_keys();
    ASSERT_GE(frames.size(), 3u);
    // Whatever the damage looks like inside, the reader is told, and no page
    // of the chapter is shown.
    bool told = false;
    for (const auto& f : frames) {
      told = told || FrameRow(f, 11, 21, 59) == "\xba CANNOT READ FILE: CH2.TXT           \xba";
      EXPECT_EQ(FrameText(f).find("Chapter 2"), std::string::npos);
    }
    EXPECT_TRUE(told);
    EXPECT_EQ(FrameRow(frames.back(), 11, 34, 46), "The short one");
  }
}

TEST_F(BooksTest, ALongStoredChapterSpoiltBeyondItsFirstPageIsRefusedAtEnd) {
  // Long enough that End counts its lines on several threads.
  constexpr int Lines = 400000;
  const std::string long_text = ChapterText(1, Lines);
  WriteBook(dir.path() + "/book", "Damaged");
  std::ofstream(dir.path() + "/book/CH1.TXT", std::ios::binary | std::ios::trunc) << long_text;
  const std::string zip = dir.path() + "/book.zip";
  for (size_t spoil : {long_text.size() / 2, long_text.size() - 3}) {
    SCOPED_TRACE(spoil);
    WriteZipSpoiling(zip, TreeMembers(dir.path() + "/book", "", false), "CH1.TXT", spoil);
    std::unique_ptr<ZipBook> book = ReadFrom(zip);
    ASSERT_TRUE(book);
    backend.Type(13);
    backend.TypeExtended(79);
    backend.Type(' ');
    backend.Type(27);
    Run(RunBook);
    ActiveBook = nullptr;
    const auto& frames = backend.frames_at_keys();
    // The menu, the first page, End, the box, the menu again.
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(FrameRow(frames[1], 1).find("Chapter 1, line 1 "), 0u) << FrameText(frames[1]);
    EXPECT_EQ(FrameRow(frames[3], 11, 21, 59), "\xba CANNOT READ FILE: CH1.TXT           \xba") << FrameText(frames[3]);
    const std::string last_line = "Chapter 1, line " + std::to_string(Lines);
    for (const auto& f : frames) EXPECT_EQ(FrameText(f).find(last_line), std::string::npos);
    EXPECT_TRUE(frames[4] == frames[0]) << FrameText(frames[4]);
  }
}

TEST_F(BooksTest, AProgramOfAZippedBookRunsFromAPrivateCopyRemovedAfterwards) {
  const std::string marker = dir.path() + "/ran";
  TestBook b;
  b.sound = "no sound";
  b.entries = {"Run it"};
  b.files = {"RUN.EXE"};
  const std::string script = "#!/bin/sh\n{ pwd; stat -c %a .; cat data/NOTE.TXT; } > " + marker + "\n";
  WriteZip(dir.path() + "/book.zip",
           {{"top/BOOK.CFG", BookCfg(b)}, {"top/RUN.EXE", script, true, 0755}, {"top/data/NOTE.TXT", "a note", true}});
  std::unique_ptr<ZipBook> book = ReadFrom(dir.path() + "/book.zip");
  ASSERT_TRUE(book);
  backend.Type(13);
  backend.Type('y');  // yes to running programs from the archive
  backend.Type(27);
  Run(RunBook);
  std::ifstream in(marker);
  std::string where, mode, note;
  std::getline(in, where);
  std::getline(in, mode);
  std::getline(in, note);
  EXPECT_NE(where.find("/quire-book-"), std::string::npos) << where;
  EXPECT_EQ(mode, "700");
  EXPECT_EQ(note, "a note");
  EXPECT_FALSE(std::filesystem::exists(where));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));
}

// A clock that moves on by `step` milliseconds each time it is read, as
// over a slow copy, and every screen presented.
class SlowClockBackend : public HeadlessBackend {
 public:
  explicit SlowClockBackend(int step) : step_(step) {}
  uint64_t NowMs() override {
    Sleep(step_);
    return HeadlessBackend::NowMs();
  }
  void Present(const ScreenImage& image) override {
    HeadlessBackend::Present(image);
    presented.push_back(last_presented());
  }
  std::vector<Frame> presented;

 private:
  int step_;
};

// A book said to inflate to 2 GiB: its program entry shows the box a
// program that cannot run shows, and nothing is copied, not even a folder.
TEST_F(BooksTest, AProgramOfAnArchiveTooLargeToCopyIsTheCannotReadBox) {
  const std::string marker = dir.path() + "/ran";
  TestBook b;
  b.sound = "no sound";
  b.entries = {"Run it"};
  b.files = {"RUN.EXE"};
  const std::string zip = dir.path() + "/bomb.zip";
  WriteZip(zip, {{"BOOK.CFG", BookCfg(b)},
                 {"RUN.EXE", "#!/bin/sh\ntouch " + marker + "\n", true, 0755},
                 {"DATA.BIN", std::string(1 << 20, 0)}});
  DeclareSize(zip, "DATA.BIN", 2u << 30);
  std::unique_ptr<ZipBook> book = ReadFrom(zip);
  ASSERT_TRUE(book);
  const std::string tmp = dir.path() + "/tmp";
  std::filesystem::create_directories(tmp);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  const CreationWatch watch(tmp);
  ForgetAllowedBooks();
  backend.Type(13);
  backend.Type('y');  // yes to running programs from the archive
  backend.Type(' ');
  backend.Type(27);
  Run(RunBook);
  ::unsetenv("TMPDIR");
  const auto& frames = backend.frames_at_keys();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(FrameRow(frames[2], 11, 21, 59), "\xba CANNOT READ FILE: RUN.EXE           \xba") << FrameText(frames[2]);
  EXPECT_TRUE(frames[3] == frames[0]);
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_FALSE(watch.SawCreation());
}

// Copying a ZIP book's files for its program shows how far it has come
// once it has taken more than a second, and the box is gone when the
// program runs; a quick copy shows nothing.
TEST_F(BooksTest, ALongCopyForAProgramShowsHowFarItHasCome) {
  const std::string marker = dir.path() + "/ran";
  TestBook b;
  b.sound = "no sound";
  b.entries = {"Run it"};
  b.files = {"RUN.EXE"};
  std::vector<ZipMember> members = {{"BOOK.CFG", BookCfg(b)},
                                    {"RUN.EXE", "#!/bin/sh\ntouch " + marker + "\n", true, 0755}};
  std::mt19937 random(3);
  for (int i = 1; i <= 4; ++i) {
    std::string data(1 << 20, '\0');
    for (char& c : data) c = static_cast<char>(random());
    members.push_back({"DATA" + std::to_string(i) + ".BIN", data, false});
  }
  const std::string zip = dir.path() + "/book.zip";
  WriteZip(zip, members);
  std::unique_ptr<ZipBook> book = ReadFrom(zip);
  ASSERT_TRUE(book);
  const std::string title = "\xba Copying the book's files to run its program. \xba";
  for (int step : {0, 50}) {
    SCOPED_TRACE(step);
    std::filesystem::remove(marker);
    ForgetAllowedBooks();
    SlowClockBackend slow(step);
    slow.record_frames(true);
    ActiveBackend = &slow;
    slow.Type(13);
    slow.Type('y');  // yes to running programs from the archive
    slow.Type(27);
    Run(RunBook);
    ActiveBackend = &backend;
    EXPECT_TRUE(std::filesystem::exists(marker));
    std::vector<int> shares;
    size_t last_box = 0;
    for (size_t i = 0; i < slow.presented.size(); ++i) {
      const HeadlessBackend::Frame& f = slow.presented[i];
      if (FrameRow(f, 11, 16, 63) != title) continue;
      last_box = i;
      const std::string share = FrameRow(f, 12, 18, 20);
      shares.push_back(std::stoi(share));
      EXPECT_EQ(FrameRow(f, 10, 16, 63), "\xc9" + std::string(46, '\xcd') + "\xbb");
      EXPECT_EQ(FrameRow(f, 12, 16, 63), "\xba " + std::to_string(shares.back()) + "% copied. Please wait." +
                                             std::string(23 - std::to_string(shares.back()).size(), ' ') + "\xba");
      EXPECT_EQ(FrameRow(f, 13, 16, 63), "\xc8" + std::string(46, '\xcd') + "\xbc");
    }
    if (step == 0) {
      EXPECT_TRUE(shares.empty());
      continue;
    }
    ASSERT_GT(shares.size(), 2u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_LT(shares.front(), 100);
    EXPECT_EQ(shares.back(), 100);
    // The program's own screen comes next: the launch's cleared one.
    ASSERT_LT(last_box + 1, slow.presented.size());
    std::string cleared;
    for (int row = 1; row <= 25; ++row) cleared += std::string(80, ' ') + "\n";
    EXPECT_EQ(FrameText(slow.presented[last_box + 1]), cleared);
  }
}

TEST_F(BooksTest, AShelfListsItsBooksOpensOneAndComesBack) {
  WriteBook(dir.path() + "/shelf/alpha", "Alpha Book");
  WriteBook(dir.path() + "/shelf/beta", "   Beta Book  ");
  WriteBook(dir.path() + "/gamma", "Gamma Book");
  WriteZip(dir.path() + "/shelf/Gamma.zip", TreeMembers(dir.path() + "/gamma", "gamma/", true));
  std::filesystem::create_directories(dir.path() + "/shelf/empty");
  WriteWhole(dir.path() + "/shelf/notes.txt", "not a book");
  const std::vector<ShelfBook> books = FindShelfBooks(dir.path() + "/shelf");
  ASSERT_EQ(books.size(), 3u);
  EXPECT_EQ(books[1].title, "Beta Book");
  EXPECT_TRUE(books[2].archive);

  std::filesystem::current_path(dir.path() + "/shelf");
  backend.TypeExtended(80);
  backend.TypeExtended(80);
  backend.Type(13);  // Gamma
  backend.Type(13);  // its long chapter
  backend.Type(27);
  backend.Type(27);  // back to the shelf
  backend.Type(27);
  Run([&] { RunShelf("shelf", books); });
  const auto& frames = backend.frames_at_keys();
  ASSERT_GT(frames.size(), 4u);
  const auto& shelf = frames[0];
  EXPECT_EQ(FrameRow(shelf, 2, 35, 45), "\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb");
  EXPECT_EQ(FrameRow(shelf, 3, 35, 45), "\xba  shelf  \xba");
  EXPECT_EQ(FrameRow(shelf, 4, 35, 45), "\xba 3 books \xba");
  EXPECT_EQ(FrameRow(shelf, 10, 33, 44), "\xba Alpha Book");
  EXPECT_EQ(FrameRow(shelf, 11, 33, 44), "\xba Beta Book ");
  EXPECT_EQ(FrameRow(shelf, 12, 33, 44), "\xba Gamma Book");
  EXPECT_EQ(FrameRow(shelf, 13, 33, 44), "\xba QUIT      ");
  // Gamma's own menu, then its chapter read from the archive.
  size_t at = 0;
  while (at < frames.size() && FrameRow(frames[at], 3, 33, 46) != "\xba Gamma Book \xba") ++at;
  ASSERT_LT(at + 1, frames.size());
  EXPECT_EQ(FrameRow(frames[at + 1], 1, 1, 21), "Chapter 1, line 1    ");
  // Back on the shelf with the bar on the book just read.
  EXPECT_EQ(FrameRow(frames.back(), 3, 35, 45), "\xba  shelf  \xba");
  EXPECT_EQ(FrameAttr(frames.back(), 37, 12), Attr(0, 7));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path() + "/shelf"));
}

TEST_F(BooksTest, AShelfOfMoreBooksThanAMenuHoldsTurnsItsPages) {
  std::vector<ShelfBook> books;
  for (int i = 1; i <= 50; ++i) books.push_back({"/nowhere", false, "Book " + std::to_string(i)});
  backend.Type('+');         // not a menu key: the menu stays
  backend.TypeExtended(72);  // Up from the first entry: the bar on QUIT
  backend.TypeExtended(72);  // up to MORE BOOKS
  backend.Type(13);
  backend.Type(27);
  Run([&] { RunShelf("many", books); });
  const auto& frames = backend.frames_at_keys();
  ASSERT_GE(frames.size(), 2u);
  // 43 books, MORE BOOKS and QUIT in three columns; then the other seven.
  const std::string first = FrameText(frames.front());
  EXPECT_NE(first.find("Book 43"), std::string::npos);
  EXPECT_EQ(first.find("Book 44"), std::string::npos);
  EXPECT_NE(first.find("MORE BOOKS \xba"), std::string::npos);
  const std::string second = FrameText(frames.back());
  EXPECT_EQ(second.find("Book 43"), std::string::npos);
  EXPECT_EQ(FrameRow(frames.back(), 10, 33, 44), "\xba Book 44   ");
  EXPECT_EQ(FrameRow(frames.back(), 17, 33, 44), "\xba MORE BOOKS");
  EXPECT_NE(FrameRow(frames.back(), 4).find("50 books"), std::string::npos);
}

TEST_F(BooksTest, AShelfBookGoneSinceTheShelfWasReadIsToldAndTheShelfComesBack) {
  WriteBook(dir.path() + "/spoilt", "Spoilt");
  WriteZipSpoiling(dir.path() + "/spoilt.zip", TreeMembers(dir.path() + "/spoilt", "", true), "BOOK.CFG", 3);
  const std::vector<ShelfBook> books = {{dir.path() + "/gone", false, "Gone"},
                                        {dir.path() + "/spoilt.zip", true, "Spoilt"}};
  backend.Type(13);
  backend.Type(' ');
  backend.TypeExtended(80);
  backend.Type(13);
  backend.Type(' ');
  backend.Type(27);
  Run([&] { RunShelf("shelf", books); });
  const auto& frames = backend.frames_at_keys();
  ASSERT_EQ(frames.size(), 7u);  // Down is read as two codes
  EXPECT_EQ(FrameRow(frames[1], 11, 21, 59), "\xba CANNOT READ FILE: gone              \xba");
  EXPECT_EQ(FrameRow(frames[2], 3, 35, 45), "\xba  shelf  \xba");
  EXPECT_EQ(FrameRow(frames[5], 11, 21, 59), "\xba CANNOT READ FILE: spoilt.zip        \xba");
  EXPECT_EQ(FrameRow(frames[6], 3, 35, 45), "\xba  shelf  \xba");
}

TEST_F(BooksTest, ATextFileOpensStraightInTheViewerAndLeavingItEnds) {
  const std::string path = dir.path() + "/a story.txt";
  WriteWhole(path, ChapterText(7, 30));
  backend.Type(27);
  Run([&] { RunTextFile(path); });
  const auto& frames = backend.frames_at_keys();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(FrameRow(frames[0], 1, 1, 17), "Chapter 7, line 1");
  EXPECT_EQ(FrameRow(frames[0], 24, 1, 18), "Chapter 7, line 24");
  EXPECT_EQ(ScreenText()[0], std::string(80, ' '));  // ShutDown's cleared screen
}

TEST_F(BooksTest, APathIsOpenedAsWhatItHolds) {
  WriteBook(dir.path() + "/book", "A book");
  WriteBook(dir.path() + "/shelf/inner", "On a shelf");
  std::filesystem::create_directories(dir.path() + "/bare");
  WriteZip(dir.path() + "/book.zip", TreeMembers(dir.path() + "/book", "", true));
  WriteWhole(dir.path() + "/cut.zip", ReadWhole(dir.path() + "/book.zip").substr(0, 200));
  WriteWhole(dir.path() + "/story.txt", "Once upon a time\n");
  struct Case {
    std::string path;
    std::optional<Reading::Kind> kind;  // nothing: refused, with the reason
    const char* reason;
  } cases[] = {
      {dir.path() + "/book", Reading::Kind::Book, ""},
      {dir.path() + "/shelf", Reading::Kind::Shelf, ""},
      {dir.path() + "/bare", Reading::Kind::Book, ""},  // whose BOOK.CFG is missing, as ever
      {dir.path() + "/book.zip", Reading::Kind::Archive, ""},
      {dir.path() + "/story.txt", Reading::Kind::TextFile, ""},
      {dir.path() + "/cut.zip", std::nullopt, "cannot read the archive "},
      {dir.path() + "/missing", std::nullopt, "No such file or directory"},
      {"/dev/null", std::nullopt, "neither a directory nor a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::filesystem::current_path(dir.path());
    std::string error;
    const std::optional<Reading> reading = PrepareReading(c.path, &error);
    ASSERT_EQ(reading.has_value(), c.kind.has_value()) << error;
    if (!reading) {
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(reading->kind, *c.kind);
    if (reading->kind == Reading::Kind::Shelf) {
      ASSERT_EQ(reading->shelf.size(), 1u);
      EXPECT_EQ(reading->shelf_name, "shelf");
      EXPECT_EQ(reading->shelf[0].title, "On a shelf");
    }
  }
  // Started in a directory of books with no path named: the current
  // directory is the book, and its missing BOOK.CFG is reported as ever.
  std::filesystem::current_path(dir.path() + "/shelf");
  std::string error;
  const std::optional<Reading> here = PrepareReading("", &error);
  ASSERT_TRUE(here.has_value()) << error;
  EXPECT_EQ(here->kind, Reading::Kind::Book);
  std::filesystem::current_path(dir.path());
}

}  // namespace
}  // namespace quire::testing
