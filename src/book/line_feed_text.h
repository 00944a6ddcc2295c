// A text file as most are written today, its lines ended by a line feed
// alone. A book's chapters end their lines with a carriage return, and a
// line feed by itself is a character of the line; read through this source,
// a line feed that does not follow a carriage return reads as one, so such
// a file shows one line a line. Every byte keeps its offset.
#pragma once

#include <memory>

#include "text/chapter_source.h"

namespace quire {

std::unique_ptr<ChapterSource> LineFeedText(std::unique_ptr<ChapterSource> bytes);

}  // namespace quire
