#include "viewer/checkpoint_index.h"

#include <algorithm>

namespace quire {

CheckpointIndex::CheckpointIndex(int64_t spacing, size_t capacity)
    : first_spacing_(spacing), spacing_(spacing), capacity_(capacity < 2 ? 2 : capacity) {}

void CheckpointIndex::Clear() {
  spacing_ = first_spacing_;
  starts_.clear();
  starts_.shrink_to_fit();
}

void CheckpointIndex::Record(int64_t line, uint64_t offset) {
  if (line < 1) return;
  if (!starts_.empty() && line < starts_.back().line + spacing_) return;
  if (starts_.size() == capacity_) {
    // Full: every second entry goes, the first one stays.
    size_t kept = 0;
    for (size_t i = 0; i < starts_.size(); i += 2) starts_[kept++] = starts_[i];
    starts_.resize(kept);
    spacing_ *= 2;
    if (line < starts_.back().line + spacing_) return;
  }
  // The whole table at once: its pages are only taken as entries fill them,
  // and no outgrown smaller copies are left behind in the heap.
  if (starts_.capacity() < capacity_) starts_.reserve(capacity_);
  starts_.push_back({line, offset});
}

bool CheckpointIndex::Nearest(int64_t line, int64_t& start_line, uint64_t& offset) const {
  // The first start after `line`; the one before it is the answer.
  const auto after =
      std::upper_bound(starts_.begin(), starts_.end(), line, [](int64_t l, const Start& s) { return l < s.line; });
  if (after == starts_.begin()) return false;
  start_line = std::prev(after)->line;
  offset = std::prev(after)->offset;
  return true;
}

}  // namespace quire
