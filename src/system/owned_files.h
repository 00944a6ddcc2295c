// Private files and folders named after the process that made them
// (PREFIX, its process id, "-" and mkstemp's six characters), so that what
// a process killed outright left behind is known for a leftover and
// removed later, by whoever comes next.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace quire {

// The folder private copies are made in: TMPDIR, else /tmp.
std::string TemporaryFolder();

// What the program keeps there while it runs: a ZIP book's files copied
// for its programs (a folder), and a batch file made ready for the shell.
inline constexpr std::string_view BookCopyPrefix = "quire-book-";
inline constexpr std::string_view BatchCopyPrefix = "quire-batch-";

// The template mkstemp or mkdtemp fills in: prefix, this process's id,
// "-XXXXXX".
std::string OwnedTemplate(std::string_view prefix);

// The process id that `name` (a name within a folder) says made it, or 0
// when it is no name OwnedTemplate(prefix) gives.
pid_t OwnerOf(std::string_view name, std::string_view prefix);

// Whether the process with this id is gone: kill(pid, 0) says ESRCH.
bool ProcessGone(pid_t pid);

// Removes from `dir` the private files (or, with `folders`, the private
// folders and all under them) that OwnedTemplate(prefix) named, whose
// owner is gone or is this very process, so call it only while this
// process holds none of its own there. Only what is unmistakably this
// user's is touched: no link, this user's own, for nobody else to read.
void RemoveAbandoned(const std::string& dir, std::string_view prefix, bool folders);

// At start: the copies of readers that were killed outright, removed from
// the temporary folder.
void RemoveAbandonedCopies();

}  // namespace quire
