/*
 * Runs a program on a pseudo-terminal and feeds what it writes to libvterm, so that tests can read
 * cells, cursor and terminal modes. VtermSession joins the two: its waiting methods pump output
 * into the emulator and the emulator's replies back to the program, and the reading methods show
 * the state as of the last pump. VtermScreen is the emulator alone, fed by hand. The library is
 * opened at run time, so Available must have returned true before either is constructed. Without
 * the library's header a set of stubs takes the place of it all.
 */
#include "e2e/vterm_harness.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>

#include "support/pty.h"
#include "text/cp437.h"

#if __has_include(<vterm.h>)
#include <vterm.h>
// Depends on the header at build time only; whether the library itself can be opened is found out
// by LoadApi when the tests run.
#define QUIRE_HAVE_VTERM 1
#endif

namespace quire::testing {

#ifdef QUIRE_HAVE_VTERM

namespace {

// The library's functions, looked up once; the test program is not linked
// against it, so a machine without it still builds and runs every other test.
struct Api {
  // The fields bear the names of the library's functions, so that QUIRE_FIND can make both the
  // field and the symbol to look up from one word.
  VTerm* (*vterm_new)(int, int);
  void (*vterm_free)(VTerm*);
  void (*vterm_set_size)(VTerm*, int, int);
  void (*vterm_set_utf8)(VTerm*, int);
  size_t (*vterm_input_write)(VTerm*, const char*, size_t);
  size_t (*vterm_output_read)(VTerm*, char*, size_t);
  VTermScreen* (*vterm_obtain_screen)(VTerm*);
  VTermState* (*vterm_obtain_state)(VTerm*);
  void (*vterm_screen_set_callbacks)(VTermScreen*, const VTermScreenCallbacks*, void*);
  void (*vterm_screen_enable_altscreen)(VTermScreen*, int);
  void (*vterm_screen_reset)(VTermScreen*, int);
  int (*vterm_screen_get_cell)(const VTermScreen*, VTermPos, VTermScreenCell*);
  void (*vterm_screen_convert_color_to_rgb)(const VTermScreen*, VTermColor*);
  void (*vterm_state_get_cursorpos)(const VTermState*, VTermPos*);
};

// The static initializer runs once, and its outcome holds for the whole process: after a failure
// each later call returns null and gives the same reason. The library is not closed after a
// successful load, as the pointers in the table lead into it.
const Api* LoadApi(std::string* why) {
  static Api api;
  static std::string error;
  static const bool loaded = [] {
    void* lib = dlopen("libvterm.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      error = std::string("libvterm cannot be loaded: ") + dlerror();
      return false;
    }
    bool ok = true;
    auto find = [&](auto& field, const char* name) {
      // decltype of a reference parameter is a reference type, which has to be stripped to get the
      // function pointer type for the cast.
      field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(dlsym(lib, name));
      // The search goes on after a missing function, so the error names the last one not found.
      if (!field) ok = false, error = std::string("libvterm lacks ") + name;
    };
#define QUIRE_FIND(name) find(api.name, #name)
    QUIRE_FIND(vterm_new);
    QUIRE_FIND(vterm_free);
    QUIRE_FIND(vterm_set_size);
    QUIRE_FIND(vterm_set_utf8);
    QUIRE_FIND(vterm_input_write);
    QUIRE_FIND(vterm_output_read);
    QUIRE_FIND(vterm_obtain_screen);
    QUIRE_FIND(vterm_obtain_state);
    QUIRE_FIND(vterm_screen_set_callbacks);
    QUIRE_FIND(vterm_screen_enable_altscreen);
    QUIRE_FIND(vterm_screen_reset);
    QUIRE_FIND(vterm_screen_get_cell);
    QUIRE_FIND(vterm_screen_convert_color_to_rgb);
    QUIRE_FIND(vterm_state_get_cursorpos);
#undef QUIRE_FIND
    return ok;
  }();
  if (!loaded && why) *why = error;
  return loaded ? &api : nullptr;
}

// One cell of the emulated screen.
VtermCell ReadCell(const Api& api, const VTermScreen* screen, int column, int row) {
  VTermScreenCell c{};
  VtermCell cell;
  // libvterm's positions put the row first, the reverse of this interface. A position off the
  // screen yields a cell with its default values.
  if (!api.vterm_screen_get_cell(screen, VTermPos{row, column}, &c)) return cell;
  cell.ch = c.chars[0];
  // libvterm marks the cell to the right of a wide character with all bits set instead of a
  // character. The loop below must not take that mark for text.
  cell.tail = c.chars[0] == static_cast<uint32_t>(-1);
  // A cell can hold a base character followed by combining marks; a zero ends the list unless the
  // cell is full.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0 && !cell.tail; ++i) cell.chars += c.chars[i];
  cell.width = c.width;
  cell.bold = c.attrs.bold;
  cell.blink = c.attrs.blink;
  cell.reverse = c.attrs.reverse;
  cell.underline = c.attrs.underline != 0;
  cell.fg_default = VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
  cell.bg_default = VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
  // Default flags and palette numbers have to be read before the conversion below, which
  // overwrites the colour in place with its RGB value.
  if (VTERM_COLOR_IS_INDEXED(&c.fg)) cell.fg_index = c.fg.indexed.idx;
  if (VTERM_COLOR_IS_INDEXED(&c.bg)) cell.bg_index = c.bg.indexed.idx;
  api.vterm_screen_convert_color_to_rgb(screen, &c.fg);
  api.vterm_screen_convert_color_to_rgb(screen, &c.bg);
  cell.fg_rgb[0] = c.fg.rgb.red, cell.fg_rgb[1] = c.fg.rgb.green, cell.fg_rgb[2] = c.fg.rgb.blue;
  cell.bg_rgb[0] = c.bg.rgb.red, cell.bg_rgb[1] = c.bg.rgb.green, cell.bg_rgb[2] = c.bg.rgb.blue;
  return cell;
}

}  // namespace

// The screen and the state belong to the VTerm and go with it, so only vt is freed.
struct VtermScreen::Impl {
  const Api* api = nullptr;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
};

VtermScreen::VtermScreen(int columns, int rows) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.api = LoadApi(nullptr);
  if (!s.api) std::abort();  // callers test VtermSession::Available first
  s.vt = s.api->vterm_new(rows, columns);
  s.api->vterm_set_utf8(s.vt, 1);
  s.screen = s.api->vterm_obtain_screen(s.vt);
  s.state = s.api->vterm_obtain_state(s.vt);
  // libvterm wants a screen reset before its first use; the 1 asks for a hard reset.
  s.api->vterm_screen_reset(s.screen, 1);
}

VtermScreen::~VtermScreen() { impl_->api->vterm_free(impl_->vt); }

// Replies the emulator may make to these bytes are not collected, as there is no program to
// receive them.
void VtermScreen::Feed(std::string_view bytes) { impl_->api->vterm_input_write(impl_->vt, bytes.data(), bytes.size()); }

VtermCell VtermScreen::Cell(int column, int row) const { return ReadCell(*impl_->api, impl_->screen, column, row); }

int VtermScreen::cursor_column() const {
  VTermPos pos{};
  impl_->api->vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.col;
}

int VtermScreen::cursor_row() const {
  VTermPos pos{};
  impl_->api->vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.row;
}

// The library holds this object's address as the callback's user data, so it must stay in one
// place for as long as vt lives. The unique_ptr sees to that.
struct VtermSession::Impl {
  const Api* api = nullptr;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  // Empty until the constructor has set up the emulator, and emptied first in the destructor.
  std::optional<Pty> pty;
  bool cursor_visible = true;
  bool alternate = false;
  int mouse = 0;
  int columns = 0, rows = 0;
  // Every byte the program has written since the start, as it came, escape sequences included.
  std::string output;

  // Called by libvterm from within vterm_input_write or a reset when a terminal mode changes.
  // These modes are kept here as they arrive, for the accessors below; returning 1 tells the
  // library that the change was accepted.
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) self->alternate = value->boolean;
    if (prop == VTERM_PROP_MOUSE) self->mouse = value->number;
    return 1;
  }

  // Feeds whatever the program has written to the emulator, waiting up to
  // wait_ms for the first of it; passes the emulator's replies back.
  void Pump(int wait_ms) {
    std::string bytes;
    pty->Read(bytes, wait_ms);
    if (bytes.empty()) return;
    output += bytes;
    api->vterm_input_write(vt, bytes.data(), bytes.size());
    char reply[4096];
    const size_t n = api->vterm_output_read(vt, reply, sizeof reply);
    // The callback only answers false: one that pumped, as TypeNow's does, would enter Pump again
    // from inside itself.
    if (n > 0) pty->Write(std::string_view(reply, n), [] { return false; });
  }

  bool Reap() { return pty->Reap(false); }
};

bool VtermSession::Available(std::string* why) { return LoadApi(why) != nullptr; }

VtermSession::VtermSession(int columns, int rows, const std::vector<std::string>& argv,
                           const std::vector<std::string>& env)
    : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.api = LoadApi(nullptr);
  if (!s.api) std::abort();  // callers test Available first
  s.columns = columns;
  s.rows = rows;
  s.vt = s.api->vterm_new(rows, columns);
  s.api->vterm_set_utf8(s.vt, 1);
  s.screen = s.api->vterm_obtain_screen(s.vt);
  s.state = s.api->vterm_obtain_state(s.vt);
  // Static because libvterm keeps the pointer instead of copying the table. The fourth slot is the
  // one for terminal properties; events with a null slot are not reported.
  static const VTermScreenCallbacks callbacks = {nullptr, nullptr, nullptr, &Impl::SetTermProp,
                                                 nullptr, nullptr, nullptr, nullptr};
  s.api->vterm_screen_set_callbacks(s.screen, &callbacks, &s);
  // Without this libvterm refuses the switch to the alternate screen, and `alternate` would stay
  // false whatever the program sent.
  s.api->vterm_screen_enable_altscreen(s.screen, 1);
  s.api->vterm_screen_reset(s.screen, 1);

  PtyProgram program;
  program.argv = argv;
  program.env = env;
  // The emulator takes rows first, the pseudo-terminal columns first. Both have the same size
  // before the program starts, so its first look at the terminal finds the right one.
  s.pty.emplace(columns, rows);
  std::string error;
  if (!s.pty->Start(program, &error)) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv.empty() ? "" : argv[0].c_str(), error.c_str());
    std::abort();
  }
}

VtermSession::~VtermSession() {
  Impl& s = *impl_;
  s.pty.reset();
  if (s.vt) s.api->vterm_free(s.vt);
}

void VtermSession::Type(std::string_view bytes) {
  // A program that has just drawn a screen may still discard keys typed
  // ahead before it reads; a reader types when the program waits for a key.
  // Seen waiting twice, 5 ms apart, with its output read meanwhile: not a
  // short wait for the terminal to take more output.
  int seen = 0;
  // A probe that finds the program busy sets the count back to 0, so two in a row are needed: 1,
  // 0, 1, 2 ends at the fourth. The result of the wait is ignored, and the bytes are sent even
  // after a timeout or when the program has ended.
  WaitUntil([&] {
    seen = impl_->pty->ProgramWaitsForInput() ? seen + 1 : 0;
    if (seen < 2) impl_->Pump(5);
    return seen >= 2 || impl_->Reap();
  });
  TypeNow(bytes);
}

void VtermSession::TypeNow(std::string_view bytes) {
  // More than the terminal's input buffer holds goes in as the program
  // reads it, as from a terminal pasting a long text.
  impl_->pty->Write(bytes, [&] {
    // A program stuck writing to a full terminal would not get round to reading its input, so its
    // output is drained while the rest of the bytes wait.
    impl_->Pump(5);
    return !impl_->Reap();
  });
}

void VtermSession::Resize(int columns, int rows) {
  // Output already written for the old size is drawn at that size. The emulator then changes
  // before the pseudo-terminal does, so that a redraw for the new size finds it ready.
  impl_->Pump(0);
  impl_->api->vterm_set_size(impl_->vt, rows, columns);
  // RowText and ScreenText take their bounds from these two, so they must change along with the
  // emulator.
  impl_->columns = columns;
  impl_->rows = rows;
  impl_->pty->Resize(columns, rows);
}

// The condition is tested before the clock, so it gets at least one look even with a timeout of 0.
// It can run many times, each time after fresh output has been taken in, and may keep a count of
// its own as the one in Type does.
bool VtermSession::WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    impl_->Pump(0);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    impl_->Pump(10);
  }
}

bool VtermSession::WaitForText(std::string_view utf8, int timeout_ms) {
  // ScreenText puts a line break after each row, so text that wraps from one row to the next is
  // not found.
  return WaitUntil([&] { return ScreenText().find(utf8) != std::string::npos; }, timeout_ms);
}

// Returns the wait status, not the exit code: on Linux a program ending with 255 gives 65280, to
// be taken apart with WIFEXITED and WEXITSTATUS. Only an exit with 0 can be compared directly.
// After a timeout the program is killed and the result is -1.
int VtermSession::WaitExit(int timeout_ms) {
  Impl& s = *impl_;
  const bool ended = WaitUntil([&] { return s.Reap(); }, timeout_ms);
  s.Pump(20);  // what it wrote last, the terminal's reset among it
  if (!ended) {
    s.pty->Kill();
    return -1;
  }
  return s.pty->status();
}

VtermCell VtermSession::Cell(int column, int row) const { return ReadCell(*impl_->api, impl_->screen, column, row); }

// Cells never written become spaces, which keeps the columns in line. A wide character counts once
// for its two cells, and combining marks are left out, as only the cell's first character is used.
// Offsets into the result are bytes of UTF-8, not columns. A row off the screen gives an empty
// string.
std::string VtermSession::RowText(int row) const {
  std::string text;
  if (row < 0 || row >= impl_->rows) return text;
  for (int column = 0; column < impl_->columns; ++column) {
    const VtermCell cell = Cell(column, row);
    if (cell.tail) continue;  // the right half of the wide character before
    AppendUtf8(text, cell.ch == 0 ? U' ' : cell.ch);
  }
  return text;
}

std::string VtermSession::ScreenText() const {
  std::string text;
  for (int row = 0; row < impl_->rows; ++row) text += RowText(row) + "\n";
  return text;
}

// Counted from 0, so the tenth column is 9.
int VtermSession::cursor_column() const {
  VTermPos pos{};
  impl_->api->vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.col;
}

int VtermSession::cursor_row() const {
  VTermPos pos{};
  impl_->api->vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.row;
}

// This and the next two answer from what SetTermProp last stored. They do not pump, so a change
// shows only after a wait or another call that does.
bool VtermSession::cursor_visible() const { return impl_->cursor_visible; }
bool VtermSession::alternate_screen() const { return impl_->alternate; }
// The cast needs VtermMouse to number its values as libvterm numbers its mouse modes.
VtermMouse VtermSession::mouse() const { return static_cast<VtermMouse>(impl_->mouse); }
// A reference to the growing buffer: later pumps add to it, so a test that compares two moments
// needs a copy.
const std::string& VtermSession::output() const { return impl_->output; }
pid_t VtermSession::pid() const { return impl_->pty->pid(); }

#else  // no libvterm headers: every test that needs the emulator skips

// Holds a string only because output() returns a reference and needs something that outlives the
// call.
struct VtermSession::Impl {
  std::string output;
};

bool VtermSession::Available(std::string* why) {
  if (why) *why = "libvterm-dev is not installed";
  return false;
}
VtermSession::VtermSession(int, int, const std::vector<std::string>&, const std::vector<std::string>&)
    : impl_(std::make_unique<Impl>()) {}
VtermSession::~VtermSession() = default;
void VtermSession::Type(std::string_view) {}
void VtermSession::TypeNow(std::string_view) {}
void VtermSession::Resize(int, int) {}
// Fails at once, without calling the condition or waiting out the timeout.
bool VtermSession::WaitUntil(const std::function<bool()>&, int) { return false; }
bool VtermSession::WaitForText(std::string_view, int) { return false; }
// The same value as a timeout gives with the emulator present.
int VtermSession::WaitExit(int) { return -1; }
std::string VtermSession::RowText(int) const { return {}; }
std::string VtermSession::ScreenText() const { return {}; }
VtermCell VtermSession::Cell(int, int) const { return {}; }
// Empty, but it has to be defined for make_unique and for the destructor of the unique_ptr.
struct VtermScreen::Impl {};
VtermScreen::VtermScreen(int, int) : impl_(std::make_unique<Impl>()) {}
VtermScreen::~VtermScreen() = default;
void VtermScreen::Feed(std::string_view) {}
VtermCell VtermScreen::Cell(int, int) const { return {}; }
// Real positions start at 0, so -1 cannot be mistaken for one.
int VtermScreen::cursor_column() const { return -1; }
int VtermScreen::cursor_row() const { return -1; }
int VtermSession::cursor_column() const { return -1; }
int VtermSession::cursor_row() const { return -1; }
bool VtermSession::cursor_visible() const { return false; }
bool VtermSession::alternate_screen() const { return false; }
VtermMouse VtermSession::mouse() const { return VtermMouse::None; }
const std::string& VtermSession::output() const { return impl_->output; }
pid_t VtermSession::pid() const { return -1; }

#endif

}  // namespace quire::testing
