// The program entry: command line and settings, terminal, speaker, then the
// book.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/settings.h"
#include "check/book_check.h"
#include "console/backend.h"
#include "console/terminal_backend.h"
#include "shell/build_info.h"
#include "shell/install_paths.h"
#include "shell/open_path.h"
#include "shell/startup.h"
#include "state/reading_state.h"
#include "system/file_tree.h"
#include "system/on_demand_speaker.h"
#include "system/owned_files.h"
#include "system/printer.h"
#include "system/sound_card_speaker.h"
#include "system/wav_speaker.h"
#include "toolkit/preferences.h"

namespace {

// A setting whose environment variable, when set, wins over the settings
// file and the command line.
std::string Resolved(const quire::app::Settings& settings, const char* name, const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : settings.Get(name);
}

// QUIRE_SECURE turns secure mode on for good: set to anything but empty or
// 0, no option or setting turns it off again.
bool SecureByVariable() {
  const char* value = std::getenv("QUIRE_SECURE");
  return value && *value && std::string_view(value) != "0";
}

// A file the reader names is found from the directory quire was started
// in, not from the book's directory, which the program changes into.
std::string FromStartDirectory(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  const std::string here = quire::CurrentDirectory();
  return here.empty() ? path : here + "/" + path;
}

// A printer value naming a file or device, found as above; "|COMMAND" is
// left as it is.
std::string PrinterFromStartDirectory(const std::string& value) {
  return value.empty() || value[0] == '|' ? value : FromStartDirectory(value);
}

// The speaker the sound setting asks for; null means silent. A sound file's
// speaker is also left in *wav, to be finished and checked at the end.
std::unique_ptr<quire::Speaker> MakeSpeaker(const std::string& value, quire::Backend* backend,
                                            quire::WavSpeaker** wav) {
  if (value == "off") return nullptr;
  if (value.rfind("wav:", 0) == 0) {
    auto file = std::make_unique<quire::WavSpeaker>(value.substr(4), [backend] { return backend->NowMs(); });
    *wav = file.get();
    return file;
  }
  // The sound card when one opens, else silence; opened when a cue first sounds.
  return std::make_unique<quire::OnDemandSpeaker>([] { return quire::SoundCardSpeaker::Open(); });
}

// quire --check: the findings on standard output, one a line; exit status
// 0 when there are none, 1 when there are, 2 when the book cannot be
// looked at.
int CheckForAuthor(const quire::app::CommandLine& line) {
  std::string book = line.path.empty() ? "." : line.path;
  if (line.sample) book = quire::InstalledSampleBook();
  std::vector<std::string> findings;
  std::string error;
  if (book.empty() || !quire::CheckBook(book, &findings, &error)) {
    std::fprintf(stderr, "quire: %s\n", book.empty() ? "the sample book is not installed" : error.c_str());
    return 2;
  }
  for (const std::string& finding : findings) std::printf("%s\n", finding.c_str());
  return findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  namespace app = quire::app;
  std::string error;
  const std::optional<app::CommandLine> line = app::ParseCommandLine(argc, argv, &error);
  if (!line) {
    std::fprintf(stderr, "quire: %s\n%s", error.c_str(), app::UsageLine);
    return 2;
  }
  const std::string settings_path = app::SettingsFilePath();
  if (line->action == app::Action::Help) {
    std::fputs(app::HelpText().c_str(), stdout);
    return 0;
  }
  if (line->action == app::Action::Version) {
    const std::string state_directory = app::StateDirectoryPath();
    const std::string state_file = state_directory.empty() ? "" : quire::StateStore(state_directory).file_path();
    std::printf("quire %s\nsettings: %s\nstate: %s\n", quire::VersionText,
                settings_path.empty() ? "none (HOME is not set)" : settings_path.c_str(),
                state_file.empty() ? "none (HOME is not set)" : state_file.c_str());
    return 0;
  }
  if (line->action == app::Action::Check) return CheckForAuthor(*line);

  app::Settings settings;
  if (!settings_path.empty()) settings.ReadFile(settings_path, stderr);
  settings.Apply(line->settings);

  std::string sound = Resolved(settings, "sound", "QUIRE_SOUND");
  if (!app::AcceptsValue(*app::FindSetting("sound"), sound)) {
    std::fprintf(stderr, "quire: QUIRE_SOUND must be auto, off or wav:PATH, not %s\n", sound.c_str());
    return 2;
  }
  // Secure mode runs no program of a book and writes no file but the
  // reading state: no printer (StartUp turns it off) and no sound file.
  quire::Preferences.secure = settings.On("secure") || SecureByVariable();
  if (quire::Preferences.secure && sound.rfind("wav:", 0) == 0) {
    std::fprintf(stderr, "quire: secure mode writes no sound file; the cues go to the sound card\n");
    sound = "auto";
  }
  if (sound.rfind("wav:", 0) == 0) sound = "wav:" + FromStartDirectory(sound.substr(4));
  const std::string printer = PrinterFromStartDirectory(settings.Get("printer"));
  if (!printer.empty()) quire::PrinterSetting = printer.c_str();
  // The variable is read again when the printer opens, after the change
  // into the book's directory.
  if (const char* variable = std::getenv("QUIRE_PRINTER")) {
    ::setenv("QUIRE_PRINTER", PrinterFromStartDirectory(variable).c_str(), 1);
  }
  quire::PrinterChannel.RunCommandsIn(quire::CurrentDirectory());
  quire::TerminalOptions terminal_options = quire::TerminalOptions::FromEnvironment();
  if (!std::getenv("QUIRE_MOUSE")) terminal_options.mouse = settings.On("mouse");

  std::string book = line->path;
  if (line->sample) {
    book = quire::InstalledSampleBook();
    if (book.empty()) {
      std::fprintf(stderr, "quire: the sample book is not installed beside this program nor in %s\n",
                   quire::ConfiguredSampleBookDir().c_str());
      return 2;
    }
  }
  // A directory (a book or a shelf of books), a ZIP archive or a text file.
  std::optional<quire::Reading> reading = quire::PrepareReading(book, &error);
  if (!reading) {
    std::fprintf(stderr, "quire: %s\n", error.c_str());
    return 2;
  }

  // The reading state, when a setting keeps one: damage in it is said now,
  // while standard error is still the reader's to see.
  quire::Preferences.resume = settings.On("resume");
  quire::Preferences.bookmarks = settings.On("bookmarks");
  quire::Preferences.book_search = settings.On("book-search");
  quire::Preferences.cursor_follow = settings.Get("cursor") == "follow";
  terminal_options.alternate_screen = settings.On("alternate-screen");
  terminal_options.mono = terminal_options.mono || settings.Get("colour") == "mono";
  quire::Preferences.mono = terminal_options.mono;
  if (!settings.Get("encoding").empty())
    quire::Preferences.encoding = quire::EncodingChoiceNamed(settings.Get("encoding"));
  // The book's name, for its place, its bookmarks and the programs the
  // reader lets it run.
  quire::BookKey = reading->key;
  std::unique_ptr<quire::StateStore> state;
  const std::string state_directory = app::StateDirectoryPath();
  if ((quire::Preferences.resume || quire::Preferences.bookmarks) && !state_directory.empty()) {
    state = std::make_unique<quire::StateStore>(state_directory);
    std::string warning;
    state->Load(&warning);
    if (!warning.empty()) std::fprintf(stderr, "quire: %s\n", warning.c_str());
    quire::ReadingState = state.get();
  }
  // What readers that were killed outright left in the temporary folder.
  quire::RemoveAbandonedCopies();

  std::unique_ptr<quire::TerminalBackend> terminal = quire::TerminalBackend::Open(terminal_options, &error);
  if (!terminal) {
    std::fprintf(stderr, "quire: %s\n", error.c_str());
    return 1;
  }
  quire::Preferences.mono = terminal->mono();
  quire::WavSpeaker* wav = nullptr;
  std::unique_ptr<quire::Speaker> speaker = MakeSpeaker(sound, terminal.get(), &wav);
  // A sound file that cannot be written is reported on the terminal as the
  // shell has it, once the reader's screen is gone.
  auto sound_file_failed = [&] { std::fprintf(stderr, "quire: %s: %s\n", sound.c_str() + 4, wav->failure().c_str()); };
  if (wav && !wav->ok()) {
    terminal->Restore();
    sound_file_failed();
    return 1;
  }
  quire::ActiveBackend = terminal.get();
  quire::ActiveSpeaker = speaker.get();

  int exit_code = 0;
  std::string internal_error;
  if (!quire::RunBookToEnd(&exit_code, &internal_error, [&] { quire::RunReading(*reading); })) {
    terminal->Restore();
    std::fprintf(stderr, "quire: internal error: %s\n", internal_error.c_str());
    return 70;
  }
  if (quire::ActiveSpeaker) quire::ActiveSpeaker->ToneStop();
  terminal->Restore();
  if (exit_code == 255) std::fputs("^C\n", stdout);
  if (!quire::StateProblem.empty()) std::fprintf(stderr, "quire: %s\n", quire::StateProblem.c_str());
  quire::ReadingState = nullptr;
  // Sound stopped at the first failed write; the reader went on, and hears
  // of it now.
  if (wav && !wav->Finish()) {
    std::fflush(stdout);
    sound_file_failed();
    if (exit_code == 0) exit_code = 1;
  }
  quire::ActiveBackend = nullptr;
  quire::ActiveSpeaker = nullptr;
  return exit_code;
}
