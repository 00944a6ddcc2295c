#include "viewer/printing.h"

#include <sys/stat.h>

#include <limits>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "system/printer.h"
#include "text/text_file.h"
#include "text/text_units.h"
#include "toolkit/boxes.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/decoded_line.h"
#include "viewer/line_window.h"
#include "viewer/status_row.h"

namespace quire {

namespace {

// Widest line of the failure box's explanation: the box stays well inside
// the screen, which a line of 76 characters would not.
constexpr size_t ProblemWidth = 60;
constexpr int ProblemLines = 6;

// Whether Esc was typed while the job waited: the reader's way to cancel
// it. Other keys typed meanwhile are dropped, as keys typed ahead of a
// read always are.
bool EscTyped() {
  while (KeyWaiting()) {
    const KeyCode key = TakeKey();
    if (key == 0 && KeyWaiting()) TakeKey();  // an extended key's scan code
    if (key == KeyEsc) return true;
  }
  return false;
}

// Each line as it goes to the printer, its CR LF included: a code page 437
// chapter's first 255 bytes as they are, a decoded chapter's first 255
// characters (each with the marks on it) in UTF-8.
class PrintedLine {
 public:
  explicit PrintedLine(bool whole) : whole_(whole) {}

  std::string_view Next(TextFile& file) {
    if (whole_) {
      // The fitted page shows every character of a line: all of it goes.
      ReadLineBytes(file, &bytes_, std::numeric_limits<size_t>::max());
      out_ = file.encoding() == TextEncoding::Cp437
                 ? bytes_
                 : DecodedLineUtf8(bytes_, file.encoding(), std::numeric_limits<size_t>::max());
    } else if (file.encoding() == TextEncoding::Cp437) {
      file.ReadLine(line_);
      out_.assign(line_.view());
    } else {
      ReadLineBytes(file, &bytes_, LineBytesFor(ScratchCut));
      out_ = DecodedLineUtf8(bytes_, file.encoding(), std::numeric_limits<size_t>::max());
      out_.resize(CharactersEnd(out_, ScratchCut));
    }
    out_ += "\r\n";
    return out_;
  }

 private:
  // Where the first `count` characters of UTF-8 text end.
  static size_t CharactersEnd(std::string_view text, size_t count) {
    constexpr TextLayout Units{.tab_stop = 0};
    size_t at = 0;
    for (size_t n = 0; n < count && at < text.size(); ++n) at += UnitAt(text.substr(at), 0, Units).length;
    return at;
  }

  bool whole_;
  BoundedString<ScratchCut> line_;
  std::string bytes_;
  std::string out_;
};

// Sends the chapter to the printer through a reading position of its own,
// so the window's position in ChapterFile stays where it is. Stops at the
// chapter's end, or at the size the file had when printing began should it
// grow meanwhile, or at the first failure. False, with the reason, when
// the chapter could not be printed whole.
bool SendChapter(bool whole_lines, std::string& problem) {
  TextFile copy;
  if (!copy.OpenCopyOf(ChapterFile)) {
    problem = "The chapter file cannot be read any more.";
    return false;
  }
  const uint64_t limit = copy.source()->SizeNow();
  if (!PrinterChannel.BeginJob(EscTyped)) {
    problem = PrinterChannel.problem();
    return false;
  }
  PrintedLine line(whole_lines);
  bool written = true;
  bool damaged = false;
  try {
    while (written && !copy.AtEnd() && copy.Position() < limit) written = PrinterChannel.Write(line.Next(copy));
  } catch (const UnreadableText&) {
    damaged = true;  // the job is still ended below
  }
  const bool ended = PrinterChannel.EndJob();
  if (damaged) {
    problem = "The chapter file is damaged, so it was not printed whole.";
    return false;
  }
  if (written && ended) return true;
  problem = PrinterChannel.problem();
  return false;
}

// Puts the text into message lines from `line` on, broken at blanks.
int WrapInto(int line, std::string_view text) {
  int used = 0;
  while (!text.empty() && used < ProblemLines) {
    size_t take = text.size();
    if (take > ProblemWidth) {
      take = text.rfind(' ', ProblemWidth);
      if (take == std::string_view::npos || take == 0) take = ProblemWidth;
    }
    MessageLines[line + used].Assign(text.substr(0, take));
    ++used;
    text.remove_prefix(take);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return used;
}

void TellNotPrinted(const std::string& problem) {
  MessageLines[1].Assign("The chapter could not be printed.");
  const int used = WrapInto(2, problem);
  MessageLines[2 + used].Assign("Press any key to continue.");
  MessageAndWait(-1, 1);
}

}  // namespace

void PrintChapter(bool whole_lines) {
  OpenSound();
  MessageLines[1].Assign("You have selected the Print option ([P]).");
  MessageLines[2].Assign("Do you want a paper copy?");
  MessageLines[3].Assign("If printer is ready, on line and has enough paper,");
  MessageLines[4].Assign("press [Y]. Press [N] to abort.");
  MessageAndWait(-1, 1);
  CurrentKey = UpperAscii(CurrentKey);
  if (CurrentKey == 'Y') {
    HideCursor();
    std::string problem;
    if (!SendChapter(whole_lines, problem)) {
      TellNotPrinted(problem);
      CurrentKey = 'Y';
    }
  }
  ShowStatusLine();
}

}  // namespace quire
