// The native program's screens for a script of keys, as the browser test
// compares them: the book is read through the headless console, each key
// typed only when the program waits for one, and the screen the reader saw
// before each key is written out.
//
//   quire_screen_dump BOOK KEY...   (BOOK: a book's directory or a text file;
//                                   keys: one character, or Enter, Esc,
//                                   Up, Down, Left, Right, PgUp, PgDn,
//                                   Home, End, F1 to F10)
//
// Output, one line a screen: "screen N", then 25 lines of 80 cells, each
// cell its glyph's code point and its attribute as "XXXX:AA" in hex,
// separated by blanks.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/run_config.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "shell/startup.h"
#include "shell/text_book.h"
#include "support/headless_backend.h"
#include "system/file_tree.h"
#include "text/cp437.h"

namespace {

struct ScriptKey {
  bool extended;
  uint8_t code;
};

bool ParseKey(const std::string& name, ScriptKey* key) {
  static const std::map<std::string, ScriptKey> named = {
      {"Enter", {false, 13}},
      {"Esc", {false, 27}},
      {"Up", {true, quire::ScanUp}},
      {"Down", {true, quire::ScanDown}},
      {"Left", {true, quire::ScanLeft}},
      {"Right", {true, quire::ScanRight}},
      {"PgUp", {true, quire::ScanPgUp}},
      {"PgDn", {true, quire::ScanPgDn}},
      {"Home", {true, quire::ScanHome}},
      {"End", {true, quire::ScanEnd}},
      {"F1", {true, quire::ScanF1}},
      {"F2", {true, quire::ScanF2}},
      {"F3", {true, quire::ScanF3}},
      {"F4", {true, quire::ScanF4}},
      {"F5", {true, quire::ScanF5}},
      {"F6", {true, quire::ScanF6}},
      {"F7", {true, quire::ScanF7}},
      {"F8", {true, quire::ScanF8}},
      {"F9", {true, quire::ScanF9}},
      {"F10", {true, quire::ScanF10}},
  };
  if (const auto found = named.find(name); found != named.end()) {
    *key = found->second;
    return true;
  }
  if (name.size() == 1) {
    *key = {false, static_cast<uint8_t>(name[0])};
    return true;
  }
  return false;
}

void PrintScreen(int index, const quire::HeadlessBackend::Frame& frame) {
  std::printf("screen %d\n", index);
  for (int row = 0; row < quire::ScreenRows; ++row) {
    for (int column = 0; column < quire::ScreenColumns; ++column) {
      const size_t i = static_cast<size_t>(row * quire::ScreenColumns + column) * 2;
      std::printf("%s%04X:%02X", column ? " " : "", static_cast<unsigned>(quire::Cp437ToUnicode(frame[i])),
                  frame[i + 1]);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quire_screen_dump BOOK_DIR KEY...\n");
    return 2;
  }
  // The printer as the program's configuration has it, from the variables.
  std::vector<std::string> warnings;
  std::string error;
  const auto config = quire::app::ResolveRunConfiguration({}, {}, quire::app::ProcessEnvironment,
                                                          quire::CurrentDirectory(), &warnings, &error);
  if (!config) {
    std::fprintf(stderr, "quire_screen_dump: %s\n", error.c_str());
    return 2;
  }
  quire::PrinterSetting = config->printer;
  // A text file is read as the web page reads one: by its path.
  struct stat st;
  const bool text_file = ::stat(argv[1], &st) == 0 && S_ISREG(st.st_mode);
  if (!text_file && ::chdir(argv[1]) != 0) {
    std::fprintf(stderr, "quire_screen_dump: cannot open %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  quire::HeadlessBackend backend;
  backend.set_mouse_present(true);
  backend.record_frames(true);
  // Where each scripted key's first code is among the codes taken.
  std::vector<size_t> first_code;
  size_t codes = 0;
  for (int i = 2; i < argc; ++i) {
    ScriptKey key;
    if (!ParseKey(argv[i], &key)) {
      std::fprintf(stderr, "quire_screen_dump: unknown key %s\n", argv[i]);
      return 2;
    }
    first_code.push_back(codes);
    if (key.extended) {
      backend.TypeExtended(key.code);
      codes += 2;
    } else {
      backend.Type(key.code);
      codes += 1;
    }
  }
  quire::ActiveBackend = &backend;
  quire::ActiveSpeaker = nullptr;
  int exit_code = -1;
  try {
    if (text_file) quire::RunText(argv[1]);
    quire::RunBook();
  } catch (const quire::ProgramEnd& end) {
    exit_code = end.exit_code;
  } catch (const quire::ScriptExhausted&) {
  }
  const auto& frames = backend.frames_at_keys();
  if (frames.size() != codes) {
    std::fprintf(stderr, "quire_screen_dump: %zu key codes were taken, %zu typed\n", frames.size(), codes);
    return 1;
  }
  for (size_t k = 0; k < first_code.size(); ++k) PrintScreen(static_cast<int>(k), frames[first_code[k]]);
  PrintScreen(static_cast<int>(first_code.size()), backend.last_presented());
  std::printf("exit %d\n", exit_code);
  return 0;
}
