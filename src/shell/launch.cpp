/*
 * Runs a program chosen from the menu as a child process and brings the screen back afterwards.
 * LaunchProgram resolves the name with FindProgram, has LaunchCommand turn the file into an
 * argument vector, and spawns that between the backend's Suspend and Resume. A file that is not
 * found gives an empty path and then an empty vector, so it ends in the same failure box as a
 * failed spawn.
 */
#include "shell/launch.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "console/backend.h"
#include "console/path_search.h"
#include "console/screen.h"
#include "console/text_file.h"
#include "shell/dispatch.h"
#include "toolkit/input.h"
#include "toolkit/sound.h"

extern char** environ;

namespace quire {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Extension(std::string_view name) {
  // A name shorter than four characters is taken whole; without the test the unsigned subtraction
  // would wrap and substr would throw.
  std::string ext(name.substr(name.size() >= 4 ? name.size() - 4 : 0));
  for (char& c : ext) c = UpperAscii(c);
  return ext;
}

// An ELF binary or a #! script with its run bit runs here as it is.
bool IsNative(const std::string& path) {
  if (::access(path.c_str(), X_OK) != 0) return false;
  std::ifstream in(path, std::ios::binary);
  // Zeroed so that a file shorter than four bytes leaves no stray values to compare.
  char head[4] = {};
  in.read(head, 4);
  return (head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') ||
         (head[0] == '#' && head[1] == '!');
}

// Spawns the argument vector and waits for it; false when it could not be
// started. The child's own exit code is not looked at.
bool RunAndWait(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // posix_spawn does not search PATH, so args[0] must be a path; that is why LaunchCommand goes
  // through /usr/bin/env to reach dosbox.
  if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace

std::string FindProgram(std::string_view name, const char* path_variable) {
  std::string found = ResolveBookPath(name);
  if (IsRegularFile(found)) return found;
  std::string_view rest = path_variable ? path_variable : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    found = ResolveBookPath(name, dir.empty() ? "." : dir);
    if (IsRegularFile(found)) return found;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

std::vector<std::string> LaunchCommand(const std::string& found, std::string_view name) {
  if (found.empty()) return {};
  const std::string ext = Extension(name);
  // A bare "GAME.EXE" becomes "./GAME.EXE", which reads as a path and not as an option or a
  // command name.
  const std::string absolute = found[0] == '/' ? found : "./" + found;
  const bool dosbox = OnPath("dosbox");
  if (ext == ".BAT") {
    if (dosbox) return {"/usr/bin/env", "dosbox", absolute, "-exit"};
    return {"/bin/sh", absolute};
  }
  if (IsNative(found)) return {absolute};
  if (dosbox) return {"/usr/bin/env", "dosbox", absolute, "-exit"};
  return {};
}

void LaunchProgram(std::string_view name) {
  ClearRegion();
  OpenSound();
  const std::vector<std::string> command = LaunchCommand(FindProgram(name, std::getenv("PATH")), name);
  bool started = false;
  if (!command.empty()) {
    PresentScreen();
    ActiveBackend->Suspend();
    started = RunAndWait(command);
    ActiveBackend->Resume();
  }
  if (!started) {
    // The box names ChapterFiles[ChapterIndex] and not `name`, so ChapterIndex must already stand
    // on this entry.
    ShowCannotRead();
  } else {
    CloseSound();
  }
  FlushInput();
}

}  // namespace quire
