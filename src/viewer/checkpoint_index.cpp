#include "viewer/checkpoint_index.h"

#include <algorithm>

namespace quire {

CheckpointIndex::CheckpointIndex(int64_t spacing, size_t capacity)
    : spacing_(spacing), capacity_(capacity < 2 ? 2 : capacity) {}

void CheckpointIndex::Clear() {
  stride_ = 1;
  offsets_.clear();
  offsets_.shrink_to_fit();
}

void CheckpointIndex::Record(int64_t line, uint64_t offset) {
  if (line < 1 || (line - 1) % spacing_ != 0) return;
  const int64_t start = (line - 1) / spacing_;
  if (start % stride_ != 0) return;
  auto slot = static_cast<uint64_t>(start / stride_);
  // Full: keep every second entry, and from now on every second start.
  while (slot >= capacity_) {
    for (size_t i = 0; 2 * i < offsets_.size(); ++i) offsets_[i] = offsets_[2 * i];
    offsets_.resize((offsets_.size() + 1) / 2);
    stride_ *= 2;
    if (start % stride_ != 0) return;
    slot = static_cast<uint64_t>(start / stride_);
  }
  if (slot >= offsets_.size()) {
    if (offsets_.capacity() <= slot) offsets_.reserve(std::min(capacity_, 2 * static_cast<size_t>(slot) + 16));
    offsets_.resize(static_cast<size_t>(slot) + 1, Unknown);
  }
  offsets_[static_cast<size_t>(slot)] = offset;
}

bool CheckpointIndex::Nearest(int64_t line, int64_t& start_line, uint64_t& offset) const {
  if (line < 1 || offsets_.empty()) return false;
  const int64_t slot = (line - 1) / spacing_ / stride_;
  for (auto i = static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(slot), offsets_.size() - 1)); i >= 0;
       --i) {
    const uint64_t found = offsets_[static_cast<size_t>(i)];
    if (found == Unknown) continue;
    start_line = i * stride_ * spacing_ + 1;
    offset = found;
    return true;
  }
  return false;
}

}  // namespace quire
