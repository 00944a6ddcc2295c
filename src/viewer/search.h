// Search: asks for a word or phrase and shows each chapter line holding it,
// from the first line on, without regard to the case of a..z.
#pragma once

namespace quire {

// The whole command; returns with CurrentKey NoKey, region rows 1..24 in
// the text colours and the key help on the status row.
void SearchCommand();

// With book search on, what the search knows of the book, from the shell:
// the menu's entries 1..BookEntryCount-1 (the last one is QUIT), the one
// being viewed, and how to open another's chapter in ChapterFile and make
// it the one viewed (false for a program or a chapter that cannot be
// opened). A search that goes on to another chapter leaves the viewer in
// it, and ViewedEntry says which.
extern int BookEntryCount;
extern int ViewedEntry;
extern bool (*OpenBookEntry)(int entry);

}  // namespace quire
