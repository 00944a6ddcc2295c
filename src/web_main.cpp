// The program entry in a web page: the page has put the book into the
// in-memory file system and passes its directory; the rest is the same
// shell as everywhere.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/backend.h"
#include "console/web/web_backend.h"
#include "console/web/web_host.h"
#include "console/web/web_speaker.h"
#include "shell/startup.h"
#include "toolkit/preferences.h"

int main(int argc, char** argv) {
  if (argc != 2 || ::chdir(argv[1]) != 0) {
    std::fprintf(stderr, "quire: cannot open the book directory %s: %s\n", argc == 2 ? argv[1] : "(none)",
                 std::strerror(errno));
    quire::web::HostEnded(2);
    return 2;
  }
  // The page reads the screen where the program's hidden cursor rests: the
  // bar's entry of a menu for a tap, what a screen reader is told.
  quire::Preferences.cursor_follow = true;
  quire::WebBackend backend;
  quire::WebSpeaker speaker;
  quire::ActiveBackend = &backend;
  quire::ActiveSpeaker = &speaker;

  int exit_code = 0;
  std::string internal_error;
  if (!quire::RunBookToEnd(&exit_code, &internal_error)) {
    std::fprintf(stderr, "quire: internal error: %s\n", internal_error.c_str());
    exit_code = 70;
  }
  speaker.ToneStop();
  quire::ActiveBackend = nullptr;
  quire::ActiveSpeaker = nullptr;
  quire::web::HostEnded(exit_code);
  return exit_code;
}
