#include "shell/text_book.h"

#include <memory>
#include <optional>

#include "book/line_feed_text.h"
#include "shell/chapter_menu.h"
#include "shell/dispatch.h"
#include "shell/resume.h"
#include "shell/startup.h"
#include "text/chapter_source.h"
#include "text/cp437.h"
#include "text/text_encoding.h"
#include "text/text_file.h"
#include "text/utf8_check.h"
#include "toolkit/boxes.h"
#include "toolkit/preferences.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/page_place.h"

namespace quire {

namespace {

constexpr const char* AboutLabel = "About this file";

// The text being read, for the search that goes on through its chapters.
struct OpenTextBook {
  std::string path;
  std::string name;  // the file's name
  const Contents* contents = nullptr;
  TextEncoding encoding = TextEncoding::Cp437;
  size_t items = 0;  // menu items: the entries, and About when framed
  int viewed = 0;    // the entry being viewed, from 1
};
OpenTextBook* BeingRead = nullptr;

// Sets BeingRead for as long as the book is read, however that ends.
class ReadingScope {
 public:
  explicit ReadingScope(OpenTextBook* book) { BeingRead = book; }
  ~ReadingScope() { BeingRead = nullptr; }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;
};

bool IsAbout(const OpenTextBook& book, size_t index) { return index == book.contents->entries.size(); }

// How the title lines and labels are shown: as the reader chose, else as
// UTF-8 when they all are and one holds a character of more than a byte
// (the menu reads nothing of the file again to decide), else code page 437.
TextEncoding LabelEncoding(const Contents& contents) {
  if (const std::optional<TextEncoding> fixed = FixedEncoding(Preferences.encoding.value_or(EncodingChoice::Auto))) {
    return *fixed;
  }
  bool any_multi_byte = false;
  auto well_formed = [&](const std::string& text) {
    bool multi_byte = false;
    bool cut = false;
    const bool whole = WellFormedUtf8(text.data(), text.size(), &multi_byte, &cut) == text.size();
    any_multi_byte = any_multi_byte || multi_byte;
    return whole;
  };
  for (const TitleLine& line : contents.title_lines) {
    if (!well_formed(line.text)) return TextEncoding::Cp437;
  }
  for (const ContentsEntry& entry : contents.entries) {
    if (!well_formed(entry.label)) return TextEncoding::Cp437;
  }
  return any_multi_byte ? TextEncoding::Utf8 : TextEncoding::Cp437;
}

// ChapterFile on menu item `index`: a chapter's byte range of the file, or
// the frame's header followed by its footer.
bool OpenItem(const OpenTextBook& book, size_t index) {
  const Contents& contents = *book.contents;
  std::unique_ptr<ChapterSource> source;
  if (IsAbout(book, index)) {
    auto header = FileRangeSource::Open(book.path, contents.header.begin, contents.header.size());
    auto footer = FileRangeSource::Open(book.path, contents.footer.begin, contents.footer.size());
    if (header && footer)
      source = std::make_unique<JoinedSource>(std::move(header), contents.header.size(), std::move(footer));
  } else {
    const TextRange range = contents.ChapterRange(index);
    source = FileRangeSource::Open(book.path, range.begin, range.size());
  }
  if (!source) return false;
  ChapterFile.Open(LineFeedText(std::move(source)), book.path);
  return true;
}

// For a search that goes on through the chapters: entry `entry` opened.
std::optional<std::string> OpenForSearch(int entry) {
  if (!BeingRead || entry < 1 || !OpenItem(*BeingRead, static_cast<size_t>(entry) - 1)) return std::nullopt;
  BeingRead->viewed = entry;
  return TextChapterKey(BeingRead->name, *BeingRead->contents, static_cast<size_t>(entry) - 1);
}

void KeepViewedPlace(int64_t top_line) {
  if (!BeingRead) return;
  const size_t index = static_cast<size_t>(BeingRead->viewed) - 1;
  RememberPlace(BeingRead->viewed, TextChapterKey(BeingRead->name, *BeingRead->contents, index), top_line);
}

// Item `index` in the viewer until the reader leaves it; the entry viewed
// last (a search may have moved on) is left in book.viewed.
void ViewItem(OpenTextBook& book, size_t index) {
  book.viewed = static_cast<int>(index) + 1;
  if (!OpenItem(book, index)) {
    OpenSound();
    ShowCannotReadFile(book.name, true);
    return;
  }
  ChapterView view;
  view.entry = book.viewed;
  view.open_at_top_line = ResumeTopLine(book.viewed);
  view.bookmark_chapter = TextChapterKey(book.name, *book.contents, index);
  // Each chapter is read as a text file is: as the reader chose, else as
  // what its bytes show it to be.
  view.encoding = EncodingChoice::Auto;
  view.fits_terminal = true;
  if (!IsAbout(book, index)) {
    // A search goes on through the chapters, never into the frame.
    view.entry_count = static_cast<int>(book.contents->entries.size()) + 1;
    view.open_entry = OpenForSearch;
  }
  BarPaper = StartScheme().bar_paper;
  BarInk = StartScheme().bar_ink;
  if (ViewOpenChapter(view, KeepViewedPlace)) {
    KeepViewedPlace(ViewedTopLine());
  } else {
    OpenSound();
    ShowCannotReadFile(book.name, true);
  }
}

// A title line or label of the file into MessageLines[line], cut to
// `width` cells and ended "...": code page 437 bytes as they are, text of
// another encoding as its own characters.
void WriteDecoded(int line, const std::string& text, TextEncoding encoding, size_t width) {
  if (encoding == TextEncoding::Cp437) {
    MessageLines[line].Assign(CutToFit(text, width));
    return;
  }
  std::string utf8;
  if (encoding == TextEncoding::Latin1) {
    for (const char byte : text) AppendUtf8(utf8, static_cast<unsigned char>(byte));
  } else {
    utf8 = text;
  }
  SetMessageText(line, CutToCells(utf8, width, "..."));
}

// The title box's lines: the title lines decoded, else the file's name.
void WriteTitle(const OpenTextBook& book) {
  EmptyMessageLines();
  const std::vector<TitleLine>& lines = book.contents->title_lines;
  if (lines.empty()) {
    // A file's name is UTF-8 where it is well formed, whatever its text is.
    bool multi_byte = false;
    bool cut = false;
    const bool utf8 = WellFormedUtf8(book.name.data(), book.name.size(), &multi_byte, &cut) == book.name.size();
    if (utf8 && multi_byte) {
      WriteDecoded(1, book.name, TextEncoding::Utf8, TitleLineCells);
    } else {
      MessageLines[1].Assign(book.name);
    }
  }
  static constexpr const char* Lead[] = {"", "by ", "translated by ", "edited by "};
  for (size_t i = 0; i < lines.size() && i < 3; ++i) {
    const std::string text = Lead[static_cast<int>(lines[i].field)] + lines[i].text;
    WriteDecoded(static_cast<int>(i) + 1, text, book.encoding, TitleLineCells);
  }
}

// Menu item `item` in MessageLines[line], on a page of `entries` entries.
void WriteItem(const OpenTextBook& book, size_t item, int line, int entries) {
  if (IsAbout(book, item)) {
    MessageLines[line].Assign(AboutLabel);
    return;
  }
  const ContentsEntry& entry = book.contents->entries[item];
  const std::string indent(2 * static_cast<size_t>(entry.depth), ' ');
  WriteDecoded(line, indent + entry.label, book.encoding, EntryCells(entries));
}

}  // namespace

size_t EntryCells(int entries) {
  if (entries <= 14) return TitleLineCells;
  if (entries <= 26) return 36;
  return 22;
}

std::string CutToFit(std::string shown, size_t width, std::string_view ellipsis) {
  if (shown.size() <= width) return shown;
  shown.resize(width - ellipsis.size());
  return shown += ellipsis;
}

std::string TextChapterKey(const std::string& file_name, const Contents& contents, size_t index) {
  if (index >= contents.entries.size()) return file_name + " about";
  return file_name + " line " + std::to_string(contents.entries[index].line);
}

void RunTextBook(const std::string& path, const Contents& contents) {
  OpenTextBook book;
  book.path = path;
  book.name = path.substr(path.rfind('/') + 1);
  book.contents = &contents;
  book.encoding = LabelEncoding(contents);
  book.items = contents.entries.size() + (contents.framed() ? 1 : 0);
  const ReadingScope scope(&book);
  StartUp();
  // No configuration asks for sound: the cues play as for any text file,
  // only when the reader turned them on.
  SoundOn = Preferences.cues;
  PagedMenu menu(book.items, "MORE CHAPTERS");
  const int resumed = ResumeAtStart(static_cast<int>(book.items), [&](int entry) {
    return TextChapterKey(book.name, contents, static_cast<size_t>(entry) - 1);
  });
  if (resumed != 0) menu.ShowItem(static_cast<size_t>(resumed) - 1);
  OpenSound();
  for (;;) {
    const std::optional<size_t> chosen = menu.Choose(
        [&] { WriteTitle(book); }, [&](size_t item, int line) { WriteItem(book, item, line, menu.page().entries()); });
    if (!chosen) break;
    ViewItem(book, *chosen);
    menu.ShowItem(static_cast<size_t>(book.viewed) - 1);
    CurrentKey = NoKey;
  }
  CloseSound();
  ShutDown();
}

void RunText(const std::string& path) {
  if (Preferences.contents) {
    if (std::unique_ptr<FileRangeSource> source = FileRangeSource::Open(path)) {
      const Contents contents = FindContents(*source, TextKindFor(path));
      if (contents.has_menu()) RunTextBook(path, contents);
    }
  }
  RunTextFile(path);
}

}  // namespace quire
