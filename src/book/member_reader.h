// Reading one member of a ZIP archive in place, as a chapter source: stored
// members are read as a byte range of the archive file (through the library
// when their place in it cannot be told); deflated members keep a few inflate
// checkpoints so that going back costs at most a short stretch of
// inflating, never the whole member in memory. Every member's checksum and
// length are checked when its end is first reached.
// Internal to book/: no other folder includes it.
#pragma once

#include <zip.h>

#include <memory>
#include <string>

#include "text/chapter_source.h"

namespace quire {

// A reader over the member at `index` in the archive's own list; null when
// it cannot be opened at all (encrypted, or the archive refuses it).
// `archive_path` is the file the library opened.
std::unique_ptr<ChapterSource> OpenMemberAtIndex(const std::shared_ptr<zip_t>& archive, const std::string& archive_path,
                                                 zip_uint64_t index);

// Inflate checkpoints are kept at least this far apart, doubling the
// distance whenever more than MaxCheckpoints would be needed: memory stays
// bounded by MaxCheckpoints windows of 32 KiB whatever the member's length.
constexpr uint64_t FirstCheckpointSpacing = 512 * 1024;
constexpr size_t MaxCheckpoints = 64;

}  // namespace quire
