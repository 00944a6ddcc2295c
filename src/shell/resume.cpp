/*
 * Keeps one remembered place for the current book and mirrors it in the saved reading state.
 * ResumeAtStart loads it, ResumeTopLine answers from it, and RememberPlace replaces it and saves
 * it. BookKey and the menu's chapter names must be set before these are called. With resume off or
 * no state, nothing is loaded or saved.
 */
#include "shell/resume.h"

#include <algorithm>
#include <optional>

#include "shell/book_config.h"
#include "state/reading_state.h"
#include "toolkit/preferences.h"
#include "toolkit/state.h"

namespace quire {
namespace {

// The place of this book as last remembered, in this run or an earlier one.
std::optional<ReadingPlace> remembered;

bool Active() { return Preferences.resume && ReadingState != nullptr; }

// The entry a place names, when the menu still has its chapter there or
// elsewhere; 0 when it has not.
int EntryOf(const ReadingPlace& place, int chapters, const ChapterNameOf& name_of) {
  auto holds = [&](int entry) { return name_of(entry) == place.chapter; };
  // The stored position is tried first, so a chapter listed at both 2 and 5 and left at 5 resumes
  // at 5, not 2.
  if (place.entry >= 1 && place.entry <= chapters && holds(place.entry)) return place.entry;
  for (int entry = 1; entry <= chapters; ++entry) {
    if (holds(entry)) return entry;
  }
  return 0;
}

}  // namespace

void ResumeAtStart() {
  const int entry = ResumeAtStart(EntryCount - 1, [](int e) { return ChapterFiles[e].str(); });
  if (entry != 0) MenuChoice = static_cast<int16_t>(entry);
}

int ResumeAtStart(int chapters, const ChapterNameOf& name_of) {
  // Dropped first, or a shelf's next book could open at the previous book's line when the entry
  // numbers match.
  remembered.reset();
  if (!Active()) return 0;
  const StateRecords records = ReadingState->Load(nullptr);
  const auto place = std::find_if(records.places.begin(), records.places.end(),
                                  [](const ReadingPlace& p) { return p.book == BookKey; });
  if (place == records.places.end()) return 0;
  const int entry = EntryOf(*place, chapters, name_of);
  if (entry == 0) return 0;
  remembered = *place;
  // A chapter that moved from entry 3 to 5 is kept as 5, so ResumeTopLine(5) finds its page.
  remembered->entry = entry;
  return entry;
}

int64_t ResumeTopLine(int entry) {
  if (!Active() || !remembered || remembered->entry != entry) return 1;
  return remembered->top_line;
}

void RememberPlace(int entry, int64_t top_line) { RememberPlace(entry, ChapterFiles[entry].str(), top_line); }

void RememberPlace(int entry, const std::string& chapter, int64_t top_line) {
  if (!Active()) return;
  remembered = ReadingPlace{BookKey, entry, chapter, std::max<int64_t>(1, top_line)};
  const ReadingPlace place = *remembered;
  std::string problem;
  const bool ok = ReadingState->Update(
      [&place](StateRecords& records) {
        // Removing the old place before adding the new one leaves one per book; other books'
        // places stay.
        std::erase_if(records.places, [&](const ReadingPlace& p) { return p.book == place.book; });
        records.places.push_back(place);
      },
      &problem);
  // The place in memory stands even when saving fails, so resuming still works within this run.
  if (!ok) StateProblem = problem;
}

}  // namespace quire
