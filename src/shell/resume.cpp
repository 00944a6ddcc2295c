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
int EntryOf(const ReadingPlace& place) {
  auto holds = [&](int entry) { return ChapterFiles[entry].view() == place.chapter; };
  if (place.entry >= 1 && place.entry < EntryCount && holds(place.entry)) return place.entry;
  for (int entry = 1; entry < EntryCount; ++entry) {
    if (holds(entry)) return entry;
  }
  return 0;
}

}  // namespace

void ResumeAtStart() {
  remembered.reset();
  if (!Active()) return;
  const StateRecords records = ReadingState->Load(nullptr);
  const auto place = std::find_if(records.places.begin(), records.places.end(),
                                  [](const ReadingPlace& p) { return p.book == BookKey; });
  if (place == records.places.end()) return;
  const int entry = EntryOf(*place);
  if (entry == 0) return;
  remembered = *place;
  remembered->entry = entry;
  MenuChoice = static_cast<int16_t>(entry);
}

int64_t ResumeTopLine(int entry) {
  if (!Active() || !remembered || remembered->entry != entry) return 1;
  return remembered->top_line;
}

void RememberPlace(int entry, int64_t top_line) {
  if (!Active()) return;
  remembered = ReadingPlace{BookKey, entry, ChapterFiles[entry].str(), std::max<int64_t>(1, top_line)};
  const ReadingPlace place = *remembered;
  std::string problem;
  const bool ok = ReadingState->Update(
      [&place](StateRecords& records) {
        std::erase_if(records.places, [&](const ReadingPlace& p) { return p.book == place.book; });
        records.places.push_back(place);
      },
      &problem);
  if (!ok) StateProblem = problem;
}

}  // namespace quire
