// Byte offsets of the window starts of a chapter (file lines 1, 301, 601,
// ...) in a fixed amount of memory, however long the chapter: every start
// is kept while there is room, and when the table fills, every second one
// is dropped and only every second one is kept from then on. A line between
// two kept starts is reached by seeking to the one before it and counting
// lines on, which a fast line count keeps cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quire {

class CheckpointIndex {
 public:
  // Window starts lie `spacing` lines apart; at most `capacity` are kept.
  CheckpointIndex(int64_t spacing, size_t capacity);

  void Clear();
  // Notes where file line `line` starts; ignored unless the line is a
  // window start that the current stride keeps.
  void Record(int64_t line, uint64_t offset);
  // The last kept window start at or before `line`: its line and offset.
  // False when none at or before it is known.
  bool Nearest(int64_t line, int64_t& start_line, uint64_t& offset) const;

  // Lines between two kept starts; a power of two times the spacing.
  int64_t stride_lines() const { return spacing_ * stride_; }
  size_t capacity() const { return capacity_; }
  size_t kept() const { return offsets_.size(); }

 private:
  static constexpr uint64_t Unknown = ~uint64_t{0};

  int64_t spacing_;
  size_t capacity_;
  int64_t stride_ = 1;             // window starts per kept entry
  std::vector<uint64_t> offsets_;  // [i]: offset of window start i * stride_, or Unknown
};

}  // namespace quire
