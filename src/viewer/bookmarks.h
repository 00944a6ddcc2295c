// Bookmarks, while the reader has them on: M marks the page with an
// optional name, B lists the chapter's marks in a menu (Enter goes to the
// mark, D deletes it, Esc goes back). Kept in the reading state, per book
// and chapter (the view's bookmark name), by the file line at the page's top.
#pragma once

#include <cstdint>
#include <optional>

namespace quire {

// The M command: asks for a name and marks the page whose top is file line
// `top`.
void MarkPage(int64_t top);
// The B command: the menu of the chapter's marks; the file line of the mark
// chosen with Enter, for the page to go to.
std::optional<int64_t> BookmarkMenu();
// The line window's page with file line `top` at its top, reached as the
// reader would.
void GoToLine(int64_t top);

}  // namespace quire
