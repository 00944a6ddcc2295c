// The chapter line window over any chapter, held against a small model of
// its slides. Input: two bytes for the chapter's length (the rest of the
// input tiled up to it, so a short input makes a long chapter; the top
// values make one of several MiB, long enough for walks to pass slides in
// bulk from chunks scanned ahead), one byte
// for how many operations of two bytes follow and the chapter's encoding,
// the operations, then the bytes that are tiled into the chapter.
//
// The model knows only the chapter's line count and the rules of the
// window: a load fills up to 400 lines, a forward slide keeps 100 and reads
// on 300, a slide back goes back at most 300, and each says which file line
// every slot holds. After every operation the window's counters, every
// slot it holds and the read position must be the model's. The viewer's End
// walk, and a search walk made as the search scan makes it, must stop in
// the same window, on the same line, as slide after slide of the model.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "support/headless_backend.h"
#include "text/text_encoding.h"
#include "text/text_file.h"
#include "toolkit/state.h"
#include "viewer/line_window.h"
#include "viewer/walks.h"
#include "viewer/window_index.h"

namespace {

using namespace quire;

struct WindowModel {
  int64_t lines = 0;  // in the chapter
  bool earlier = false, later = false;
  int last = 0;
  int64_t buffer_end = 0;
  int bottom = 0;

  void Load() {
    earlier = false;
    later = lines >= WindowSlots;
    last = later ? NoMoreMark : static_cast<int>(lines);
    buffer_end = later ? WindowSlots : lines;
    bottom = later ? WindowSlots : static_cast<int>(lines);
  }
  void Forward() {
    if (!later) return;
    const int64_t after_window = lines - buffer_end;
    earlier = true;
    bottom -= SlideLines;
    buffer_end += SlideLines;
    if (after_window < SlideLines) {
      later = false;
      last = KeptSlots + static_cast<int>(after_window);
    }
  }
  void Back() {
    if (!earlier) return;
    later = true;
    const int64_t before = buffer_end - WindowSlots;
    const int64_t shift = std::min<int64_t>(before, SlideLines);
    earlier = before > SlideLines;
    buffer_end = before - shift + WindowSlots;
    bottom += static_cast<int>(shift);
    last = NoMoreMark;
  }
  int64_t FileLineOfSlot(int slot) const { return (earlier || later) ? buffer_end - WindowSlots + slot : slot; }
  int ValidSlots() const { return later ? WindowSlots : last; }
};

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = UpperAscii(c);
  return u;
}

// The search's own test of one line: an empty text is in every line that
// has a character.
bool Holds(std::string_view line, std::string_view upper_text) {
  return !line.empty() && Upper(line).find(upper_text) != std::string::npos;
}

struct Fixture {
  HeadlessBackend backend;
  RecordingSpeaker speaker;
  Fixture() {
    ActiveBackend = &backend;
    ActiveSpeaker = &speaker;
    ConsoleReset();
    ToolkitInit();
    SoundOn = false;
  }
};

class Check {
 public:
  Check(const fuzz::LineModel& lines, TextEncoding encoding, const WindowModel& model) : lines_(lines), model_(model) {
    for (const std::string& line : lines.lines) shown_.push_back(DecodeText(line, encoding).substr(0, LineCut));
  }

  // File line n as a slot shows it.
  const std::string& Line(int64_t n) const { return shown_[static_cast<size_t>(n - 1)]; }

  void Window(const char* after) const {
    FUZZ_CHECK(HasEarlierText == model_.earlier && HasLaterText == model_.later && LastLine == model_.last &&
                   BufferEndLine == model_.buffer_end && BottomLine == model_.bottom,
               "after %s of a %lld-line chapter: earlier %d later %d last %d end %lld bottom %d; "
               "want %d %d %d %lld %d",
               after, static_cast<long long>(model_.lines), HasEarlierText, HasLaterText, LastLine,
               static_cast<long long>(BufferEndLine), BottomLine, model_.earlier, model_.later, model_.last,
               static_cast<long long>(model_.buffer_end), model_.bottom);
    for (int slot = 1; slot <= model_.ValidSlots(); ++slot) {
      const int64_t n = model_.FileLineOfSlot(slot);
      FUZZ_CHECK(LineBuffer[slot].view() == Line(n), "after %s slot %d does not hold file line %lld", after, slot,
                 static_cast<long long>(n));
    }
    const uint64_t want = model_.later ? lines_.after[static_cast<size_t>(model_.buffer_end - 1)] : lines_.text_end;
    FUZZ_CHECK(ChapterFile.Position() == want, "after %s the read position is %llu, want %llu", after,
               static_cast<unsigned long long>(ChapterFile.Position()), static_cast<unsigned long long>(want));
  }

 private:
  const fuzz::LineModel& lines_;
  std::vector<std::string> shown_;
  const WindowModel& model_;
};

// After a load its caller puts the page somewhere in the window (the
// viewer on the first page, a search on the first line), never past the
// forward mark.
void PlacePage(WindowModel& model, uint8_t arg) {
  const int valid = model.ValidSlots();
  model.bottom = valid == 0 ? 0 : 1 + arg % std::min(valid, ForwardMark);
  BottomLine = static_cast<int16_t>(model.bottom);
}

// The viewer's End walk; the model steps the page's bottom line to the
// chapter's last, sliding on past the mark one slide at a time.
void EndWalkBoth(WindowModel& model) {
  EndWalk();
  while (model.bottom < model.last) {
    ++model.bottom;
    if (model.bottom > ForwardMark) model.Forward();
  }
}

// Search from the window's first slot for `upper_text`, as the search
// loop does, up to the first line that holds it or the chapter's end.
void SearchWalk(WindowModel& model, const Check& check, const std::string& upper_text) {
  const std::string_view text(upper_text);
  BottomLine = 1;
  WalkForward(&text, [&] { return BottomLine > LastLine || Holds(LineBuffer[BottomLine].view(), upper_text); });
  model.bottom = 1;
  while (model.bottom <= model.last && !Holds(check.Line(model.FileLineOfSlot(model.bottom)), upper_text)) {
    ++model.bottom;
    if (model.bottom > ForwardMark) model.Forward();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  fuzz::Choices in(data, size);
  const uint16_t length_choice = in.Word();
  const size_t length =
      length_choice >= 0xFF00 ? (size_t{5} << 20) + (length_choice & 0xFF) * 4099 : length_choice % 40000;
  const uint8_t script_choice = in.Byte();
  const std::string_view script = in.Take(2 * (script_choice % 24));
  constexpr TextEncoding kEncodings[] = {TextEncoding::Cp437, TextEncoding::Utf8, TextEncoding::Latin1};
  const TextEncoding encoding = kEncodings[script_choice / 24 % 3];
  fuzz::Choices ops(reinterpret_cast<const uint8_t*>(script.data()), script.size());
  const std::string bytes = fuzz::Tiled(in.Rest(), length);
  const std::string path = fuzz::WriteScratch("CHAPTER.TXT", bytes);
  const fuzz::LineModel lines = fuzz::ModelLines(bytes);

  WindowModel model;
  model.lines = static_cast<int64_t>(lines.count());
  const Check check(lines, encoding, model);
  FUZZ_CHECK(ChapterFile.Open(path), "cannot open %s", path.c_str());
  ChapterFile.SetEncoding(encoding);
  ReserveLineBuffer();
  ShowWhileLoading = 1;

  LoadFromStart();
  model.Load();
  check.Window("LoadFromStart");
  PlacePage(model, 0);
  while (!ops.empty()) {
    const uint8_t op = ops.Byte();
    const uint8_t arg = ops.Byte();
    switch (op % 6) {
      case 0:
        LoadFromStart();
        model.Load();
        check.Window("LoadFromStart");
        PlacePage(model, arg);
        break;
      case 1:
        // Callers slide on once the bottom line passes the mark, and it
        // never passes slot 398.
        if (HasLaterText) {
          model.bottom = ForwardMark + 1 + arg % 23;
          BottomLine = static_cast<int16_t>(model.bottom);
        }
        PageForward();
        model.Forward();
        check.Window("PageForward");
        break;
      case 2:
        // The viewer slides back once the bottom line is on the first page.
        if (HasEarlierText) {
          model.bottom = 1 + arg % PageLines;
          BottomLine = static_cast<int16_t>(model.bottom);
        }
        PageBack();
        model.Back();
        check.Window("PageBack");
        break;
      case 3:
        EndWalkBoth(model);
        check.Window("End");
        break;
      default: {
        // A text from the chapter (one that is there somewhere), or two
        // bytes of the input (mostly not there), or nothing.
        std::string text;
        if (op & 0x40 && lines.count() > 0) {
          const std::string& line = check.Line(static_cast<int64_t>((arg * 131u) % lines.count()) + 1);
          text = line.substr(std::min<size_t>(line.size(), arg % 7), 1 + (op >> 3) % 5);
        } else if (op & 0x20) {
          text = std::string{static_cast<char>(arg), static_cast<char>(op)};
        }
        SearchWalk(model, check, Upper(text));
        check.Window("search");
        break;
      }
    }
  }
  ChapterFile.Close();
  ReleaseLineBuffer();
  return 0;
}
