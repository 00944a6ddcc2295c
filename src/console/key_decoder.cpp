#include "console/key_decoder.h"

#include <algorithm>

#include "console/key_codes.h"
#include "text/cp437.h"
#include "text/utf8_decode.h"

namespace quire {

namespace {

constexpr char EscByte = 0x1B;
constexpr std::string_view PasteEndSequence = "\x1b[201~";
// Longest sequence worth waiting for; anything longer is noise.
constexpr size_t LongestSequence = 32;

DecodeStep Nothing(size_t consumed, DecodeState state) {
  DecodeStep step;
  step.status = DecodeStep::Nothing;
  step.consumed = consumed;
  step.state = state;
  return step;
}

DecodeStep NeedMore(DecodeState state) {
  DecodeStep step;
  step.status = DecodeStep::NeedMore;
  step.state = state;
  return step;
}

// An unfinished sequence: wait for the rest, or drop it once input is quiet.
DecodeStep Unfinished(size_t size, DecodeState state, bool quiet) {
  return quiet ? Nothing(size, state) : NeedMore(state);
}

DecodeStep Key(KeyCode code, size_t consumed, DecodeState state) {
  DecodeStep step = Nothing(consumed, state);
  step.status = DecodeStep::Event;
  step.event.key_count = 1;
  step.event.keys[0] = code;
  return step;
}

DecodeStep Extended(KeyCode scan, size_t consumed, DecodeState state) {
  DecodeStep step = Key(0, consumed, state);
  step.event.key_count = 2;
  step.event.keys[1] = scan;
  return step;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first number of a parameter string, or -1 when it starts with none.
int FirstNumber(std::string_view params) {
  int n = -1;
  for (char c : params) {
    if (!IsDigit(c)) break;
    n = (n < 0 ? 0 : n) * 10 + (c - '0');
    if (n > 100000) break;
  }
  return n;
}

// A typed character: ASCII as itself, anything else as its code page 437
// byte above 127, or no key code. A code point whose glyph sits on a control
// byte (an arrow, a smiley) gets none, so it can never act as Esc or Enter.
// Any character but a control also comes as its UTF-8.
DecodeStep Character(std::string_view in, DecodeState state, bool quiet, bool utf8) {
  const auto b = static_cast<uint8_t>(in[0]);
  if (b < 0x80) {
    DecodeStep step = Key(b, 1, state);
    if (b >= 0x20 && b != 0x7F) step.event.text[step.event.text_length++] = static_cast<char>(b);
    return step;
  }
  char32_t cp = b;
  size_t length = 1;
  if (utf8) {
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, cp = b & 0x07;
    } else {
      return Nothing(1, state);
    }
    for (size_t i = 1; i < length; ++i) {
      if (i >= in.size()) return Unfinished(in.size(), state, quiet);
      const auto c = static_cast<uint8_t>(in[i]);
      if ((c & 0xC0) != 0x80) return Nothing(i, state);
      cp = (cp << 6) | (c & 0x3F);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Nothing(length, state);
  }
  if (cp < 0xA0) return Nothing(length, state);  // C1 controls
  const int byte = UnicodeToCp437(cp);
  DecodeStep step = Key(byte >= 0x80 ? static_cast<KeyCode>(byte) : 0, length, state);
  step.event.key_count = byte >= 0x80 ? 1 : 0;
  unsigned char encoded[4];
  step.event.text_length = static_cast<uint8_t>(EncodeUtf8(cp, encoded));
  std::copy(encoded, encoded + step.event.text_length, step.event.text);
  return step;
}

// The scan code that a CSI or SS3 sequence ending in this letter stands for
// (rxvt's lower-case forms are the shifted arrows), or 0.
// clang-format off
KeyCode LetterKeyScan(char final) {
  switch (final) {
    case 'A': case 'a': return ScanUp;
    case 'B': case 'b': return ScanDown;
    case 'C': case 'c': return ScanRight;
    case 'D': case 'd': return ScanLeft;
    case 'H': return ScanHome;
    case 'F': return ScanEnd;
    case 'P': return ScanF1;
    case 'Q': return ScanF2;
    case 'R': return ScanF3;
    case 'S': return ScanF4;
    default: return 0;
  }
}

// The key of a CSI sequence's final byte and first parameter. Modifier
// parameters (";5" for Ctrl and so on) are ignored: the plain key counts.
DecodeStep CsiKey(char final, std::string_view params, size_t consumed, DecodeState state) {
  // Replies to queries the program never makes (?, >, =, <).
  if (!params.empty() && params[0] >= '<' && params[0] <= '?') return Nothing(consumed, state);
  const int n = FirstNumber(params);
  if (const KeyCode scan = LetterKeyScan(final)) return Extended(scan, consumed, state);
  switch (final) {
    case 'Z': return Extended(ScanShiftTab, consumed, state);
    case 'u':  // a key reported by its character code
      if (n == 127) return Key(KeyBackspace, consumed, state);
      if (n >= 1 && n < 127) return Key(static_cast<KeyCode>(n), consumed, state);
      return Nothing(consumed, state);
    case '~': case '$': case '^': case '@':  // rxvt ends shifted keys in $ ^ @
      break;
    default:
      return Nothing(consumed, state);
  }
  switch (n) {
    case 1: case 7: return Extended(ScanHome, consumed, state);
    case 2: return Extended(ScanIns, consumed, state);
    case 3: return Extended(ScanDel, consumed, state);
    case 4: case 8: return Extended(ScanEnd, consumed, state);
    case 5: return Extended(ScanPgUp, consumed, state);
    case 6: return Extended(ScanPgDn, consumed, state);
    case 11: case 12: case 13: case 14: case 15:
      return Extended(static_cast<KeyCode>(ScanF1 + n - 11), consumed, state);
    case 17: case 18: case 19: case 20: case 21:
      return Extended(static_cast<KeyCode>(ScanF6 + n - 17), consumed, state);
    case 23: return Extended(ScanF11, consumed, state);
    case 24: return Extended(ScanF12, consumed, state);
    case 200: {
      DecodeState pasting = state;
      pasting.in_paste = true;
      return Nothing(consumed, pasting);
    }
    default:
      return Nothing(consumed, state);
  }
}
// clang-format on

DecodeStep MouseEvent(int code, int column, int row, bool release, size_t consumed, DecodeState state) {
  code &= ~(4 | 8 | 16);  // Shift, Alt and Ctrl held with the mouse
  if (code & 64) {        // the wheel: one cursor key a notch
    if (release) return Nothing(consumed, state);
    if ((code & 3) == 0) return Extended(ScanUp, consumed, state);
    if ((code & 3) == 1) return Extended(ScanDown, consumed, state);
    return Nothing(consumed, state);
  }
  DecodeStep step = Nothing(consumed, state);
  step.status = DecodeStep::Event;
  step.event.kind = InputEvent::Mouse;
  step.event.mouse = MouseReport{code, column, row, release};
  return step;
}

// ESC [ < code ; column ; row M (press or motion) or m (release).
DecodeStep SgrMouse(std::string_view in, DecodeState state, bool quiet) {
  int values[3] = {0, 0, 0};
  int count = 0;
  bool digits = false;
  for (size_t i = 3; i < in.size() && i < LongestSequence; ++i) {
    const char c = in[i];
    if (IsDigit(c)) {
      if (values[count] < 100000) values[count] = values[count] * 10 + (c - '0');
      digits = true;
    } else if (c == ';' && count < 2 && digits) {
      ++count;
      digits = false;
    } else if ((c == 'M' || c == 'm') && count == 2 && digits) {
      return MouseEvent(values[0], values[1], values[2], c == 'm', i + 1, state);
    } else {
      return Nothing(i, state);
    }
  }
  // Too long to be a report: its first bytes are dropped as noise, never
  // what came after them.
  if (in.size() >= LongestSequence) return Nothing(LongestSequence, state);
  return Unfinished(in.size(), state, quiet);
}

// ESC [ M and three bytes, each 32 more than its value; release has no
// button of its own (code 3).
DecodeStep X10Mouse(std::string_view in, DecodeState state, bool quiet) {
  if (in.size() < 6) return Unfinished(in.size(), state, quiet);
  const int code = static_cast<uint8_t>(in[3]) - 32;
  const int column = static_cast<uint8_t>(in[4]) - 32;
  const int row = static_cast<uint8_t>(in[5]) - 32;
  const bool release = (code & 3) == 3 && !(code & (32 | 64));
  return MouseEvent(code, column, row, release, 6, state);
}

DecodeStep Csi(std::string_view in, DecodeState state, bool quiet) {
  if (in.size() == 2) return quiet ? Key(KeyEsc, 1, state) : NeedMore(state);  // Alt+[ : Esc, then [
  if (in[2] == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
    if (in.size() == 3) return Unfinished(3, state, quiet);
    if (in[3] >= 'A' && in[3] <= 'E') {
      return Extended(static_cast<KeyCode>(ScanF1 + in[3] - 'A'), 4, state);
    }
    return Nothing(in[3] < 0x20 ? 3 : 4, state);
  }
  if (in[2] == '<') return SgrMouse(in, state, quiet);
  if (in[2] == 'M') return X10Mouse(in, state, quiet);
  for (size_t i = 2; i < in.size(); ++i) {
    const char c = in[i];
    const bool final = (c >= 0x40 && c <= 0x7E) || (c == '$' && i > 2 && IsDigit(in[i - 1]));
    if (final) return CsiKey(c, in.substr(2, i - 2), i + 1, state);
    if (c < 0x20 || c > 0x7E || i >= LongestSequence) return Nothing(i, state);
  }
  return Unfinished(in.size(), state, quiet);
}

// ESC O, optionally modifier digits, then the key letter.
// clang-format off
DecodeStep Ss3(std::string_view in, DecodeState state, bool quiet) {
  if (in.size() == 2) return quiet ? Extended(LetterScan['o' - 'a'], 2, state) : NeedMore(state);
  size_t i = 2;
  while (i < in.size() && (IsDigit(in[i]) || in[i] == ';') && i < 8) ++i;
  if (i == in.size()) return Unfinished(in.size(), state, quiet);
  const char c = in[i];
  const size_t consumed = i + 1;
  if (const KeyCode scan = LetterKeyScan(c)) return Extended(scan, consumed, state);
  switch (c) {
    case 'M': return Key(KeyEnter, consumed, state);  // keypad Enter
    case 'X': return Key('=', consumed, state);
    default:
      break;
  }
  if (c >= 'j' && c <= 'y') {  // the keypad in application mode
    return Key(static_cast<KeyCode>("*+,-./0123456789"[c - 'j']), consumed, state);
  }
  if (c < 0x20 || c > 0x7E) return Nothing(i, state);
  return Nothing(consumed, state);
}
// clang-format on

DecodeStep Escape(std::string_view in, DecodeState state, bool quiet, InputForm form) {
  if (in.size() == 1) return quiet ? Key(KeyEsc, 1, state) : NeedMore(state);
  const char c = in[1];
  if (c == '[') return Csi(in, state, quiet);
  if (c == 'O') return Ss3(in, state, quiet);
  // An Esc held back came with the key typed after it.
  if (form.esc_held) return Key(KeyEsc, 1, state);
  if (c >= 'a' && c <= 'z') return Extended(LetterScan[c - 'a'], 2, state);
  if (c >= 'A' && c <= 'Z') return Extended(LetterScan[c - 'A'], 2, state);
  // Alt+1..9, 0, - and = have scan codes 120..131 on the PC.
  if (c >= '1' && c <= '9') return Extended(static_cast<KeyCode>(ScanAlt1 + c - '1'), 2, state);
  if (c == '0') return Extended(129, 2, state);
  if (c == '-') return Extended(130, 2, state);
  if (c == '=') return Extended(131, 2, state);
  if (c == EscByte && in.size() == 2 && !quiet) return NeedMore(state);
  if (c == EscByte && in.size() > 2 && (in[2] == '[' || in[2] == 'O')) {
    // Alt with a key sequence, as rxvt sends it: the plain key.
    const DecodeStep inner = DecodeNext(in.substr(1), state, quiet, form);
    if (inner.status == DecodeStep::NeedMore) return inner;
    if (inner.consumed > 1) {
      DecodeStep step = inner;
      step.consumed += 1;
      return step;
    }
  }
  // Esc followed by anything else: Esc was typed on its own.
  return Key(KeyEsc, 1, state);
}

DecodeStep Pasted(std::string_view in, DecodeState state, bool quiet, InputForm form) {
  const auto b = static_cast<uint8_t>(in[0]);
  if (b == 0x1B) {
    if (in.starts_with(PasteEndSequence)) {
      DecodeState done = state;
      done.in_paste = false;
      DecodeStep step = Nothing(PasteEndSequence.size(), done);
      step.status = DecodeStep::Event;
      step.event.kind = InputEvent::PasteEnd;
      return step;
    }
    if (PasteEndSequence.starts_with(in) && !quiet) return NeedMore(state);
    return Nothing(1, state);  // an Esc inside pasted text is not a key
  }
  if (b == '\r') {
    // The LF of a CR LF may come in the next read: one line end, one Enter.
    if (in.size() == 1 && !quiet) return NeedMore(state);
    return Key(13, in.size() > 1 && in[1] == '\n' ? 2 : 1, state);
  }
  if (b == '\n') return Key(13, 1, state);
  if (b == '\t') return Key(9, 1, state);
  if (b < 0x20 || b == 0x7F) return Nothing(1, state);
  return Character(in, state, quiet, form.utf8);
}

}  // namespace

DecodeStep DecodeNext(std::string_view in, DecodeState state, bool quiet, InputForm form) {
  if (in.empty()) return NeedMore(state);
  if (state.in_paste) {
    DecodeStep step = Pasted(in, state, quiet, form);
    step.event.pasted = step.status == DecodeStep::Event;
    return step;
  }
  const auto b = static_cast<uint8_t>(in[0]);
  if (b == 0x1B) return Escape(in, state, quiet, form);
  if (b == 0x7F || b == 0x08) return Key(KeyBackspace, 1, state);
  // A NUL would read as the start of an extended key.
  if (b == 0x00) return Nothing(1, state);
  return Character(in, state, quiet, form.utf8);
}

Decoded DecodeAll(std::string_view input, DecodeState state, bool quiet, InputForm form) {
  Decoded result;
  result.state = state;
  while (result.consumed < input.size()) {
    const DecodeStep step = DecodeNext(input.substr(result.consumed), result.state, quiet, form);
    if (step.status == DecodeStep::NeedMore) break;
    result.consumed += step.consumed;
    result.state = step.state;
    if (step.status == DecodeStep::Event) result.events.push_back(step.event);
  }
  return result;
}

bool TypedTogether(const std::vector<InputEvent>& events) {
  size_t characters = 0;
  bool beyond_ascii = false;
  for (const InputEvent& event : events) {
    if (event.kind != InputEvent::Keys || event.pasted) return false;
    if (event.text_length == 0) {
      const KeyCode key = event.keys[0];
      if (event.key_count != 1 || (key != KeyEnter && key != '\n' && key != '\t')) return false;
      continue;
    }
    ++characters;
    beyond_ascii = beyond_ascii || event.text_length > 1;
  }
  return characters > 1 || beyond_ascii;
}

void AppendTyped(const InputEvent& event, std::string* text, size_t most) {
  const std::string_view typed = event.typed();
  if (!typed.empty()) {
    if (text->size() + typed.size() <= most) text->append(typed);
    return;
  }
  for (int i = 0; i < event.key_count && text->size() < most; ++i) text->push_back(static_cast<char>(event.keys[i]));
}

}  // namespace quire
