// Search: asks for a word or phrase and shows each chapter line holding it,
// from the first line on, without regard to case: of a..z in a code page
// 437 chapter, by Unicode case folding in a decoded one.
#pragma once

namespace quire {

// The whole command; returns with CurrentKey NoKey, region rows 1..24 in
// the text colours and the key help on the status row.
// With book search on, a search that finds nothing more in the chapter
// goes on through the entries of the view's book (its entry count and
// opener) and leaves the viewer in the chapter of its hit, the view's entry.
void SearchCommand();

}  // namespace quire
