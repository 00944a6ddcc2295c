// The page around the program: the calls into the browser that the web
// backend, speaker and printer make. The page provides them as
// Module.quireHost before the program starts (see web/page.js).
#pragma once

#include <cstddef>
#include <string_view>

namespace quire::web {

// Bytes for the browser terminal to show.
void HostWrite(std::string_view bytes);
// Copies what the reader has typed (or the mouse reported) since the last
// call into buffer; returns how many bytes.
size_t HostRead(char* buffer, size_t capacity);
// Suspends the program until input arrives or timeout_ms pass (-1: no
// timeout), letting the browser run meanwhile.
void HostWaitInput(int timeout_ms);
// The program's screens fit the page's grid (a text file's), rather than
// being the book's 80 x 25: the page fits the grid to the room, and the
// reader's text size sets the grid rather than zooming the screen.
void HostFitsGrid();
// The grid the page would give a screen fitted to its room now.
void HostGridSize(int* columns, int* rows);
// Whether that grid has changed (a rotation, the on-screen keyboard, a
// window resize, the reader's text size) since the last call.
bool HostTakeResize();
// The program's screen is now this size: the page sizes its terminal to
// it, after what was written before and before what comes after.
void HostResize(int columns, int rows);
// A finished print job, offered to the reader as a file.
void HostPrintJob(const char* path);
// The program has ended with this exit code.
void HostEnded(int exit_code);

}  // namespace quire::web
