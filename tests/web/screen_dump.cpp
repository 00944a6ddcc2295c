// The native program's screens for a script of keys, as the browser test
// compares them: the book is read through the headless console, each key
// typed only when the program waits for one, and the screen the reader saw
// before each key is written out.
//
//   quire_screen_dump [--size CxR] BOOK KEY...
//     BOOK: a book's directory, a shelf, an EPUB book or a text file; keys: one
//     character, or Enter, Esc, Up, Down, Left, Right, PgUp, PgDn, Home,
//     End, F1 to F10, or Resize:CxR (the terminal takes that size when the
//     program next waits, as the page's grid changes on a rotation).
//     --size: the terminal is C x R cells and shows every character, as
//     the page's grid is for a text file; otherwise it is the book's
//     80 x 25, showing code page 437's glyphs.
//
// Output: "screen N COLUMNS ROWS" a screen, then a line a row, its cells
// separated by blanks, each "XXXX:AA" in hex: the code points it shows
// (its glyph's, or its own characters joined by "+") and its attribute;
// the right half of a wide character is "-:AA".
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_config.h"
#include "book/config_file.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "shell/epub_book.h"
#include "shell/shelf_menu.h"
#include "shell/startup.h"
#include "shell/text_book.h"
#include "state/reading_state.h"
#include "support/headless_backend.h"
#include "system/file_tree.h"
#include "text/cp437.h"

namespace {

struct ScriptKey {
  bool extended;
  uint8_t code;
};

// The screen as presented, whatever its size, with its characters.
struct Screen {
  int columns = 0, rows = 0;
  std::vector<uint8_t> cells;
  std::vector<uint32_t> text;  // empty where every cell shows its glyph
};

// The headless console, keeping every frame's full size and text plane
// and the screen the reader saw at each key code taken.
class DumpBackend : public quire::HeadlessBackend {
 public:
  void Present(const quire::ScreenImage& image) override {
    HeadlessBackend::Present(image);
    const auto cells = static_cast<size_t>(image.columns) * static_cast<size_t>(image.rows);
    last_.columns = image.columns;
    last_.rows = image.rows;
    last_.cells.assign(image.cells, image.cells + cells * 2);
    if (image.text != nullptr) {
      last_.text.assign(image.text, image.text + cells);
    } else {
      last_.text.clear();
    }
  }
  quire::KeyCode TakeKey() override {
    const quire::KeyCode code = HeadlessBackend::TakeKey();
    taken_.push_back({code, last_});
    return code;
  }

  struct Taken {
    quire::KeyCode code;
    Screen frame;
  };
  const std::vector<Taken>& taken() const { return taken_; }
  const Screen& last() const { return last_; }

 private:
  Screen last_;
  std::vector<Taken> taken_;
};

bool ParseSize(const std::string& text, int* columns, int* rows) {
  return std::sscanf(text.c_str(), "%dx%d", columns, rows) == 2 && *columns > 0 && *rows > 0;
}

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

// The code points of UTF-8 text, in hex joined by "+".
std::string CodePoints(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + static_cast<size_t>(k) < utf8.size(); ++k) {
      point = (point << 6) | (static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%s%04X", out.empty() ? "" : "+", static_cast<unsigned>(point));
    out += hex;
    i += static_cast<size_t>(length);
  }
  return out;
}

// What a cell shows: its glyph's code point, or its own characters.
std::string CellShown(const Screen& frame, size_t cell) {
  const uint32_t text = frame.text.empty() ? 0 : frame.text[cell];
  if (text == quire::WideTail) return "-";
  if (quire::IsCluster(text)) return CodePoints(quire::CellCluster(text));
  char hex[16];
  const uint32_t point = text != 0 ? text : quire::Cp437ToUnicode(frame.cells[cell * 2]);
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(point));
  return hex;
}

void PrintScreen(int index, const Screen& frame) {
  std::printf("screen %d %d %d\n", index, frame.columns, frame.rows);
  for (int row = 0; row < frame.rows; ++row) {
    std::string line;
    for (int column = 0; column < frame.columns; ++column) {
      const auto cell = static_cast<size_t>(row) * static_cast<size_t>(frame.columns) + static_cast<size_t>(column);
      char attribute[8];
      std::snprintf(attribute, sizeof attribute, ":%02X", frame.cells[cell * 2 + 1]);
      line += (column ? " " : "") + CellShown(frame, cell) + attribute;
    }
    std::printf("%s\n", line.c_str());
  }
}

// The screen before each scripted key: the frames at the codes taken,
// less the resizes announced as keys, each key's first code.
std::vector<Screen> ScreensAtKeys(const std::vector<DumpBackend::Taken>& taken, const std::vector<int>& key_codes) {
  std::vector<Screen> screens;
  size_t at = 0;
  for (const int codes : key_codes) {
    while (at + 1 < taken.size() && taken[at].code == 0 && taken[at + 1].code == quire::ScanResize) at += 2;
    if (at >= taken.size()) break;
    screens.push_back(taken[at].frame);
    at += static_cast<size_t>(codes);
  }
  return screens;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  int columns = 0, rows = 0;
  if (argc > 2 && std::strcmp(argv[1], "--size") == 0) {
    if (!ParseSize(argv[2], &columns, &rows)) {
      std::fprintf(stderr, "quire_screen_dump: --size wants COLUMNSxROWS, not %s\n", argv[2]);
      return 2;
    }
    first = 3;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: quire_screen_dump [--size CxR] BOOK KEY...\n");
    return 2;
  }
  const char* book = argv[first];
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
  const bool text_file = ::stat(book, &st) == 0 && S_ISREG(st.st_mode);
  const std::string key = quire::BookKeyOf(book);
  if (!text_file && ::chdir(book) != 0) {
    std::fprintf(stderr, "quire_screen_dump: cannot open %s: %s\n", book, std::strerror(errno));
    return 2;
  }
  DumpBackend backend;
  backend.set_mouse_present(true);
  if (columns > 0) {
    backend.set_terminal_size(columns, rows);
    backend.set_shows_unicode(true);
  }
  // How many codes each scripted key is.
  std::vector<int> key_codes;
  for (int i = first + 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name.rfind("Resize:", 0) == 0 && ParseSize(name.substr(7), &columns, &rows)) {
      backend.Resize(columns, rows);
      continue;
    }
    ScriptKey key;
    if (!ParseKey(name, &key)) {
      std::fprintf(stderr, "quire_screen_dump: unknown key %s\n", argv[i]);
      return 2;
    }
    key_codes.push_back(key.extended ? 2 : 1);
    if (key.extended) {
      backend.TypeExtended(key.code);
    } else {
      backend.Type(key.code);
    }
  }
  quire::ActiveBackend = &backend;
  quire::ActiveSpeaker = nullptr;
  int exit_code = -1;
  try {
    // An EPUB book is read from its archive, as `quire BOOK.epub` reads it.
    const std::string_view name(book);
    if (text_file && name.size() > 5 && name.substr(name.size() - 5) == ".epub") {
      const std::unique_ptr<quire::epub::EpubBook> epub =
          quire::OpenEpubArchive(quire::ZipBook::Open(book, &error), &error);
      if (!epub) {
        std::fprintf(stderr, "quire_screen_dump: cannot read the book %s: %s\n", book, error.c_str());
        return 2;
      }
      quire::RunEpub(*epub, book);
    }
    if (text_file) quire::RunText(book);
    // A folder without a BOOK.CFG of its own is a shelf, as `quire FOLDER` reads it.
    if (quire::ResolveBookPath(quire::BookConfigName).empty()) {
      const std::vector<quire::ShelfBook> shelf = quire::ListShelf(key, quire::OpenZipShelfArchive);
      if (!shelf.empty()) quire::RunShelf(key.substr(key.rfind('/') + 1), shelf);
    }
    quire::RunBook();
  } catch (const quire::ProgramEnd& end) {
    exit_code = end.exit_code;
  } catch (const quire::ScriptExhausted&) {
  }
  const std::vector<Screen> screens = ScreensAtKeys(backend.taken(), key_codes);
  if (screens.size() != key_codes.size()) {
    std::fprintf(stderr, "quire_screen_dump: %zu of the %zu keys typed were taken\n", screens.size(), key_codes.size());
    return 1;
  }
  for (size_t k = 0; k < screens.size(); ++k) PrintScreen(static_cast<int>(k), screens[k]);
  PrintScreen(static_cast<int>(screens.size()), backend.last());
  std::printf("exit %d\n", exit_code);
  return 0;
}
