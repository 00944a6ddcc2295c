// The program's own start-up, main loop and shutdown (the programs a book
// runs from its menu are program_launch.h's).
#pragma once

#include <string>

namespace quire {

// Where LPT1 goes when QUIRE_PRINTER is not set: the printer setting, or
// null for the default printer.
extern const char* PrinterSetting;

// White on black, whole screen cleared, then the program ends with exit
// code 0 (by throwing ProgramEnd, which the entry point catches).
[[noreturn]] void ShutDown();

// Start-up in its order, the chapter menu again and again until Esc, the
// closing sweep and ShutDown. Never returns normally.
[[noreturn]] void RunBook();

// RunBook for an entry point: false when something the program does not
// expect was thrown, with what it said in *internal_error; otherwise the
// program's exit code in *exit_code.
bool RunBookToEnd(int* exit_code, std::string* internal_error);

}  // namespace quire
