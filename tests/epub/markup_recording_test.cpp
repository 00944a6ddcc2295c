// A recording plays back the events it was given, text handed over in
// pieces as one, across its blocks and its lengths' sizes; played the last
// time it gives the same and keeps nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "epub/markup.h"

namespace quire::epub {
namespace {

// Every event on a line of its own, as it came.
class EventLog final : public MarkupSink {
 public:
  void Start(std::string_view name, std::span<const Attribute> attributes) override {
    log += "<" + std::string(name);
    for (const Attribute& a : attributes) log += " " + std::string(a.name) + "=" + std::string(a.value);
    log += ">\n";
  }
  void Text(std::string_view text) override { log += "text " + std::string(text) + "\n"; }
  void End(std::string_view name) override { log += "</" + std::string(name) + ">\n"; }
  std::string log;
};

// The events of a small document, given to `sink`; its text pieces of the
// sizes given, one after another, in the paragraph.
void Play(MarkupSink& sink, const std::vector<size_t>& pieces, const std::string& long_value) {
  const std::vector<Attribute> attributes = {{"id", "p1"}, {"epub:type", ""}, {"title", long_value}};
  sink.Start("body", {});
  sink.Start("p", attributes);
  char letter = 'a';
  for (const size_t size : pieces) {
    sink.Text(std::string(size, letter));
    letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
  }
  sink.Start(std::string(300, 'n'), {});
  sink.End(std::string(300, 'n'));
  sink.End("p");
  sink.Text("after");
  sink.End("body");
}

TEST(MarkupRecording, PlaysBackWhatItWasGiven) {
  struct Case {
    const char* what;
    std::vector<size_t> pieces;
    size_t value_size;
  };
  const Case cases[] = {
      {"one short text", {5}, 3},
      {"pieces whose length needs a byte more at 128", {100, 27, 1, 40}, 3},
      {"and at 16384", {16000, 383, 1, 2}, 200},
      {"a text and a value larger than a block", {40000, 60000}, 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string value(c.value_size, 'v');
    // What the recording must play: each run of pieces as one text.
    EventLog direct;
    direct.Start("body", {});
    const std::vector<Attribute> attributes = {{"id", "p1"}, {"epub:type", ""}, {"title", value}};
    direct.Start("p", attributes);
    std::string text;
    char letter = 'a';
    for (const size_t size : c.pieces) {
      text += std::string(size, letter);
      letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    }
    direct.Text(text);
    direct.Start(std::string(300, 'n'), {});
    direct.End(std::string(300, 'n'));
    direct.End("p");
    direct.Text("after");
    direct.End("body");

    MarkupRecording recording;
    Play(recording, c.pieces, value);
    EXPECT_EQ(recording.text_size(), text.size() + 5);
    for (int twice = 0; twice < 2; ++twice) {
      EventLog replayed;
      recording.Replay(replayed);
      EXPECT_EQ(replayed.log, direct.log);
    }
    EventLog last;
    recording.ReplayLastTime(last);
    EXPECT_EQ(last.log, direct.log);
    EventLog after;
    recording.Replay(after);
    EXPECT_EQ(after.log, "");
    EXPECT_EQ(recording.text_size(), 0u);
  }
}

// Many events fill many blocks, and come back in order.
TEST(MarkupRecording, ManyBlocksPlayInOrder) {
  MarkupRecording recording;
  EventLog direct;
  for (int i = 0; i < 20000; ++i) {
    const std::string id = std::to_string(i);
    const std::vector<Attribute> attributes = {{"id", id}};
    for (MarkupSink* sink : {static_cast<MarkupSink*>(&recording), static_cast<MarkupSink*>(&direct)}) {
      sink->Start("span", attributes);
      sink->Text("word " + id);
      sink->End("span");
    }
  }
  EventLog replayed;
  recording.ReplayLastTime(replayed);
  EXPECT_EQ(replayed.log, direct.log);
}

}  // namespace
}  // namespace quire::epub
