// Which reader reads a file natively: expat when it reads the file whole,
// else libxml2, as it always has; without libxml2, what expat read.
#include "epub/markup.h"
#include "epub/native_markup.h"

namespace quire::epub {

Parsed RecordXml(std::string_view bytes, MarkupRecording& recording) {
  recording.Clear();
  if (ExpatReadsWhole(bytes, recording)) return Parsed::Whole;
  if (!Libxml2Loaded()) return Parsed::Damaged;  // what expat read before it stopped
  recording.Clear();
  return Libxml2Xml(bytes, recording);
}

Parsed ParseXml(std::string_view bytes, MarkupSink& sink) {
  // Recorded first: whether expat can read the file is known only at its end.
  MarkupRecording recording;
  const Parsed parsed = RecordXml(bytes, recording);
  recording.Replay(sink);
  return parsed;
}

Parsed ParseHtml(std::string_view bytes, MarkupSink& sink) { return Libxml2Html(bytes, sink); }

}  // namespace quire::epub
