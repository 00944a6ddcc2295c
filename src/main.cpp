// The program entry, in its steps: the command line, the configuration,
// the book, the terminal and speaker, the run, the terminal given back,
// and what the reader must still hear of.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run_config.h"
#include "app/settings.h"
#include "check/book_check.h"
#include "check/epub_check.h"
#include "check/text_listing.h"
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

namespace app = quire::app;

// A line for the reader on standard error.
void Say(const std::string& message) { std::fprintf(stderr, "quire: %s\n", message.c_str()); }

// The same, for a step that ends the program with `status`.
int Fail(const std::string& message, int status) {
  Say(message);
  return status;
}

// quire --version: the version and the files in use.
int ShowVersion() {
  const std::string settings_path = app::SettingsFilePath();
  const std::string state_directory = app::StateDirectoryPath();
  const std::string state_file = state_directory.empty() ? "" : quire::StateStore(state_directory).file_path();
  std::printf("quire %s\nsettings: %s\nstate: %s\n", quire::VersionText,
              settings_path.empty() ? "none (HOME is not set)" : settings_path.c_str(),
              state_file.empty() ? "none (HOME is not set)" : state_file.c_str());
  return 0;
}

// quire --check on a text file: its title lines and chapters, one a line;
// a listing is no finding, so the status is 0 unless the file cannot be read.
int ListTextFile(const std::string& path) {
  std::vector<std::string> lines;
  std::string error;
  if (!quire::ListTextContents(path, &lines, &error)) return Fail(error, 2);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

// quire --check on an EPUB book: what its title box and menu show, then
// each problem found; the status as for a book's findings.
int CheckEpubBook(const std::string& path) {
  quire::EpubCheck check;
  std::string error;
  if (!quire::CheckEpub(quire::ZipBook::Open(path, &error), &check, &error)) return Fail(error, 2);
  for (const std::string& line : check.listing) std::printf("%s\n", line.c_str());
  for (const std::string& problem : check.problems) std::printf("problem: %s\n", problem.c_str());
  return check.problems.empty() ? 0 : 1;
}

// quire --check: the findings on standard output, one a line; exit status
// 0 when there are none, 1 when there are, 2 when the book cannot be
// looked at. A text file is listed instead.
int CheckForAuthor(const app::CommandLine& line) {
  std::string book = line.path.empty() ? "." : line.path;
  if (line.sample) book = quire::InstalledSampleBook();
  if (!book.empty() && quire::IsTextFile(book)) return ListTextFile(book);
  if (!book.empty() && quire::IsEpubBook(book)) return CheckEpubBook(book);
  std::vector<std::string> findings;
  std::string error;
  if (book.empty() || !quire::CheckBook(book, &findings, &error)) {
    return Fail(book.empty() ? "the sample book is not installed" : error, 2);
  }
  for (const std::string& finding : findings) std::printf("%s\n", finding.c_str());
  return findings.empty() ? 0 : 1;
}

// The actions that read no book, and need no settings.
int Act(const app::CommandLine& line) {
  switch (line.action) {
    case app::Action::Help:
      std::fputs(app::HelpText().c_str(), stdout);
      return 0;
    case app::Action::Version:
      return ShowVersion();
    case app::Action::Check:
      return CheckForAuthor(line);
    case app::Action::Read:
      break;
  }
  return 0;
}

// The settings file, the options and the environment, once; the file's
// warnings and the configuration's are said on standard error.
std::optional<app::RunConfiguration> Resolve(const app::CommandLine& line) {
  app::Settings file;
  const std::string settings_path = app::SettingsFilePath();
  if (!settings_path.empty()) file.ReadFile(settings_path, stderr);
  std::vector<std::string> warnings;
  std::string error;
  std::optional<app::RunConfiguration> config =
      app::ResolveRunConfiguration(file, line, app::ProcessEnvironment, quire::CurrentDirectory(), &warnings, &error);
  if (!config) Say(error);
  for (const std::string& warning : warnings) Say(warning);
  return config;
}

// What the program reads of the configuration before the book's directory
// becomes the current one.
void ApplyBeforeReading(const app::RunConfiguration& config) {
  // Secure mode runs no program of a book and writes no file but the
  // reading state: no printer (StartUp turns it off) and no sound file.
  quire::Preferences.secure = config.secure;
  quire::PrinterSetting = config.printer;
  quire::PrinterChannel.RunCommandsIn(quire::CurrentDirectory());
}

// A directory (a book or a shelf of books), a ZIP archive or a text file.
std::optional<quire::Reading> OpenReading(const app::CommandLine& line) {
  std::string book = line.path;
  if (line.sample) {
    book = quire::InstalledSampleBook();
    if (book.empty()) {
      Say("the sample book is not installed beside this program nor in " + quire::ConfiguredSampleBookDir());
      return std::nullopt;
    }
  }
  std::string error;
  std::optional<quire::Reading> reading = quire::PrepareReading(book, &error);
  if (!reading) Say(error);
  return reading;
}

// The reader's preferences, and the reading state when a setting keeps
// one: damage in it is said now, while standard error is still the
// reader's to see.
std::unique_ptr<quire::StateStore> ApplyToReading(const app::RunConfiguration& config, const quire::Reading& reading) {
  quire::Preferences.resume = config.resume;
  quire::Preferences.bookmarks = config.bookmarks;
  quire::Preferences.book_search = config.book_search;
  quire::Preferences.cues = config.cues;
  quire::Preferences.contents = config.contents;
  quire::Preferences.reading_width = config.reading_width;
  quire::Preferences.wrap = config.wrap;
  quire::Preferences.cursor_follow = config.cursor_follow;
  quire::Preferences.mono = config.mono;
  if (config.encoding) quire::Preferences.encoding = config.encoding;
  // The book's name, for its place, its bookmarks and the programs the
  // reader lets it run.
  quire::BookKey = reading.key;
  std::unique_ptr<quire::StateStore> state;
  const std::string state_directory = app::StateDirectoryPath();
  if ((config.resume || config.bookmarks) && !state_directory.empty()) {
    state = std::make_unique<quire::StateStore>(state_directory);
    std::string warning;
    state->Load(&warning);
    if (!warning.empty()) Say(warning);
    quire::ReadingState = state.get();
  }
  return state;
}

// What the run holds open until it ends, the speaker going first.
struct Devices {
  std::unique_ptr<quire::TerminalBackend> terminal;
  std::unique_ptr<quire::Speaker> speaker;
  quire::WavSpeaker* wav = nullptr;  // the speaker, when it writes a sound file
};

// The speaker the configuration asks for; null means silent.
std::unique_ptr<quire::Speaker> MakeSpeaker(const app::RunConfiguration& config, Devices* devices) {
  if (config.sound == app::SoundChoice::Off) return nullptr;
  if (config.sound == app::SoundChoice::File) {
    quire::Backend* backend = devices->terminal.get();
    auto file = std::make_unique<quire::WavSpeaker>(config.sound_file, [backend] { return backend->NowMs(); });
    devices->wav = file.get();
    return file;
  }
  // The sound card when one opens, else silence; opened when a cue first sounds.
  return std::make_unique<quire::OnDemandSpeaker>([] { return quire::SoundCardSpeaker::Open(); });
}

// A sound file that cannot be written is reported on the terminal as the
// shell has it, once the reader's screen is gone.
void SoundFileFailed(const app::RunConfiguration& config, const Devices& devices) {
  Say(config.sound_file + ": " + devices.wav->failure());
}

// The terminal and the speaker, or exit status 1 when either cannot open.
int OpenDevices(const app::RunConfiguration& config, Devices* devices) {
  quire::TerminalOptions options = quire::TerminalOptions::FromEnvironment();
  options.mouse = config.mouse;
  options.alternate_screen = config.alternate_screen;
  options.mono = config.mono;
  std::string error;
  devices->terminal = quire::TerminalBackend::Open(options, &error);
  if (!devices->terminal) return Fail(error, 1);
  quire::Preferences.mono = devices->terminal->mono();
  devices->speaker = MakeSpeaker(config, devices);
  if (devices->wav && !devices->wav->ok()) {
    devices->terminal->Restore();
    SoundFileFailed(config, *devices);
    return 1;
  }
  quire::ActiveBackend = devices->terminal.get();
  quire::ActiveSpeaker = devices->speaker.get();
  return 0;
}

// The reading to its end and its exit code; nullopt when something the
// program does not expect was thrown, said once the terminal is given back.
std::optional<int> Run(const quire::Reading& reading, Devices* devices) {
  int exit_code = 0;
  std::string internal_error;
  if (!quire::RunBookToEnd(&exit_code, &internal_error, [&] { quire::RunReading(reading); })) {
    devices->terminal->Restore();
    Say("internal error: " + internal_error);
    return std::nullopt;
  }
  return exit_code;
}

// The terminal given back as found, and what the reader must still hear of.
int GiveBackAndReport(const app::RunConfiguration& config, Devices* devices, int exit_code) {
  if (quire::ActiveSpeaker) quire::ActiveSpeaker->ToneStop();
  devices->terminal->Restore();
  if (exit_code == 255) std::fputs("^C\n", stdout);
  if (!quire::StateProblem.empty()) Say(quire::StateProblem);
  quire::ReadingState = nullptr;
  // Sound stopped at the first failed write; the reader went on, and hears
  // of it now.
  if (devices->wav && !devices->wav->Finish()) {
    std::fflush(stdout);
    SoundFileFailed(config, *devices);
    if (exit_code == 0) exit_code = 1;
  }
  quire::ActiveBackend = nullptr;
  quire::ActiveSpeaker = nullptr;
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<app::CommandLine> line = app::ParseCommandLine(argc, argv, &error);
  if (!line) {
    std::fprintf(stderr, "quire: %s\n%s", error.c_str(), app::UsageLine);
    return 2;
  }
  if (line->action != app::Action::Read) return Act(*line);
  const std::optional<app::RunConfiguration> config = Resolve(*line);
  if (!config) return 2;
  ApplyBeforeReading(*config);
  const std::optional<quire::Reading> reading = OpenReading(*line);
  if (!reading) return 2;
  const std::unique_ptr<quire::StateStore> state = ApplyToReading(*config, *reading);
  // What readers that were killed outright left in the temporary folder,
  // once the first screen is shown: the temporary folder may be large.
  quire::AfterNextPresent(&quire::RemoveAbandonedCopies);
  Devices devices;
  if (const int status = OpenDevices(*config, &devices)) return status;
  const std::optional<int> exit_code = Run(*reading, &devices);
  if (!exit_code) return 70;
  return GiveBackAndReport(*config, &devices, *exit_code);
}
