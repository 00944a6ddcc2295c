/*
 * Forwards the program's output, input, waits and events to the page's Module.quireHost object,
 * each through a small JavaScript body that turns pointers into what the page's method takes.
 */
#include "console/web/web_host.h"

#include <emscripten.h>

namespace quire::web {

namespace {

// slice copies the bytes, so the page may keep them after the caller's buffer changes.
EM_JS(void, JsWrite, (const char* data, int length), { Module.quireHost.write(HEAPU8.slice(data, data + length)); });

// subarray is a view, not a copy: what the page stores there lands directly in buffer.
EM_JS(int, JsRead, (char* buffer, int capacity),
      { return Module.quireHost.read(HEAPU8.subarray(buffer, buffer + capacity)); });

EM_ASYNC_JS(void, JsWaitInput, (int timeout_ms), { await Module.quireHost.waitInput(timeout_ms); });

EM_JS(void, JsPrintJob, (const char* path), { Module.quireHost.printJob(UTF8ToString(path)); });

EM_JS(void, JsEnded, (int exit_code), { Module.quireHost.ended(exit_code); });

}  // namespace

void HostWrite(std::string_view bytes) {
  if (!bytes.empty()) JsWrite(bytes.data(), static_cast<int>(bytes.size()));
}

size_t HostRead(char* buffer, size_t capacity) {
  const int n = JsRead(buffer, static_cast<int>(capacity));
  return n > 0 ? static_cast<size_t>(n) : 0;
}

void HostWaitInput(int timeout_ms) { JsWaitInput(timeout_ms); }

void HostPrintJob(const char* path) { JsPrintJob(path); }

void HostEnded(int exit_code) { JsEnded(exit_code); }

}  // namespace quire::web
