// The author's check run as the reader runs it: the built program with
// --check, in a shell of its own.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace quire::testing {

// `quire --check ARGS` with what it prints in *out, standard error too;
// its exit status.
inline int RunCheck(const std::string& args, std::string* out) {
  const std::string command = std::string(QUIRE_BINARY) + " --check " + args + " </dev/null 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  out->clear();
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out->append(buffer, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A path as one word for the shell.
inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace quire::testing
