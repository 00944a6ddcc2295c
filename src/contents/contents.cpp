/*
 * Finds the chapters of a text by cutting the source into pieces of equal size, recording the
 * lines of each piece apart from the others, and feeding the records in file order to an Assembly,
 * which makes the Contents. Worker threads and the caller share one PieceScan: workers take piece
 * numbers and leave records in a map, and the caller takes them out in order. Without workers the
 * caller records each piece itself. Text already in memory goes through the same recorder and
 * assembly as a single piece.
 */
#include "contents/contents.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "contents/assemble.h"
#include "contents/line_records.h"
#include "system/scan_threads.h"

namespace quire {

using contents::LineRecorder;
using contents::PieceRecords;

namespace {

constexpr int MostThreads = 8;
constexpr size_t ThreadStack = size_t{256} << 10;

// Only the name is folded, so the ending must be given in lower case: "NOTES.MD" matches ".md".
bool EndsWithFolded(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  for (size_t i = 0; i < ending.size(); ++i) {
    char c = name[name.size() - ending.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

// The pieces of one source, recorded by the threads in turn and read in
// file order by the caller as they come in. Only a few pieces run ahead of
// the one read next, so that what is held stays small.
class PieceScan {
 public:
  // An unknown size (the largest uint64_t) or 0 gives one piece, read until the source ends.
  // Otherwise the division rounds up: 10 MiB in pieces of 4 MiB makes 3.
  PieceScan(ChapterSource& source, TextKind kind, const ScanShape& shape, uint64_t size)
      : source_(source),
        kind_(kind),
        piece_bytes_(std::max<uint64_t>(shape.piece_bytes, 1)),
        read_bytes_(std::max<size_t>(shape.read_bytes, 1)),
        pieces_(size == std::numeric_limits<uint64_t>::max() || size == 0 ? 1
                                                                          : (size + piece_bytes_ - 1) / piece_bytes_) {}

  uint64_t pieces() const { return pieces_; }
  // At least 1, or no worker could ever take a piece. Set before the workers start, as it takes no
  // lock.
  void AllowAhead(uint64_t pieces) { ahead_ = std::max<uint64_t>(pieces, 1); }

  // A thread's work: pieces recorded until none is left or none is wanted.
  void Work() {
    std::vector<char> buffer(read_bytes_);
    for (;;) {
      uint64_t piece = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // With ahead_ 4 and nothing read yet, pieces 0 to 3 may be taken; piece 4 waits until the
        // caller has taken piece 0.
        room_.wait(lock, [&] { return stopped_ || next_ >= pieces_ || next_ < read_ + ahead_; });
        if (stopped_ || next_ >= pieces_) return;
        piece = next_++;
      }
      // Recorded outside the lock, so that the threads read at the same time.
      PieceRecords records = Record(piece, buffer);
      std::lock_guard<std::mutex> lock(mutex_);
      done_.emplace(piece, std::move(records));
      ready_.notify_all();
    }
  }

  // The caller's part: each piece in order, as soon as it is recorded (by
  // the caller itself when no thread helps).
  Contents Assemble(bool helped) {
    contents::Assembly assembly(kind_);
    std::vector<char> buffer(helped ? 0 : read_bytes_);
    for (uint64_t piece = 0; piece < pieces_; ++piece) {
      PieceRecords records;
      if (helped) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Pieces may be finished out of order; the caller waits for just this one. Numbers are
        // handed out in order, so it is taken before any later piece.
        ready_.wait(lock, [&] { return done_.count(piece) > 0; });
        records = std::move(done_[piece]);
        done_.erase(piece);
        ++read_;
        room_.notify_all();
      } else {
        records = Record(piece, buffer);
      }
      if (!assembly.Add(std::move(records))) break;
    }
    // When the text ends early, workers waiting for room must be woken to return, or joining them
    // would hang.
    Stop();
    return assembly.Finish();
  }

  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    room_.notify_all();
  }

 private:
  PieceRecords Record(uint64_t piece, std::vector<char>& buffer) {
    const uint64_t from = piece * piece_bytes_;
    // The last piece has no limit, so bytes added since the size was taken are read too.
    const uint64_t limit = piece + 1 == pieces_ ? std::numeric_limits<uint64_t>::max() : from + piece_bytes_;
    // The recorder is given the byte before the piece, 0 at the start of the file.
    char before = 0;
    if (from > 0 && source_.ReadAt(from - 1, &before, 1) != 1) return PieceRecords{};  // the source is shorter now
    LineRecorder recorder(kind_, from, limit, before);
    uint64_t at = from;
    for (;;) {
      const size_t n = source_.ReadAt(at, buffer.data(), buffer.size());
      if (n == 0 || !recorder.Feed(buffer.data(), n)) break;
      at += n;
    }
    return recorder.Finish();
  }

  ChapterSource& source_;
  const TextKind kind_;
  const uint64_t piece_bytes_;
  const size_t read_bytes_;
  const uint64_t pieces_;
  uint64_t ahead_ = 1;
  std::mutex mutex_;
  std::condition_variable room_;   // a thread may take the next piece
  std::condition_variable ready_;  // a piece is recorded
  uint64_t next_ = 0;              // the next piece to record
  uint64_t read_ = 0;              // pieces the caller has read
  bool stopped_ = false;
  std::map<uint64_t, PieceRecords> done_;  // recorded, not yet read
};

void* WorkerMain(void* scan) {
  static_cast<PieceScan*>(scan)->Work();
  return nullptr;
}

int ThreadsFor(const ChapterSource& source, const ScanShape& shape, uint64_t pieces) {
  // 0 means that the caller does all the recording.
  if (!source.ConcurrentReads() || pieces < 2) return 0;
  int threads = shape.threads;
  if (threads < 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(threads, 0, static_cast<int>(std::min<uint64_t>(pieces, MostThreads)));
}

}  // namespace

TextKind TextKindFor(std::string_view file_name) {
  return EndsWithFolded(file_name, ".md") || EndsWithFolded(file_name, ".markdown") ? TextKind::Markdown
                                                                                    : TextKind::Plain;
}

TextRange Contents::ChapterRange(size_t i) const {
  if (i >= entries.size()) return {};
  const uint64_t end = i + 1 < entries.size() ? entries[i + 1].offset : body.end;
  return {entries[i].offset, end};
}

Contents FindContents(ChapterSource& source, TextKind kind, const ScanShape& shape) {
  PieceScan scan(source, kind, shape, source.SizeNow());
  const int threads = ThreadsFor(source, shape, scan.pieces());
  scan.AllowAhead(static_cast<uint64_t>(threads));
  std::vector<pthread_t> started;
  if (threads > 0) {
    ScanThreadStarter starter(ThreadStack);
    for (int i = 0; i < threads; ++i) {
      pthread_t thread;
      if (!starter.Start(&WorkerMain, &scan, &thread)) break;
      started.push_back(thread);
    }
  }
  // If no thread could be started the caller works alone; if only some could, they share all the
  // pieces.
  Contents contents = scan.Assemble(!started.empty());
  // The workers use scan, which lives on this stack, so they must end before it goes.
  for (const pthread_t thread : started) pthread_join(thread, nullptr);
  return contents;
}

Contents FindContents(std::string_view bytes, TextKind kind) {
  LineRecorder recorder(kind, 0, std::numeric_limits<uint64_t>::max(), 0);
  recorder.Feed(bytes.data(), bytes.size());
  contents::Assembly assembly(kind);
  assembly.Add(recorder.Finish());
  return assembly.Finish();
}

}  // namespace quire
