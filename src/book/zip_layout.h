// Where a member's bytes lie in its archive file, read from the archive's
// own records, so that a stored member can be read like a range of a file.
// Internal to book/: no other folder includes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quire {

// The offset in the archive file of the first data byte of the member at
// `index` of the central directory, whose raw name is `name`. Nothing when
// the records do not add up (an archive with bytes in front, a name that
// differs, a directory too large to hold): the member is then read through
// the ZIP library instead.
std::optional<uint64_t> MemberDataOffset(const std::string& archive, uint64_t index, const std::string& name);

}  // namespace quire
