// The view of a decoded text, fitted to the terminal, and what its commands
// share: the page shown and how it is drawn. Internal to viewer/: no other
// folder includes it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "text/caseless_finder.h"
#include "text/chapter_source.h"
#include "viewer/text_rows.h"
#include "viewer/viewer.h"

namespace quire {

struct TextPage {
  std::unique_ptr<TextRows> rows;
  RowPlace top;
  // The last page's top, found when first asked for: End, or a move down
  // that must stop there.
  std::optional<RowPlace> last_top;
  int left = 1;        // the page's first screen column
  int width = 80;      // its columns
  int text_rows = 24;  // its rows, the status row below them
  TextLayout layout;
};

TextPage& ShownPage();

// The reading width: the `width` setting, else 80 columns.
int ReadingWidth();

// The page on ChapterFile's text (freshly opened, its encoding set), at its
// first row.
void OpenTextRows(ChapterSource& source);
// The page from its top, the bytes of `lit` (a search hit) in swapped
// colours.
void DrawTextPage(const TextMatch* lit = nullptr);
void DrawTextStatus();
// The file line at the page's top.
int64_t TextTopLine();

// The view's loop until Esc or Q (CurrentKey 81 then), ChapterFile closed.
// A view that goes on from the book's own page (`opening` false) makes no
// sound of a chapter opened.
void ViewText(const ChapterView& view, bool opening = true);

// The search command of the fitted page.
void SearchText();

}  // namespace quire
