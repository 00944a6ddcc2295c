// Whether a menu entry's program may run: never in secure mode, and from a
// book read out of an archive (one downloaded, not unpacked by the reader)
// only once the reader has said yes, asked once for each book.
#pragma once

#include <string_view>

namespace quire {

// Shows what the reader must see before the program `name` runs: in
// secure mode the failure box saying programs are off; for a book in an
// archive not yet allowed, the question whether to run its programs. True
// when the program may run now; false with the menu to come back.
bool MayRunProgram(std::string_view name);

// Forgets which books the reader allowed to run programs.
void ForgetAllowedBooks();

}  // namespace quire
