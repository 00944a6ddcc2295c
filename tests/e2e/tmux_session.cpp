/*
 * Drives a program inside a private tmux server, with one shell command for each operation. The
 * constructor starts a detached session whose shell script runs the program and then writes its
 * exit code to a status file. Keys go in through send-keys, the screen comes back through
 * capture-pane, and WaitFor and WaitForExit poll the screen and that file. All calls of a session
 * share its socket name, which keeps it apart from other sessions and from a user's own tmux.
 */
#include "tmux_session.h"

#include <gtest/gtest.h>

#include "text/cp437.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace quire::testing {

namespace {

// Makes one shell word of any text: a quote inside closes the string, adds an escaped quote and
// opens it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Gives what the command printed. The exit status is dropped, so a command that cannot run looks
// the same as one that prints nothing.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  ::pclose(p);
  return out;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

TmuxSession::TmuxSession(const std::string& dir, const std::vector<std::string>& env, int columns, int rows,
                         const std::string& args, const std::string& program) {
  static int counter = 0;
  // The process id separates test programs running at once, the counter separates sessions within
  // one of them.
  socket_ = "quire-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  status_file_ = "/tmp/" + socket_ + ".status";
  // Process ids come round again, and a file left under this name would make WaitForExit return an
  // old code at once.
  std::remove(status_file_.c_str());
  std::string assignments;
  for (const std::string& e : env) assignments += Quote(e) + " ";
  // The shell prints a marker first, so the test can see that the screen
  // before quire comes back when it ends; the exit code goes to a file.
  const std::string script = "cd " + Quote(dir) + " && printf 'BEFORE-QUIRE\\n' && env -u COLORTERM " + assignments +
                             Quote(program.empty() ? std::string(QUIRE_BINARY) : program) + " " + args +
                             "; echo $? > " + Quote(status_file_) + "; sleep 30";
  // The script holds quoted words of its own, so it is quoted once for sh -c and once more for the
  // shell that runs tmux. The empty configuration file keeps a user's tmux settings out. The sleep
  // at the script's end keeps the pane readable after the program ends.
  Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
       Quote("sh -c " + Quote(script)));
}

TmuxSession::~TmuxSession() {
  Tmux("kill-server");
  std::remove(status_file_.c_str());
}

std::string TmuxSession::Tmux(const std::string& args) {
  return RunCommand("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

// The keys are not quoted, so the shell splits them and "Down Down" is two key presses.
void TmuxSession::SendKeys(const std::string& keys) { Tmux("send-keys -t 0 " + keys); }

void TmuxSession::Resize(int columns, int rows) {
  Tmux("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

// With -l tmux looks up no key names: "Enter" is typed as five letters.
void TmuxSession::SendLiteral(const std::string& text) { Tmux("send-keys -t 0 -l " + Quote(text)); }

std::vector<std::string> TmuxSession::Screen() {
  std::vector<std::string> lines;
  std::istringstream in(Tmux("capture-pane -p -t 0"));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string TmuxSession::ScreenWithEscapes() { return Tmux("capture-pane -p -e -t 0"); }

int TmuxSession::BackgroundAt(const std::string& text) {
  const std::string screen = ScreenWithEscapes();
  const size_t at = screen.find(text);
  if (at == std::string::npos) return -1;
  const size_t line = screen.rfind('\n', at);
  const std::string prefix = screen.substr(line == std::string::npos ? 0 : line, at - line);
  int background = -1;
  for (size_t e = prefix.find("\x1b["); e != std::string::npos; e = prefix.find("\x1b[", e + 1)) {
    // The added semicolon ends the last number too, so "1;44" is read as 1 and then 44, and the 44
    // is kept.
    const std::string params = prefix.substr(e + 2, prefix.find('m', e) - e - 2) + ";";
    for (size_t p = 0, q; (q = params.find(';', p)) != std::string::npos; p = q + 1) {
      const int code = std::atoi(params.substr(p, q - p).c_str());
      if (code >= 40 && code <= 47) background = code;
    }
  }
  return background;
}

bool TmuxSession::WaitFor(const std::string& text, int timeout_ms) {
  // Only the sleeps are counted, so 5000 ms means 250 looks and the time tmux itself takes comes
  // on top.
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    if (Tmux("capture-pane -p -t 0").find(text) != std::string::npos) return true;
    Sleep(20);
  }
  return false;
}

int TmuxSession::WaitForExit(int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    std::ifstream in(status_file_);
    int code;
    // The shell creates the file before echo fills it; reading a number from an empty file fails
    // and the loop looks again.
    if (in >> code) return code;
    Sleep(20);
  }
  return -1;
}

std::string TmuxSession::PaneFlag(const std::string& name) {
  std::string v = Tmux("display-message -p -t 0 '#{" + name + "}'");
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

pid_t TmuxSession::ProgramPid() {
  const std::string shell = PaneFlag("pane_pid");
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  pid_t pid = 0;
  return children >> pid ? pid : 0;
}

// Text already on the screen satisfies the wait at once, so `then` must be something only the key
// brings.
void KeyBrings(TmuxSession& tmux, const std::string& key, const std::string& then) {
  tmux.SendKeys(key);
  EXPECT_TRUE(tmux.WaitFor(then)) << key << " did not bring " << then << "\n"
                                  << ::testing::PrintToString(tmux.Screen());
}

std::string Glyphs(const std::string& cp437) {
  static const GlyphTable glyphs = Utf8Glyphs();
  std::string out;
  for (unsigned char c : cp437) out += glyphs[c].text();
  return out;
}

}  // namespace quire::testing
