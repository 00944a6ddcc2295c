// The page around the program: the calls into the browser that the web
// backend, speaker and printer make, and the shelf's archives that the page
// reads for the program. The page provides them as Module.quireHost before
// the program starts (see web/page.js).
#pragma once

#include <cstddef>
#include <string>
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
// Suspends the program for a pause of ms milliseconds. The page ends it on
// time, or in the first animation frame after that if it comes first (after
// a key the browser runs no timer until it has drawn a frame), and then
// shows in that frame what the program writes as it wakes.
void HostSleep(int ms);
// The program's screens fit the page's grid (a text file's), rather than
// being the book's 80 x 25: the page fits the grid to the room, and the
// reader's text size sets the grid rather than zooming the screen.
void HostFitsGrid();
// The reverse: the screens to come are the book's 80 x 25 again.
void HostKeepsBookGrid();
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

// Archives of a shelf, read by the page (the program has no ZIP reader
// here): each is a file of the program's file system. Whether the one at
// `archive` is a ZIP archive whose directory can be read.
bool HostArchiveReads(const std::string& archive);
enum class MemberRead { Found, Missing, Unreadable };
// The member that a book's name stands for, found as a book's names are
// found in an archive (from the folder that holds its BOOK.CFG, as spelled
// or else in any case); its bytes into *bytes, unless that is null.
// Unreadable: damaged, encrypted, or packed in a way the page cannot read.
MemberRead HostReadMember(const std::string& archive, std::string_view name, std::string* bytes);

}  // namespace quire::web
