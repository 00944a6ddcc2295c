#include "contents/contents.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

#include "contents/assemble.h"
#include "contents/line_records.h"

namespace quire {

using contents::LineRecorder;
using contents::PieceRecords;

namespace {

constexpr int MostThreads = 7;
constexpr size_t ThreadStack = size_t{256} << 10;

bool EndsWithFolded(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  for (size_t i = 0; i < ending.size(); ++i) {
    char c = name[name.size() - ending.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

// The pieces of one source, handed out one at a time to whoever asks.
class PieceScan {
 public:
  PieceScan(ChapterSource& source, TextKind kind, const ScanShape& shape, uint64_t size)
      : source_(source),
        kind_(kind),
        piece_bytes_(std::max<uint64_t>(shape.piece_bytes, 1)),
        read_bytes_(std::max<size_t>(shape.read_bytes, 1)),
        pieces_(size == std::numeric_limits<uint64_t>::max() || size == 0 ? 1
                                                                          : (size + piece_bytes_ - 1) / piece_bytes_) {
    results_.resize(pieces_);
  }

  size_t pieces() const { return static_cast<size_t>(pieces_); }

  // Records pieces until none is left.
  void Work() {
    std::vector<char> buffer(read_bytes_);
    for (;;) {
      const uint64_t piece = next_.fetch_add(1);
      if (piece >= pieces_) return;
      results_[piece] = Record(piece, buffer);
    }
  }

  std::vector<PieceRecords>& results() { return results_; }

 private:
  PieceRecords Record(uint64_t piece, std::vector<char>& buffer) {
    const uint64_t from = piece * piece_bytes_;
    const uint64_t limit = piece + 1 == pieces_ ? std::numeric_limits<uint64_t>::max() : from + piece_bytes_;
    char before = 0;
    if (from > 0 && source_.ReadAt(from - 1, &before, 1) != 1) return PieceRecords{};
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
  std::atomic<uint64_t> next_{0};
  std::vector<PieceRecords> results_;
};

void* WorkerMain(void* scan) {
  static_cast<PieceScan*>(scan)->Work();
  return nullptr;
}

int ThreadsFor(const ChapterSource& source, const ScanShape& shape, size_t pieces) {
  if (!source.ConcurrentReads() || pieces < 2) return 0;
  int threads = shape.threads;
  if (threads < 0) threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, MostThreads);
  return std::min(threads, static_cast<int>(std::min<size_t>(pieces - 1, MostThreads)));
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
  std::vector<pthread_t> started;
  if (threads > 0) {
    // The threads take no signals: the program's handlers run on its own.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, ThreadStack);
    for (int i = 0; i < threads; ++i) {
      pthread_t thread;
      if (pthread_create(&thread, &attr, &WorkerMain, &scan) != 0) break;
      started.push_back(thread);
    }
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  scan.Work();
  for (const pthread_t thread : started) pthread_join(thread, nullptr);
  return contents::Assemble(scan.results(), kind);
}

Contents FindContents(std::string_view bytes, TextKind kind) {
  LineRecorder recorder(kind, 0, std::numeric_limits<uint64_t>::max(), 0);
  recorder.Feed(bytes.data(), bytes.size());
  std::vector<PieceRecords> pieces;
  pieces.push_back(recorder.Finish());
  return contents::Assemble(pieces, kind);
}

}  // namespace quire
