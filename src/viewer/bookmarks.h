// Bookmarks, while the reader has them on: M marks the page with an
// optional name, B lists the chapter's marks in a menu (Enter goes to the
// mark, D deletes it, Esc goes back). Kept in the reading state, per book
// and chapter (the view's bookmark name).
#pragma once

namespace quire {

// The M command: asks for a name and marks the page shown.
void MarkPage();
// The B command: the menu of the chapter's marks.
void BookmarkMenu();

}  // namespace quire
