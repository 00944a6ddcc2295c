// A scan ahead of a forward walk over a long chapter: the bytes from the
// read position on, cut into chunks of 1 MiB, each read and examined on its
// own (several at a time on other threads where the source allows), and
// handed back in file order with what the walk needs to know of it: how
// many line ends it holds, whether the text ends in it, whether a search
// text may start in it, and where its first line starts.
// Internal to viewer/: no other folder includes it.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "text/chapter_source.h"
#include "text/text_encoding.h"

namespace quire {

class FoldedFinder;

struct ChunkFacts {
  static constexpr uint64_t NoStart = ~uint64_t{0};

  uint64_t begin = 0;                   // offset of the chunk's first byte
  uint64_t size = 0;                    // bytes of the chunk
  bool whole = false;                   // the source held all of them (or the text ended in it)
  uint64_t line_ends = 0;               // CRs in it before any 26
  bool text_ends = false;               // a 26 in it ends the text
  bool may_hold = false;                // the search text may start in it
  uint64_t first_line_start = NoStart;  // just after its first CR and the LF after that, inside it
};

class ChunkScan {
 public:
  static constexpr uint64_t ChunkBytes = uint64_t{1} << 20;

  // Scans [from, to) of `source`, for `upper_text` too when it is given
  // (not empty) among the characters the bytes show as in `encoding`, on
  // up to `threads` threads besides the caller's (none: the caller's own
  // thread scans each chunk as it asks for it), which scans too while it
  // waits.
  ChunkScan(ChapterSource& source, uint64_t from, uint64_t to, const std::string_view* upper_text, int threads,
            uint64_t chunk_bytes = ChunkBytes, TextEncoding encoding = TextEncoding::Cp437);
  ~ChunkScan();
  ChunkScan(const ChunkScan&) = delete;
  ChunkScan& operator=(const ChunkScan&) = delete;

  // The next chunk in file order; false when none is left.
  bool Next(ChunkFacts& facts);

  // Threads worth using on a source: none when it cannot be read
  // concurrently, else some of the machine's processors.
  static int ThreadsFor(const ChapterSource& source);

 private:
  struct Worker;
  static void* WorkerMain(void* worker);

  void Examine(uint64_t chunk, Worker& worker, ChunkFacts& facts);
  // Feeds the decoded characters after a chunk that a text starting in it
  // could still need.
  void FeedDecodedRunOn(FoldedFinder& finder, uint64_t at, char* buffer);
  // Feeds the `size` bytes of a chunk from `begin` to the worker's finder,
  // read again.
  void FeedDecoded(Worker& worker, uint64_t begin, uint64_t size);
  void Work(Worker& worker);

  ChapterSource& source_;
  uint64_t chunk_bytes_;
  uint64_t from_;
  uint64_t chunks_;
  uint64_t to_;
  std::string_view text_;
  bool searching_;
  TextEncoding encoding_;

  std::vector<std::unique_ptr<Worker>> workers_;  // [0] is the caller's own
  std::vector<pthread_t> threads_;

  // Chunks in flight: a ring of results, claimed in order by the threads.
  std::mutex mutex_;
  std::condition_variable ready_;  // a result came in
  std::condition_variable room_;   // a result was taken
  std::vector<ChunkFacts> ring_;
  std::vector<bool> filled_;
  uint64_t claimed_ = 0;  // chunks handed to threads
  uint64_t taken_ = 0;    // chunks handed back by Next
  bool stopping_ = false;
};

}  // namespace quire
