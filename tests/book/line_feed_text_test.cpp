/*
 * Checks that LineFeedText makes text with bare line feeds readable as lines while leaving pairs
 * of carriage return and line feed as they are. Lines reads a whole file through it with TextFile;
 * the last test compares the bytes read from each offset.
 */
#include "book/line_feed_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "text/text_file.h"
#include "zip_fixture.h"

namespace quire::testing {
namespace {

std::vector<std::string> Lines(const std::string& path) {
  TextFile file;
  file.Open(LineFeedText(FileRangeSource::Open(path)), path);
  std::vector<std::string> lines;
  BoundedString<80> line;
  while (!file.AtEnd()) {
    file.ReadLine(line);
    lines.push_back(line.str());
  }
  return lines;
}

TEST(LineFeedText, ALineFeedAloneEndsALineAndACarriageReturnStillDoes) {
  TempDir dir;
  const std::string path = dir.path() + "/story.txt";
  // The last row shows that byte 1a ends the text: what follows it gives no line.
  struct Case {
    const char* bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\n\nthree", {"one", "", "three"}},
      {"one\r\n\nthree\r\rfive", {"one", "", "three", "", "five"}},
      {"end\x1a\nafter", {"end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    WriteWhole(path, c.bytes);
    EXPECT_EQ(Lines(path), c.lines);
  }
}

// A read that starts between a carriage return and its line feed keeps the
// line feed as part of that line end, as a read from the start would.
TEST(LineFeedText, AReadFromAnyOffsetSeesWhatAReadFromTheStartSees) {
  TempDir dir;
  const std::string path = dir.path() + "/story.txt";
  const std::string bytes = "a\r\nb\nc\n\nd\r\n";
  WriteWhole(path, bytes);
  std::unique_ptr<ChapterSource> source = LineFeedText(FileRangeSource::Open(path));
  std::string whole(bytes.size(), '\0');
  ASSERT_EQ(source->ReadAt(0, whole.data(), whole.size()), bytes.size());
  // A bare line feed is replaced by a carriage return, one byte for one, so offsets and size stay
  // those of the file.
  EXPECT_EQ(whole, "a\r\nb\rc\r\rd\r\n");
  // Offset 2 is the line feed after a's carriage return, the one that must not be replaced.
  for (size_t at = 1; at < bytes.size(); ++at) {
    std::string part(bytes.size() - at, '\0');
    ASSERT_EQ(source->ReadAt(at, part.data(), part.size()), part.size());
    EXPECT_EQ(part, whole.substr(at)) << "from " << at;
  }
  ASSERT_NE(source->Reopened(), nullptr);
  EXPECT_EQ(source->SizeNow(), bytes.size());
}

}  // namespace
}  // namespace quire::testing
