#include "viewer/chunk_scan.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>

#include "system/page_allocator.h"
#include "system/scan_threads.h"
#include "text/byte_scan.h"
#include "text/line_rule.h"
#include "viewer/folded_finder.h"

namespace quire {

namespace {

constexpr size_t PieceBytes = size_t{1} << 16;  // read at a time: stays in the processor's cache
// Three besides the caller's: four threads read a chunk as fast as the page
// cache hands it over here, and more only take processors from others and
// a read buffer each.
constexpr int MostThreads = 3;
constexpr size_t ThreadStack = size_t{256} << 10;

}  // namespace

// What one thread scans with. Built by the caller's thread, so that the
// scanning threads never allocate.
struct ChunkScan::Worker {
  Worker(std::string_view text, bool searching, TextEncoding encoding) : buffer(PieceBytes + text.size()) {
    if (searching) finder.emplace(text, encoding);
  }
  ChunkScan* scan = nullptr;
  PageVector<char> buffer;
  std::optional<FoldedFinder> finder;
};

ChunkScan::ChunkScan(ChapterSource& source, uint64_t from, uint64_t to, const std::string_view* upper_text, int threads,
                     uint64_t chunk_bytes, TextEncoding encoding)
    : source_(source),
      chunk_bytes_(std::max<uint64_t>(chunk_bytes, 1)),
      from_(from),
      chunks_(to > from ? (to - from + chunk_bytes_ - 1) / chunk_bytes_ : 0),
      to_(to),
      text_(upper_text ? *upper_text : std::string_view()),
      searching_(upper_text && !upper_text->empty()),
      encoding_(encoding) {
  workers_.push_back(std::make_unique<Worker>(text_, searching_, encoding_));
  threads = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(std::max(threads, 0)), chunks_ / 2));
  if (threads == 0) return;
  ring_.resize(static_cast<size_t>(threads) * 4);
  filled_.assign(ring_.size(), false);
  ScanThreadStarter starter(ThreadStack);
  for (int i = 0; i < threads; ++i) {
    auto worker = std::make_unique<Worker>(text_, searching_, encoding_);
    worker->scan = this;
    pthread_t thread;
    if (!starter.Start(&ChunkScan::WorkerMain, worker.get(), &thread)) break;
    threads_.push_back(thread);
    workers_.push_back(std::move(worker));
  }
}

ChunkScan::~ChunkScan() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  for (pthread_t thread : threads_) pthread_join(thread, nullptr);
}

int ChunkScan::ThreadsFor(const ChapterSource& source) {
  if (!source.ConcurrentReads()) return 0;
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors - 1, 0, MostThreads);
}

void* ChunkScan::WorkerMain(void* worker) {
  auto* w = static_cast<Worker*>(worker);
  w->scan->Work(*w);
  return nullptr;
}

void ChunkScan::Work(Worker& worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    room_.wait(lock, [&] { return stopping_ || claimed_ >= chunks_ || claimed_ < taken_ + ring_.size(); });
    if (stopping_ || claimed_ >= chunks_) return;
    const uint64_t chunk = claimed_++;
    lock.unlock();
    ChunkFacts facts;
    Examine(chunk, worker, facts);
    lock.lock();
    ring_[chunk % ring_.size()] = facts;
    filled_[chunk % ring_.size()] = true;
    ready_.notify_all();
  }
}

bool ChunkScan::Next(ChunkFacts& facts) {
  if (taken_ >= chunks_) return false;
  if (threads_.empty()) {
    Examine(taken_++, *workers_[0], facts);
    return true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t slot = taken_ % ring_.size();
  while (!filled_[slot]) {
    // Rather than wait, the caller's thread scans the next chunk itself
    // while there is one to claim.
    if (claimed_ < chunks_ && claimed_ < taken_ + ring_.size()) {
      const uint64_t chunk = claimed_++;
      lock.unlock();
      ChunkFacts own;
      Examine(chunk, *workers_[0], own);
      lock.lock();
      ring_[chunk % ring_.size()] = own;
      filled_[chunk % ring_.size()] = true;
      continue;
    }
    ready_.wait(lock);
  }
  facts = ring_[slot];
  filled_[slot] = false;
  ++taken_;
  lock.unlock();
  room_.notify_all();
  return true;
}

void ChunkScan::FeedDecodedRunOn(FoldedFinder& finder, uint64_t at, char* buffer) {
  // Characters may take several bytes, or none of the cells: the bytes are
  // shown to the finder one at a time until the character begun in the
  // chunk is finished and enough cells after it are in, and no more, so
  // that no text lying wholly beyond the chunk counts as its own.
  bool finished = finder.between_characters();
  uint64_t wanted = finder.cells() + text_.size() - 1;
  constexpr size_t Step = 64;
  while (true) {
    const size_t got = source_.ReadAt(at, buffer, Step);
    for (size_t i = 0; i < got; ++i) {
      if (finished && finder.cells() >= wanted) return;
      finder.Feed(std::string_view(buffer + i, 1));
      if (finder.found()) return;
      if (!finished && finder.between_characters()) {
        finished = true;
        wanted = finder.cells() + text_.size() - 1;
      }
    }
    if (finished && finder.cells() >= wanted) return;
    if (got < Step) return;
    at += got;
  }
}

void ChunkScan::FeedDecoded(Worker& worker, uint64_t begin, uint64_t size) {
  char* buffer = worker.buffer.data();
  for (uint64_t done = 0; done < size && !worker.finder->found();) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(PieceBytes, size - done));
    const size_t got = source_.ReadAt(begin + done, buffer, want);
    worker.finder->Feed(std::string_view(buffer, got));
    if (got < want) return;
    done += got;
  }
}

void ChunkScan::Examine(uint64_t chunk, Worker& worker, ChunkFacts& facts) {
  facts = ChunkFacts();
  facts.begin = from_ + chunk * chunk_bytes_;
  facts.size = std::min(chunk_bytes_, to_ - facts.begin);
  if (worker.finder) worker.finder->Reset();
  char* buffer = worker.buffer.data();
  // A decoded text is looked for only in a chunk where a character that
  // shows its first character starts: the others are not decoded at all.
  const bool decoding = worker.finder && worker.finder->decoding();
  bool may_start = false;
  uint64_t fed = 0;  // bytes before the text's end
  uint64_t done = 0;
  bool short_read = false;
  while (done < facts.size) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(PieceBytes, facts.size - done));
    const size_t got = source_.ReadAt(facts.begin + done, buffer, want);
    uint64_t found = 0;
    size_t text_end = got;
    FindNthBefore(buffer, got, LineEndByte, TextEndByte, ~uint64_t{0}, found, text_end);
    if (found > 0 && facts.first_line_start == ChunkFacts::NoStart) {
      const auto cr =
          static_cast<size_t>(static_cast<const char*>(std::memchr(buffer, LineEndByte, text_end)) - buffer);
      // A CR at the piece's very end leaves its LF unseen: no start noted.
      if (cr + 1 < got)
        facts.first_line_start = facts.begin + done + cr + 1 + (buffer[cr + 1] == LineEndFollower ? 1 : 0);
    }
    facts.line_ends += found;
    if (decoding) {
      may_start = may_start || worker.finder->MayStartIn(std::string_view(buffer, text_end));
    } else if (worker.finder) {
      worker.finder->Feed(std::string_view(buffer, text_end));
    }
    fed = done + text_end;
    done += got;
    if (text_end < got) {
      facts.text_ends = true;
      break;
    }
    if (got < want) {
      short_read = true;
      break;
    }
  }
  facts.whole = !short_read;
  if (decoding && !may_start) return;
  if (decoding) FeedDecoded(worker, facts.begin, fed);
  // A text that starts near the chunk's end runs on into the next chunk:
  // as many characters as it has, less one, are read on.
  if (worker.finder && facts.whole && !facts.text_ends && !worker.finder->found() && text_.size() > 1) {
    const uint64_t after = facts.begin + facts.size;
    if (worker.finder->decoding()) {
      FeedDecodedRunOn(*worker.finder, after, buffer);
    } else {
      const size_t got = source_.ReadAt(after, buffer, text_.size() - 1);
      worker.finder->Feed(std::string_view(buffer, got));
    }
  }
  facts.may_hold = worker.finder && worker.finder->found();
}

}  // namespace quire
