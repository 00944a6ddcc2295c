#include "shell/program_permission.h"

#include <set>
#include <string>

#include "book/book.h"
#include "console/screen.h"
#include "state/reading_state.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/preferences.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"

namespace quire {

namespace {

// The books in archives whose programs the reader said yes to, by key.
std::set<std::string>& AllowedBooks() {
  static std::set<std::string> books;
  return books;
}

// Asks, in the failure box's look (the cleared screen, the lines centred
// on it), whether programs of the archive may run; true on Y.
bool ReaderSaysRun(std::string_view name) {
  ClearFullScreen();
  MessageLines[1].Assign("RUN PROGRAMS FROM THIS ZIP ARCHIVE?");
  MessageLines[2].Assign(std::string(name) + " is a program inside the book's archive.");
  MessageLines[3].Assign("Run programs only from books you trust.");
  MessageLines[4].Assign("Press [Y] to run it, any other key to return to menu.");
  MessageAndWait(1, -1);
  return UpperAscii(CurrentKey) == 'Y';
}

}  // namespace

bool MayRunProgram(std::string_view name) {
  if (Preferences.secure) {
    ClearRegion();
    OpenSound();
    ClearFullScreen();
    MessageLines[1].Assign("PROGRAMS ARE OFF IN SECURE MODE: " + std::string(name));
    MessageLines[2].Assign("This reader was started with --secure or QUIRE_SECURE.");
    MessageLines[3].Assign("Press any key to return to menu.");
    MessageAndWait(1, -1);
    CloseSound();
    FlushInput();
    return false;
  }
  // A book in a directory runs its programs as it always did.
  if (!ActiveBook || AllowedBooks().count(BookKey) != 0) return true;
  ClearRegion();
  OpenSound();
  if (ReaderSaysRun(name)) {
    // An archive that cannot be named is asked about each time.
    if (!BookKey.empty()) AllowedBooks().insert(BookKey);
    return true;
  }
  CloseSound();
  FlushInput();
  return false;
}

void ForgetAllowedBooks() { AllowedBooks().clear(); }

}  // namespace quire
