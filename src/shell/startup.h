// The program's own start-up, main loop and shutdown (the programs a book
// runs from its menu are program_launch.h's).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quire {

// Where LPT1 goes, as the run's configuration has it (see
// PrinterDevice::Open); unset for the default printer.
extern std::optional<std::string> PrinterSetting;

// White on black, whole screen cleared, then the program ends with exit
// code 0 (by throwing ProgramEnd, which the entry point catches).
[[noreturn]] void ShutDown();

// Start-up in its order, the chapter menu again and again until Esc, the
// closing sweep and ShutDown. Never returns normally.
[[noreturn]] void RunBook();

// The console, printer and toolkit brought up, with the entry's first values.
void StartUp();
// The book in ActiveBook (or the current directory): BOOK.CFG read, the
// opening sweep, the chapter menu until Esc, the closing sweep.
void ReadBook();

// A single text file as a book of one chapter: start-up, straight into the
// viewer, and the program ends when the viewer is left.
[[noreturn]] void RunTextFile(const std::string& path);

// RunBook (or `run`, another way through the program that ends in
// ShutDown) for an entry point: false when something the program does not
// expect was thrown, with what it said in *internal_error; otherwise the
// program's exit code in *exit_code.
bool RunBookToEnd(int* exit_code, std::string* internal_error, const std::function<void()>& run = RunBook);

}  // namespace quire
