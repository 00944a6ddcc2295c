// Byte offsets of line starts of a chapter, in a fixed amount of memory
// however long the chapter: the window starts a reading passes (file lines
// 1, 301, 601, ...) and the line starts a fast walk notes as it goes. While
// there is room every noted start at least `spacing` lines after the last
// kept one is kept; when the table fills, every second entry is dropped and
// the spacing doubles. A line between two kept starts is reached by seeking
// to the one before it and counting lines on, which a fast line count keeps
// cheap.
// Internal to viewer/: no other folder includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/page_allocator.h"

namespace quire {

class CheckpointIndex {
 public:
  // Starts are kept at least `spacing` lines apart; at most `capacity`.
  CheckpointIndex(int64_t spacing, size_t capacity);

  void Clear();
  // Notes that file line `line` starts at `offset`. Kept when it lies at
  // least the current spacing after the last kept start; a line at or
  // before that one adds nothing.
  void Record(int64_t line, uint64_t offset);
  // The last kept start at or before `line`: its line and offset. False
  // when none at or before it is known.
  bool Nearest(int64_t line, int64_t& start_line, uint64_t& offset) const;

  int64_t spacing() const { return spacing_; }
  size_t capacity() const { return capacity_; }
  size_t kept() const { return starts_.size(); }

 private:
  struct Start {
    int64_t line;
    uint64_t offset;
  };

  int64_t first_spacing_;
  int64_t spacing_;
  size_t capacity_;
  PageVector<Start> starts_;  // by line, ascending
};

}  // namespace quire
