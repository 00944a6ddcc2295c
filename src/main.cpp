// The program entry: command line, terminal, speaker, then the book.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "console/backend.h"
#include "console/on_demand_speaker.h"
#include "console/sound_card_speaker.h"
#include "console/terminal_backend.h"
#include "console/wav_speaker.h"
#include "shell/build_info.h"
#include "shell/install_paths.h"
#include "shell/program.h"

namespace {

constexpr const char* Usage = "usage: quire [DIR | --sample]\n";

void PrintHelp() {
  std::printf(
      "usage: quire [DIR | --sample]\n"
      "Reads the book in DIR (default: the current directory): a BOOK.CFG and\n"
      "the chapter files it names.\n\n"
      "  --sample   read the sample book installed with the program\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n\n"
      "Environment:\n"
      "  QUIRE_SOUND    auto (default), off, or wav:PATH to render the sound cues\n"
      "  QUIRE_PRINTER  |COMMAND to print through a command, or a file or device path\n"
      "  QUIRE_MOUSE    off to ignore the mouse\n");
}

// The speaker QUIRE_SOUND asks for; null means silent.
std::unique_ptr<quire::Speaker> MakeSpeaker(quire::Backend* backend) {
  const char* setting = std::getenv("QUIRE_SOUND");
  const std::string value = setting ? setting : "auto";
  if (value == "off") return nullptr;
  if (value.rfind("wav:", 0) == 0) {
    auto wav = std::make_unique<quire::WavSpeaker>(value.substr(4), [backend] { return backend->NowMs(); });
    if (!wav->ok()) {
      std::fprintf(stderr, "quire: cannot write the sound file %s: %s\n", value.c_str() + 4,
                   std::strerror(errno));
      std::exit(1);
    }
    return wav;
  }
  if (value != "auto") {
    std::fprintf(stderr, "quire: QUIRE_SOUND must be auto, off or wav:PATH, not %s\n", value.c_str());
    std::exit(2);
  }
  // The sound card when one opens, else silence; opened when a cue first sounds.
  return std::make_unique<quire::OnDemandSpeaker>([] { return quire::SoundCardSpeaker::Open(); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fputs(Usage, stderr);
    return 2;
  }
  if (argc == 2) {
    std::string arg = argv[1];
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    }
    if (arg == "--version") {
      std::printf("quire %s\n", quire::VersionText);
      return 0;
    }
    if (arg == "--sample") {
      arg = quire::InstalledSampleBook();
      if (arg.empty()) {
        std::fprintf(stderr, "quire: the sample book is not installed beside this program nor in %s\n",
                     quire::ConfiguredSampleBookDir().c_str());
        return 2;
      }
    }
    if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "quire: unknown option %s\n%s", arg.c_str(), Usage);
      return 2;
    }
    if (::chdir(arg.c_str()) != 0) {
      std::fprintf(stderr, "quire: cannot open the book directory %s: %s\n", arg.c_str(),
                   std::strerror(errno));
      return 2;
    }
  }

  std::string error;
  std::unique_ptr<quire::TerminalBackend> terminal = quire::TerminalBackend::Open(&error);
  if (!terminal) {
    std::fprintf(stderr, "quire: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<quire::Speaker> speaker = MakeSpeaker(terminal.get());
  quire::ActiveBackend = terminal.get();
  quire::ActiveSpeaker = speaker.get();

  int exit_code = 0;
  try {
    quire::RunBook();
  } catch (const quire::ProgramEnd& end) {
    exit_code = end.exit_code;
  } catch (const std::exception& e) {
    terminal->Restore();
    std::fprintf(stderr, "quire: internal error: %s\n", e.what());
    return 70;
  }
  if (quire::ActiveSpeaker) quire::ActiveSpeaker->ToneStop();
  terminal->Restore();
  if (exit_code == 255) std::fputs("^C\n", stdout);
  quire::ActiveBackend = nullptr;
  quire::ActiveSpeaker = nullptr;
  return exit_code;
}
