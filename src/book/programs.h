// A book's programs: which menu entries name one, where each is found, and
// whether it can be started on this system.
#pragma once

#include <string>
#include <string_view>

namespace quire {

// What a menu entry's name makes of it: a program when the last four
// characters of a name longer than four, upper-cased, are .EXE or .COM, a
// batch file for .BAT, otherwise a text chapter.
enum class EntryKind { Chapter, Program, Batch };
EntryKind KindOfEntry(std::string_view name);

// The first file that the name stands for: in the book's directory (the
// current one when empty), then in each directory of PATH, matched without
// regard to case; directories never match. Empty when there is none.
std::string FindProgram(std::string_view name, const char* path_variable, const std::string& book_dir = "");

// Whether the program found for the entry `name` can be started here: a
// batch file always can, another program when it is one of this system's
// (an ELF binary or a #! script with its run bit) or DOSBox is installed.
bool RunsHere(const std::string& found, std::string_view name);
// The same for a program already known to be one of this system's or not.
bool CanStart(bool native, std::string_view name);
// Whether the file at `path` is one of this system's programs: an ELF
// binary or a #! script, with its run bit.
bool IsNative(const std::string& path);
// Whether a program file starting with these bytes is one of this system's
// when it has its run bit: an ELF binary or a #! script.
bool IsNativeStart(std::string_view head);

}  // namespace quire
