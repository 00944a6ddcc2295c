// The key decoder over any byte stream. Input: one byte of options (bit 0
// UTF-8, bit 1 start inside a paste, bit 2 a terminal that holds a lone Esc
// back), two bytes that seed how the stream is split into reads, then the
// stream.
//
// Properties: once input is quiet every byte is used; a decoding step
// always makes progress; decoding the reads as they arrive gives the same
// events and state as decoding the whole stream at once; pasted text never
// yields a control key other than Tab and Enter. The same again for the
// terminal's input as the backend keeps it, on a clock: reads coming
// closer together than the Esc timeout give the keys and the mouse that
// the stream gives at once, and once the input falls quiet everything is
// settled after a bounded wait (an unended paste included). Typed
// characters come with the same text however the reads cut them, and a
// line editor's pastes are always whole UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "console/terminal_input.h"
#include "fuzz_check.h"
#include "text/utf8_check.h"

namespace {

using quire::DecodeAll;
using quire::DecodeNext;
using quire::DecodeState;
using quire::DecodeStep;
using quire::InputEvent;

bool Same(const InputEvent& a, const InputEvent& b) {
  if (a.kind != b.kind || a.pasted != b.pasted) return false;
  if (a.kind == InputEvent::Mouse) {
    return a.mouse.code == b.mouse.code && a.mouse.column == b.mouse.column && a.mouse.row == b.mouse.row &&
           a.mouse.release == b.mouse.release;
  }
  if (a.key_count != b.key_count || a.typed() != b.typed()) return false;
  for (int i = 0; i < a.key_count; ++i) {
    if (a.keys[i] != b.keys[i]) return false;
  }
  return true;
}

struct Outcome {
  std::vector<InputEvent> events;
  DecodeState state;
};

// What a reader of the terminal does: each read is added to the bytes kept
// undecoded, every complete event is taken, and when input falls quiet the
// rest is settled.
Outcome DecodeInReads(std::string_view stream, const std::vector<size_t>& reads, DecodeState state,
                      quire::InputForm form) {
  Outcome out;
  std::string pending;
  size_t at = 0;
  for (const size_t size : reads) {
    pending.append(stream.substr(at, size));
    at += size;
    const quire::Decoded d = DecodeAll(pending, state, false, form);
    FUZZ_CHECK(d.consumed <= pending.size(), "consumed %zu of %zu", d.consumed, pending.size());
    out.events.insert(out.events.end(), d.events.begin(), d.events.end());
    pending.erase(0, d.consumed);
    state = d.state;
  }
  const quire::Decoded rest = DecodeAll(pending, state, true, form);
  FUZZ_CHECK(rest.consumed == pending.size(), "quiet input left %zu of %zu bytes undecoded",
             pending.size() - rest.consumed, pending.size());
  out.events.insert(out.events.end(), rest.events.begin(), rest.events.end());
  out.state = rest.state;
  return out;
}

void ExpectSame(const Outcome& a, const Outcome& b, const char* how) {
  FUZZ_CHECK(a.events.size() == b.events.size(), "%s: %zu events, at once %zu", how, a.events.size(), b.events.size());
  for (size_t i = 0; i < a.events.size(); ++i) {
    FUZZ_CHECK(Same(a.events[i], b.events[i]), "%s: event %zu differs", how, i);
  }
  FUZZ_CHECK(a.state.in_paste == b.state.in_paste, "%s: paste state differs", how);
}

// What the program gets from the terminal's input: the key codes and the
// mouse driver's last reading.
struct Received {
  std::vector<quire::KeyCode> keys;
  quire::MouseRegisters mouse;
};

void TakeKeys(quire::TerminalInput& input, Received& out) {
  while (input.HasKey()) out.keys.push_back(input.PopKey());
}

// Feeds the reads `gaps_ms` apart (the first at time 1000), then waits as
// the backend does, as long as the input asks, until nothing is left.
Received FeedOnAClock(std::string_view stream, const std::vector<size_t>& reads, const std::vector<int>& gaps_ms,
                      quire::InputForm form, bool in_paste) {
  quire::TerminalInput input(form.utf8, form.esc_held);
  Received out;
  uint64_t now = 1000;
  if (in_paste) input.Append("\x1b[200~", now);
  size_t at = 0;
  for (size_t i = 0; i < reads.size(); ++i) {
    now += static_cast<uint64_t>(gaps_ms[i]);
    input.Append(stream.substr(at, reads[i]), now);
    at += reads[i];
    input.Decode(now);
    TakeKeys(input, out);
  }
  // Each wait settles one thing: a sequence left unfinished, then a paste
  // left open.
  int waits = 0;
  for (int wait = input.EscWaitMs(now); wait >= 0; wait = input.EscWaitMs(now)) {
    FUZZ_CHECK(++waits <= 3, "input still not settled after %d waits, %d ms more asked", waits - 1, wait);
    FUZZ_CHECK(wait <= quire::TerminalInput::PasteQuietMs + 1, "a wait of %d ms asked", wait);
    now += static_cast<uint64_t>(wait);
    input.Decode(now);
    TakeKeys(input, out);
  }
  input.ReadMouse(out.mouse);
  return out;
}

// The same reads into a line editor, which accepts pastes and takes them
// at each wait: every paste's text is whole characters of UTF-8 (a Latin-1
// terminal's bytes too), never more than the paste keeps.
void FeedALineEditor(std::string_view stream, const std::vector<size_t>& reads, const std::vector<int>& gaps_ms,
                     quire::InputForm form) {
  quire::TerminalInput input(form.utf8, form.esc_held);
  input.AcceptPaste(true);
  uint64_t now = 1000;
  size_t at = 0;
  auto take = [&input] {
    while (input.HasKey() || input.ReleasePaste()) {
      while (input.HasKey()) input.PopKey();
      std::string text;
      if (!input.TakePaste(&text)) continue;
      bool multi_byte = false, cut = false;
      FUZZ_CHECK(quire::WellFormedUtf8(text.data(), text.size(), &multi_byte, &cut) == text.size(),
                 "a paste of %zu bytes is not UTF-8", text.size());
      FUZZ_CHECK(text.size() <= quire::TerminalInput::PasteKeep, "a paste of %zu bytes", text.size());
    }
  };
  for (size_t i = 0; i < reads.size(); ++i) {
    now += static_cast<uint64_t>(gaps_ms[i]);
    input.Append(stream.substr(at, reads[i]), now);
    at += reads[i];
    input.Decode(now);
    take();
  }
  for (int wait = input.EscWaitMs(now), waits = 0; wait >= 0 && waits < 3; wait = input.EscWaitMs(now), ++waits) {
    now += static_cast<uint64_t>(wait);
    input.Decode(now);
    take();
  }
}

void ExpectSame(const Received& a, const Received& b, const char* how) {
  FUZZ_CHECK(a.keys == b.keys, "%s: %zu key codes, at once %zu", how, a.keys.size(), b.keys.size());
  FUZZ_CHECK(a.mouse.bx == b.mouse.bx && a.mouse.cx == b.mouse.cx && a.mouse.dx == b.mouse.dx,
             "%s: mouse %u at %u,%u, at once %u at %u,%u", how, a.mouse.bx, a.mouse.cx, a.mouse.dx, b.mouse.bx,
             b.mouse.cx, b.mouse.dx);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const quire::InputForm form{.utf8 = (data[0] & 1) != 0, .esc_held = (data[0] & 4) != 0};
  DecodeState start;
  start.in_paste = (data[0] & 2) != 0;
  uint32_t seed = static_cast<uint32_t>(data[1] << 8 | data[2]) | 1u;
  const std::string_view stream(reinterpret_cast<const char*>(data + 3), size - 3);

  // Every step on quiet input uses at least one byte and never waits.
  DecodeState state = start;
  for (size_t at = 0; at < stream.size();) {
    const DecodeStep step = DecodeNext(stream.substr(at), state, true, form);
    FUZZ_CHECK(step.status != DecodeStep::NeedMore, "quiet input asked for more at byte %zu", at);
    FUZZ_CHECK(step.consumed >= 1 && step.consumed <= stream.size() - at, "step used %zu bytes at %zu", step.consumed,
               at);
    if (step.status == DecodeStep::Event && step.event.pasted && step.event.kind == InputEvent::Keys) {
      // A character without a code page 437 byte comes as its text alone.
      const uint8_t key = step.event.keys[0];
      const bool text_only = step.event.key_count == 0 && step.event.text_length > 0;
      FUZZ_CHECK(text_only || (step.event.key_count == 1 && (key >= 0x20 || key == 9 || key == 13)),
                 "pasted text gave control key %u", key);
    }
    if (step.status == DecodeStep::Event && step.event.text_length > 0) {
      FUZZ_CHECK(step.event.text_length <= 4 && static_cast<uint8_t>(step.event.text[0]) >= 0x20,
                 "typed text of %u bytes", step.event.text_length);
    }
    at += step.consumed;
    state = step.state;
  }

  // All at once, one byte a read, and reads of sizes drawn from the seed.
  const Outcome whole = DecodeInReads(stream, {stream.size()}, start, form);
  ExpectSame(DecodeInReads(stream, std::vector<size_t>(stream.size(), 1), start, form), whole, "byte by byte");
  std::vector<size_t> reads;
  for (size_t left = stream.size(); left > 0;) {
    seed = seed * 1103515245u + 12345u;
    const size_t n = std::min<size_t>(left, 1 + (seed >> 16) % 48);
    reads.push_back(n);
    left -= n;
  }
  ExpectSame(DecodeInReads(stream, reads, start, form), whole, "in reads");

  std::vector<int> gaps;
  for (size_t i = 0; i < reads.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    gaps.push_back(static_cast<int>((seed >> 16) % quire::EscTimeoutMs));
  }
  const Received at_once = FeedOnAClock(stream, {stream.size()}, {0}, form, start.in_paste);
  ExpectSame(FeedOnAClock(stream, reads, gaps, form, start.in_paste), at_once, "reads on a clock");
  FeedALineEditor(stream, reads, gaps, form);
  return 0;
}
