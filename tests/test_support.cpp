/*
 * Reads the screen's cells back as text and attributes, and gives tests their fixture and their
 * scratch folders. A cell is two bytes, the character and then its attribute, and rows and columns
 * count from 1. The row helpers build on CharAt and AttrAt, while FrameRow reads a recorded frame
 * laid out the same way but 80 columns wide. Before main runs, a static object points the XDG
 * settings and state variables at a new folder.
 */
#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/shared_state.h"
#include "text/cp437.h"
#include "text/wrap.h"
#include "toolkit/screen_stack.h"

namespace quire::testing {

// On an 80-column screen, column 3 of row 2 is cell 82, so its character is byte 164 and its
// attribute byte 165. The bounds are not checked: the cell must be on the screen.
uint8_t CharAt(int column, int row) { return CellMemory[((row - 1) * ScreenWidth() + (column - 1)) * 2]; }
uint8_t AttrAt(int column, int row) { return CellMemory[((row - 1) * ScreenWidth() + (column - 1)) * 2 + 1]; }

std::string ShownRow(int row, int from, int to) {
  if (to < 0) to = ScreenWidth();
  std::string s;
  for (int c = from; c <= to; ++c) {
    const uint32_t text = CellText[(row - 1) * ScreenWidth() + (c - 1)];
    // The tail cell of a wide character adds nothing, since the cell before it has already given
    // the whole character.
    if (text == WideTail) continue;
    if (IsCluster(text)) {
      s += CellCluster(text);
    } else {
      AppendUtf8(s, text != 0 ? static_cast<char32_t>(text) : Cp437ToUnicode(CharAt(c, row)));
    }
  }
  return s;
}

std::string RowText(int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(CharAt(c, row)));
  return s;
}

std::vector<std::string> WrappedRows(const std::string& text, int width) {
  std::vector<std::string> rows;
  const WrapRules rules{width, TextLayout{}};
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    // The test for the end comes after NextRow, so an empty line still gives one row. "a\n\nb"
    // makes three rows, and "a\n" just one.
    for (size_t at = 0;;) {
      const Row row = NextRow(line, at, rules);
      rows.emplace_back(line.substr(row.begin, row.shown_end - row.begin));
      if (row.end >= line.size()) break;
      at = row.end;
    }
    start = end + 1;
  }
  return rows;
}

std::string Trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

std::vector<std::string> ScreenText() {
  std::vector<std::string> rows;
  for (int r = 1; r <= 25; ++r) rows.push_back(RowText(r));
  return rows;
}

std::string RowAttrs(int row, int from, int to) {
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (int c = from; c <= to; ++c) {
    const uint8_t a = AttrAt(c, row);
    // Attributes 07 07 1f come out as "0707 1f".
    if (c > from && a != AttrAt(c - 1, row)) s.push_back(' ');
    s.push_back(hex[a >> 4]);
    s.push_back(hex[a & 15]);
  }
  return s;
}

TempDir::TempDir() {
  char templ[] = "/tmp/quire-test-XXXXXX";
  path_ = ::mkdtemp(templ);
  // Saved before the change of folder, so that the destructor can go back.
  old_cwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::filesystem::current_path(old_cwd_);
  // With an error code, remove_all reports a failure here instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path p = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ConsoleTest::SetUp() {
  // The devices go in before the reset and, in TearDown, come out after it, because the reset
  // draws through them.
  ActiveBackend = &backend;
  ActiveSpeaker = &speaker;
  ResetSharedState();
}

void ConsoleTest::TearDown() {
  while (ScreenDepth > 0) PopScreen();
  ResetSharedState();
  ActiveBackend = nullptr;
  ActiveSpeaker = nullptr;
}

}  // namespace quire::testing

namespace quire::testing {
std::string FrameRow(const HeadlessBackend::Frame& frame, int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(frame[((row - 1) * 80 + (c - 1)) * 2]));
  return s;
}
}  // namespace quire::testing

namespace quire::testing {
namespace {

// Every test program reads and writes settings and state only in a fresh
// directory of its own, never the developer's: the programs it starts
// inherit these.
// The directory goes when the program ends: every test case runs as a
// program of its own, and a shared temporary folder would fill with them.
// A forked child that ends through exit leaves it to its parent.
struct IsolatedSettings {
  IsolatedSettings() {
    char templ[] = "/tmp/quire-xdg-XXXXXX";
    if (::mkdtemp(templ) == nullptr) return;
    base = templ;
    ::mkdir((base + "/config").c_str(), 0700);
    ::mkdir((base + "/state").c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (base + "/state").c_str(), 1);
  }
  ~IsolatedSettings() {
    std::error_code ignored;
    // A forked child inherits owner but has a process id of its own, so the two differ there. An
    // empty base means mkdtemp failed and there is nothing to remove.
    if (!base.empty() && ::getpid() == owner) std::filesystem::remove_all(base, ignored);
  }
  IsolatedSettings(const IsolatedSettings&) = delete;
  IsolatedSettings& operator=(const IsolatedSettings&) = delete;

  std::string base;
  pid_t owner = ::getpid();
};
const IsolatedSettings isolated_settings;

}  // namespace
}  // namespace quire::testing
