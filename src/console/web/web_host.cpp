/*
 * Passes the program's calls to the page's JavaScript host object and its answers back. Each Host
 * function wraps a Js one, turning C++ strings into pointers and lengths or zero-terminated text,
 * and numbers into bools, sizes or MemberRead. Waiting, sleeping and finding an archive member
 * suspend the program until the page's promise settles; the other calls return directly.
 */
#include "console/web/web_host.h"

#include <emscripten.h>

namespace quire::web {

namespace {

// slice copies the bytes, so the page may keep them after the program reuses that memory.
EM_JS(void, JsWrite, (const char* data, int length), { Module.quireHost.write(HEAPU8.slice(data, data + length)); });

// subarray is a view, not a copy: what the page writes lands directly in the caller's buffer.
EM_JS(int, JsRead, (char* buffer, int capacity),
      { return Module.quireHost.read(HEAPU8.subarray(buffer, buffer + capacity)); });

EM_ASYNC_JS(void, JsWaitInput, (int timeout_ms), { await Module.quireHost.waitInput(timeout_ms); });

EM_ASYNC_JS(void, JsSleep, (int ms), { await Module.quireHost.sleep(ms); });

EM_JS(void, JsFitsGrid, (), { Module.quireHost.fitsGrid(); });

EM_JS(void, JsKeepsBookGrid, (), { Module.quireHost.keepsBookGrid(); });

// Columns and rows in one value: both are far below 65,536.
EM_JS(int, JsGridSize, (), {
  const grid = Module.quireGridSize();
  return grid[0] * 65536 + grid[1];
});

EM_JS(int, JsTakeResize, (), { return Module.quireHost.takeResize() ? 1 : 0; });

EM_JS(void, JsResize, (int columns, int rows), { Module.quireHost.resize(columns, rows); });

EM_JS(void, JsPrintJob, (const char* path), { Module.quireHost.printJob(UTF8ToString(path)); });

EM_JS(void, JsEnded, (int exit_code), { Module.quireHost.ended(exit_code); });

EM_JS(int, JsArchiveReads, (const char* archive),
      { return Module.quireHost.archiveReads(UTF8ToString(archive)) ? 1 : 0; });

// The member's size, kept by the page for JsTakeMember when `keep`; -1
// when there is none, -2 when it cannot be read.
EM_ASYNC_JS(double, JsFindMember, (const char* archive, const char* name, int keep),
            { return Module.quireHost.findMember(UTF8ToString(archive), UTF8ToString(name), Boolean(keep)); });

// Also a view into the program's memory, so the target must already have room for size bytes.
EM_JS(void, JsTakeMember, (char* into, double size),
      { Module.quireHost.takeMember(HEAPU8.subarray(into, into + size)); });

}  // namespace

void HostWrite(std::string_view bytes) {
  if (!bytes.empty()) JsWrite(bytes.data(), static_cast<int>(bytes.size()));
}

size_t HostRead(char* buffer, size_t capacity) {
  const int n = JsRead(buffer, static_cast<int>(capacity));
  // Zero or a negative count both read as no input, which ends a caller's read loop.
  return n > 0 ? static_cast<size_t>(n) : 0;
}

void HostWaitInput(int timeout_ms) { JsWaitInput(timeout_ms); }

void HostSleep(int ms) { JsSleep(ms); }

void HostFitsGrid() { JsFitsGrid(); }

void HostKeepsBookGrid() { JsKeepsBookGrid(); }

void HostGridSize(int* columns, int* rows) {
  // An 80 x 25 grid arrives as 5,242,905: divided by 65,536 that gives 80, with 25 left over.
  const int grid = JsGridSize();
  *columns = grid / 65536;
  *rows = grid % 65536;
}

// The name says take, and the answer is passed on once: a caller that ignores it should not count
// on asking again.
bool HostTakeResize() { return JsTakeResize() != 0; }

void HostResize(int columns, int rows) { JsResize(columns, rows); }

void HostPrintJob(const char* path) { JsPrintJob(path); }

void HostEnded(int exit_code) { JsEnded(exit_code); }

bool HostArchiveReads(const std::string& archive) { return JsArchiveReads(archive.c_str()) != 0; }

// Reads in two steps, since the size must be known before the string can be sized. With null bytes
// it only asks whether the member is there, and the page is told not to keep it. When the result
// is Missing or Unreadable, *bytes is left as it was.
MemberRead HostReadMember(const std::string& archive, std::string_view name, std::string* bytes) {
  // A string_view need not end in a zero, which UTF8ToString relies on, hence the copy.
  const std::string named(name);
  const double size = JsFindMember(archive.c_str(), named.c_str(), bytes != nullptr ? 1 : 0);
  // -1 is tested first, as the next test takes every other negative size.
  if (size == -1) return MemberRead::Missing;
  if (size < 0) return MemberRead::Unreadable;
  if (bytes) {
    // An empty member has size 0 and still counts as found, leaving *bytes empty.
    bytes->resize(static_cast<size_t>(size));
    JsTakeMember(bytes->data(), size);
  }
  return MemberRead::Found;
}

}  // namespace quire::web
