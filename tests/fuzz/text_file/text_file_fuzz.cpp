// The chapter reader over any text, held against the reading rule worked
// out on its own. Input: one byte that says how long the text is (the rest
// of the input tiled up to just below or beyond the 64 KiB read buffer, or
// several times it) and where it is read from (a file, a byte range of a
// larger file as an archive member is, or memory), one byte that places the
// end near the buffer's, one byte for how many operations of two bytes
// follow, the operations, then the text's bytes.
//
// Properties: every read line and read position is the rule's; skipping n
// lines at once equals n single skips, in the count, the position and the
// bytes shown on the way; a seek back to a line start read before
// reproduces the lines from there; the end test agrees with the rule.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "text/bounded_string.h"
#include "text/chapter_source.h"
#include "text/text_file.h"

namespace {

using quire::TextFile;
using quire::fuzz::MemorySource;

// Opens `file` on the text, from where `how` says.
void OpenText(TextFile& file, const std::string& bytes, uint8_t how) {
  switch (how % 3) {
    case 0: {
      const std::string path = quire::fuzz::WriteScratch("CHAP.TXT", bytes);
      FUZZ_CHECK(file.Open(path), "cannot open %s", path.c_str());
      break;
    }
    case 1: {
      // Other bytes around the text, CRs and 26s among them, that must
      // never be read.
      const size_t before = how % 7 * 1000 + how % 2;
      const std::string around(before, (how & 1) ? '\r' : '\x1a');
      const std::string path = quire::fuzz::WriteScratch("ARCHIVE.ZIP", around + bytes + "\rafter\r");
      auto source = quire::FileRangeSource::Open(path, before, bytes.size());
      FUZZ_CHECK(source != nullptr, "cannot open %s", path.c_str());
      file.Open(std::move(source), path);
      break;
    }
    default:
      file.Open(std::make_unique<MemorySource>(bytes), "in memory");
      break;
  }
}
using quire::fuzz::Choices;
using quire::fuzz::LineModel;

std::string FileFrom(std::string_view body, int length_mode, size_t near) {
  switch (length_mode) {
    case 0:
      return std::string(body);
    case 1:
      return quire::fuzz::Tiled(body, 65536 - 128 + near);  // across the first refill
    case 2:
      return quire::fuzz::Tiled(body, 3 * 65536 - 128 + near);  // several refills
    default:
      return quire::fuzz::Tiled(body, near * 97);  // a few pages
  }
}

struct Reader {
  TextFile file;
  const LineModel* model = nullptr;
  size_t read = 0;                     // lines of the model read so far
  std::vector<size_t> seen_starts{0};  // line counts at which the position was seen

  void CheckPosition(const char* after) {
    FUZZ_CHECK(file.Position() == model->PositionAfter(read), "after %s with %zu lines read: position %llu, want %llu",
               after, read, static_cast<unsigned long long>(file.Position()),
               static_cast<unsigned long long>(model->PositionAfter(read)));
    seen_starts.push_back(read);
  }

  template <size_t N>
  void ReadLine() {
    quire::BoundedString<N> line;
    file.ReadLine(line);
    const std::string want = read < model->count() ? model->lines[read].substr(0, N) : std::string();
    FUZZ_CHECK(line.view() == want, "line %zu read as %zu bytes, want %zu", read + 1, line.length(), want.size());
    if (read < model->count()) ++read;
    CheckPosition("ReadLine");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Choices in(data, size);
  const uint8_t kind = in.Byte();
  const int length_mode = kind & 3;
  const size_t near = in.Byte();
  const std::string_view script = in.Take(2 * (in.Byte() % 48));
  Choices ops(reinterpret_cast<const uint8_t*>(script.data()), script.size());
  const std::string bytes = FileFrom(in.Rest(), length_mode, near);
  const LineModel model = quire::fuzz::ModelLines(bytes);

  Reader r;
  r.model = &model;
  OpenText(r.file, bytes, static_cast<uint8_t>(kind >> 2));
  TextFile twin;  // takes single steps where the reader skips many
  FUZZ_CHECK(twin.OpenCopyOf(r.file), "cannot read the text a second time");

  while (!ops.empty()) {
    const uint8_t op = ops.Byte();
    const uint8_t arg = ops.Byte();
    switch (op % 8) {
      case 0:
        r.ReadLine<79>();
        break;
      case 1:
        r.ReadLine<255>();
        break;
      case 2:
        r.ReadLine<12>();
        break;
      case 3:
        r.file.SkipLine();
        if (r.read < model.count()) ++r.read;
        r.CheckPosition("SkipLine");
        break;
      case 4: {
        // Many lines at once against as many single steps of the twin.
        const uint64_t n = (op & 0x80) ? static_cast<uint64_t>(arg) * arg : arg % 8;
        const uint64_t from = r.file.Position();
        twin.Seek(from);
        uint64_t singles = 0;
        while (singles < n && !twin.AtEnd()) {
          twin.SkipLine();
          ++singles;
        }
        std::string shown;
        const uint64_t skipped = r.file.SkipLines(n, [&](std::string_view b) { shown.append(b); });
        FUZZ_CHECK(skipped == singles, "SkipLines(%llu) from %llu skipped %llu, single skips %llu",
                   static_cast<unsigned long long>(n), static_cast<unsigned long long>(from),
                   static_cast<unsigned long long>(skipped), static_cast<unsigned long long>(singles));
        FUZZ_CHECK(r.file.Position() == twin.Position(), "SkipLines(%llu) ends at %llu, single skips at %llu",
                   static_cast<unsigned long long>(n), static_cast<unsigned long long>(r.file.Position()),
                   static_cast<unsigned long long>(twin.Position()));
        FUZZ_CHECK(shown == std::string_view(bytes).substr(from, r.file.Position() - from),
                   "SkipLines showed %zu bytes, passed over %llu", shown.size(),
                   static_cast<unsigned long long>(r.file.Position() - from));
        r.read = std::min<size_t>(model.count(), r.read + skipped);
        r.CheckPosition("SkipLines");
        break;
      }
      case 5: {
        // Back (or on) to a line start seen before, then read from there.
        const size_t to = r.seen_starts[arg % r.seen_starts.size()];
        r.file.Seek(model.PositionAfter(to));
        r.read = to;
        r.CheckPosition("Seek");
        r.ReadLine<79>();
        break;
      }
      case 6:
        r.file.Rewind();
        r.read = 0;
        r.CheckPosition("Rewind");
        break;
      default: {
        const bool at_end = r.file.AtEnd();
        FUZZ_CHECK(at_end == (r.read == model.count()), "AtEnd says %d with %zu of %zu lines read", at_end, r.read,
                   model.count());
        r.CheckPosition("AtEnd");
        break;
      }
    }
  }
  // Whatever happened before, the rest reads as the rule says: the last
  // few hundred lines one by one, the many before them at once.
  if (model.count() > r.read + 500) {
    const uint64_t skip = model.count() - r.read - 300;
    FUZZ_CHECK(r.file.SkipLines(skip) == skip, "could not skip %llu of the lines left",
               static_cast<unsigned long long>(skip));
    r.read += skip;
    r.CheckPosition("SkipLines");
  }
  while (!r.file.AtEnd()) r.ReadLine<255>();
  FUZZ_CHECK(r.read == model.count(), "the file ended after %zu of %zu lines", r.read, model.count());
  return 0;
}
