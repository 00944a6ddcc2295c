// The program entry in a web page: the page has put the book into the
// in-memory file system and passes its directory; the rest is the same
// shell as everywhere.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "console/backend.h"
#include "console/web/web_backend.h"
#include "console/web/web_host.h"
#include "console/web/web_speaker.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  if (argc != 2 || ::chdir(argv[1]) != 0) {
    std::fprintf(stderr, "quire: cannot open the book directory %s: %s\n", argc == 2 ? argv[1] : "(none)",
                 std::strerror(errno));
    quire::web::HostEnded(2);
    return 2;
  }
  quire::WebBackend backend;
  quire::WebSpeaker speaker;
  quire::ActiveBackend = &backend;
  quire::ActiveSpeaker = &speaker;

  int exit_code = 0;
  try {
    quire::RunBook();
  } catch (const quire::ProgramEnd& end) {
    exit_code = end.exit_code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quire: internal error: %s\n", e.what());
    exit_code = 70;
  }
  speaker.ToneStop();
  quire::ActiveBackend = nullptr;
  quire::ActiveSpeaker = nullptr;
  quire::web::HostEnded(exit_code);
  return exit_code;
}
