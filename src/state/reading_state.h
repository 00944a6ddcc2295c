// What the reader leaves behind between runs: the place last read in each
// book and the bookmarks, kept in one file of the state directory. Every
// change is made under a lock on what the file holds at that moment, so
// readers of several books (or several readers of one) never undo each
// other's changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quire {

// The chapter last read in a book and the file line at the top of its page.
struct ReadingPlace {
  std::string book;     // the book's key: its real path, or how an archive is known
  int entry = 0;        // the menu entry, 1-based
  std::string chapter;  // that entry's file name, so an edited menu is noticed
  int64_t top_line = 1;
};

// A page the reader marked, with the name given (maybe empty).
struct Bookmark {
  std::string book;
  std::string chapter;
  int64_t top_line = 1;
  std::string name;
};

struct StateRecords {
  std::vector<ReadingPlace> places;
  std::vector<Bookmark> bookmarks;
};

class StateStore {
 public:
  explicit StateStore(std::string directory);

  const std::string& file_path() const { return file_; }

  // What the file holds. A missing file holds nothing; an unreadable or
  // damaged one is ignored (its damaged lines, or all of it when it is not
  // a state file at all) with a one-line reason in *warning. Once an
  // Update has found the file not understood, what this run keeps instead.
  StateRecords Load(std::string* warning) const;
  // Under the lock: reads the file as it is now, lets `change` edit it and
  // writes the result to a temporary file renamed into place, removing
  // temporary files that writers killed before their rename left. False,
  // with a one-line reason in *problem, when that fails; the file is then
  // as it was. A file that cannot be read or is no state file this version
  // reads is never written over: the change is kept for this run only.
  bool Update(const std::function<void(StateRecords&)>& change, std::string* problem);

 private:
  enum class FileRead { Missing, Understood, NotUnderstood };
  FileRead ReadFile(StateRecords* records, std::string* warning) const;

  std::string directory_;
  std::string file_;
  bool held_ = false;    // the file is not understood; the state lives in memory_
  StateRecords memory_;  // this run's records while held_
};

// The key a book's reading state is kept under: the real path of its
// directory; for an archive its real path and its size, so that another
// archive put in its place starts afresh. Empty when the path does not
// resolve.
std::string BookKeyOf(const std::string& path);

// The store in use and the key of the book open; null when the reader
// keeps no state.
extern StateStore* ReadingState;
extern std::string BookKey;
// The last thing that went wrong with the state while the screen was in
// use, for the entry point to report when the terminal is back.
extern std::string StateProblem;

}  // namespace quire
