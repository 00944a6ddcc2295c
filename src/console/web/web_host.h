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
// A finished print job, offered to the reader as a file.
void HostPrintJob(const char* path);
// The program has ended with this exit code.
void HostEnded(int exit_code);

}  // namespace quire::web
