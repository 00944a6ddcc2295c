// Fixture for the viewer's tests: a chapter file in a temporary directory,
// the line window reserved, keys scripted one second apart, a snapshot of
// the window and screen after every pass of the key loop, and a reference
// reading of the chapter to hold the window against.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/text_encoding.h"
#include "text/text_file.h"
#include "toolkit/preferences.h"
#include "toolkit/screen_stack.h"
#include "viewer/line_window.h"
#include "viewer/status_row.h"
#include "viewer/viewer.h"

namespace quire::testing {

// The chapter as the reading rule sees it, worked out independently of the
// window: each line cut to the window's 79 characters (as shown, when the
// chapter is decoded), the byte offset just after each line's end, and the
// offset where the text ends.
struct ChapterModel {
  std::vector<std::string> lines;    // [0] is file line 1
  std::vector<uint64_t> after_line;  // [0] is the offset after file line 1
  uint64_t text_end = 0;

  int count() const { return static_cast<int>(lines.size()); }
  const std::string& line(int64_t n) const { return lines[static_cast<size_t>(n - 1)]; }
};

inline ChapterModel ModelOf(const std::string& bytes, TextEncoding encoding = TextEncoding::Cp437) {
  ChapterModel m;
  const size_t end = std::min(bytes.find('\x1a'), bytes.size());
  m.text_end = end;
  size_t pos = 0;
  while (pos < end) {
    size_t cr = bytes.find('\r', pos);
    if (cr == std::string::npos || cr > end) cr = end;
    m.lines.push_back(DecodeText(bytes.substr(pos, cr - pos), encoding).substr(0, 79));
    pos = cr;
    if (pos < end) {
      ++pos;  // the CR
      if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    m.after_line.push_back(pos);
  }
  return m;
}

// "Line 1\r\n" .. "Line n\r\n", or with another prefix.
inline std::string NumberedLines(int n, const std::string& prefix = "Line ", int from = 1) {
  std::string s;
  for (int i = from; i < from + n; ++i) s += prefix + std::to_string(i) + "\r\n";
  return s;
}

inline std::string Padded(const std::string& text, size_t width = 80) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

// A scripted key: a character code, or an extended key (0 and its scan
// code, due together).
struct K {
  uint8_t code;
  bool extended = false;
};
inline K C(uint8_t code) { return K{code, false}; }
inline K X(uint8_t scan) { return K{scan, true}; }

// What the window and the screen were after one pass of the key loop.
struct PassSnapshot {
  int16_t bottom;
  int16_t last;
  int64_t buffer_end;
  uint8_t earlier;
  uint8_t later;
  KeyCode key;
  uint64_t now_ms;
  std::vector<std::string> rows;  // rows 1..25 at [0..24]
};

// Keeps the screen as it stood when the program waited for the key due at
// `capture_at`: the screen the reader answered.
class CapturingBackend : public HeadlessBackend {
 public:
  uint64_t capture_at = 0;
  std::vector<uint8_t> cells;
  KeyCode TakeKey() override {
    std::vector<uint8_t> before(CellMemory, CellMemory + CellBytes);
    const KeyCode key = HeadlessBackend::TakeKey();
    if (cells.empty() && NowMs() == capture_at) cells = std::move(before);
    return key;
  }
};

class ViewerTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    ReserveLineBuffer();
    ShowWhileLoading = 1;
    passes.clear();
    ViewerPassHook = &RecordPass;
  }
  void TearDown() override {
    ActiveBackend = &backend;
    ConsoleTest::TearDown();
  }

  // Writes the chapter and opens ChapterFile on it, as the shell does. The
  // model is decoded as `decoded_as` says the viewer will read it.
  void Chapter(const std::string& bytes, const std::string& name = "CHAP.TXT") {
    dir.Write(name, bytes);
    model = ModelOf(bytes, decoded_as);
    ASSERT_TRUE(ChapterFile.Open(name));
  }

  // Scripted keys, each due one second after the one before, so that the
  // loop's FlushInput never drops them.
  void Press(std::initializer_list<K> keys) {
    for (const K& k : keys) {
      next_key_ms += 1000;
      if (k.extended) {
        script->Extended(k.code, next_key_ms);
      } else {
        script->Key(k.code, next_key_ms);
      }
    }
  }
  void Type(const std::string& text) {
    for (char c : text) Press({K{static_cast<uint8_t>(c)}});
  }
  // One key due at a given moment.
  void KeyAt(const K& k, uint64_t at_ms) {
    if (k.extended) {
      script->Extended(k.code, at_ms);
    } else {
      script->Key(k.code, at_ms);
    }
  }
  // Keys due at the same moment as the last one scripted.
  void AlsoNow(std::initializer_list<K> keys) {
    for (const K& k : keys) {
      if (k.extended) {
        script->Extended(k.code, next_key_ms);
      } else {
        script->Key(k.code, next_key_ms);
      }
    }
  }

  // Runs the viewer over the scripted keys; the script should end the view.
  void View() {
    try {
      ViewChapter(view);
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "the viewer waited for a key the script does not hold";
    }
  }

  // Rows 1..24 show the page that ends with slot `bottom` in the text colours.
  void ExpectPage(const PassSnapshot& s, int first_file_line, int count) const {
    for (int row = 1; row <= PageLines; ++row) {
      const int n = first_file_line + row - 1;
      const std::string want = row <= count ? Padded(model.line(n)) : Padded("");
      EXPECT_EQ(s.rows[row - 1], want) << "row " << row;
    }
  }
  void ExpectScreenPage(int first_file_line, int count) const {
    for (int row = 1; row <= PageLines; ++row) {
      const int n = first_file_line + row - 1;
      const std::string want = row <= count ? Padded(model.line(n)) : Padded("");
      EXPECT_EQ(RowText(row), want) << "row " << row;
      for (int c = 1; c <= 80; ++c) {
        if (AttrAt(c, row) != Attr(TextInk, TextPaper)) {
          ADD_FAILURE() << "row " << row << " attributes " << RowAttrs(row);
          break;
        }
      }
    }
  }
  // Row 25 holds the key help, steady, in the bar colours.
  void ExpectStatusLine() const {
    EXPECT_EQ(RowText(25), Padded(KeyHelpRow));
    for (int c = 1; c <= 80; ++c) {
      if (AttrAt(c, 25) != Attr(BarInk, BarPaper)) {
        ADD_FAILURE() << "status row attributes " << RowAttrs(25);
        break;
      }
    }
  }

  // File line shown in slot s of the window as it stands.
  static int64_t FileLineOfSlot(int slot) {
    if (HasEarlierText || HasLaterText) return BufferEndLine - WindowSlots + slot;
    return slot;
  }

  // The window's invariants against the chapter model; empty when they hold.
  std::string WindowFault() const {
    const int n = model.count();
    if ((LastLine == NoMoreMark) != (HasLaterText == 1)) return "LastLine and HasLaterText disagree";
    if (!HasLaterText && (LastLine < 0 || LastLine > WindowSlots)) return "LastLine out of range";
    const int valid = HasLaterText ? WindowSlots : LastLine;
    if (HasEarlierText || HasLaterText) {
      if ((BufferEndLine > WindowSlots) != (HasEarlierText == 1)) return "HasEarlierText wrong";
      if (!HasLaterText && BufferEndLine - WindowSlots + LastLine != n) return "Tail does not end the chapter";
    } else {
      if (BufferEndLine != LastLine || LastLine != n) return "Whole window is not the chapter";
    }
    for (int s = 1; s <= valid; ++s) {
      const int64_t line = FileLineOfSlot(s);
      if (line < 1 || line > n) return "slot " + std::to_string(s) + " beyond the chapter";
      if (LineBuffer[s].view() != model.line(line)) return "slot " + std::to_string(s) + " holds the wrong line";
    }
    const uint64_t want_pos = HasLaterText ? model.after_line[static_cast<size_t>(BufferEndLine - 1)] : model.text_end;
    if (ChapterFile.is_open() && ChapterFile.Position() != want_pos) return "read position is off";
    return "";
  }

  // The snapshot of pass i (from 0); a missing pass is a failure, not a crash.
  static const PassSnapshot& Pass(size_t i) {
    static const PassSnapshot none{0, 0, 0, 0, 0, 0, 0, std::vector<std::string>(25)};
    if (i >= passes.size()) {
      ADD_FAILURE() << "there was no pass " << i << "; the view had " << passes.size();
      return none;
    }
    return passes[i];
  }

  static void RecordPass() {
    PassSnapshot s{BottomLine,   LastLine,   BufferEndLine,          HasEarlierText,
                   HasLaterText, CurrentKey, ActiveBackend->NowMs(), ScreenText()};
    passes.push_back(s);
  }

  // Installs another backend (a test's own subclass) for the keys and the
  // screen; TearDown puts the fixture's back.
  void UseBackend(HeadlessBackend& other) {
    ActiveBackend = &other;
    script = &other;
  }

  TempDir dir;
  ChapterView view;  // what View() hands the viewer
  ChapterModel model;
  TextEncoding decoded_as = TextEncoding::Cp437;
  HeadlessBackend* script = &backend;  // where Press puts the keys
  uint64_t next_key_ms = 0;
  static inline std::vector<PassSnapshot> passes;
};

}  // namespace quire::testing
