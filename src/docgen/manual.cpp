/*
 * Turns the table of options into roff text and puts it into the hand-written manual page.
 * ManualPage fills the markers with the version and with the lists from ManualOptions and
 * ManualSettings, which walk the same table and share the helpers for values, sentences and bold
 * text. Plain text has to pass through Roff exactly once, before font changes are put around it,
 * since a second pass would escape their backslashes.
 */
#include "docgen/manual.h"

#include "docgen/value_token.h"

namespace quire::docgen {
namespace {

// "auto|off|wav:PATH" with the literal parts bold and placeholders italic.
std::string ValuesRoff(const app::Option& option) {
  std::string text;
  for (const ValueToken& token : ValueTokens(option)) {
    if (!text.empty()) text += "|";
    // A value such as "wav:PATH" gives both parts, \fBwav:\fR\fIPATH\fR; a plain word or a lone
    // placeholder gives one.
    if (!token.literal.empty()) text += "\\fB" + Roff(token.literal) + "\\fR";
    if (!token.placeholder.empty()) text += "\\fI" + Roff(token.placeholder) + "\\fR";
  }
  return text;
}

// The one-line help as a sentence.
std::string Sentence(const char* help) {
  std::string text = help;
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  if (!text.empty() && text.back() != '.') text += '.';
  // Escaping comes last, so the tests above see the first and last characters as written.
  return Roff(text);
}

std::string Bold(const std::string& text) { return "\\fB" + Roff(text) + "\\fR"; }

std::string Replace(std::string text, const std::string& word, const std::string& by) {
  // The search goes on after the text put in, so a `by` that contains `word` is not replaced
  // again. `word` must not be empty, or the loop would not end.
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size())) {
    text.replace(at, word.size(), by);
  }
  return text;
}

}  // namespace

std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    // One pass over the characters, so the backslash added for a dash is not escaped in its turn:
    // "a-b" becomes "a\-b".
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  // \& prints nothing but keeps the dot from standing first. Only the start of the text is looked
  // at, so the text should be a single line.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

std::string ManualOptions(std::span<const app::Option> options) {
  std::string text;
  for (const app::Option& option : options) {
    text += ".TP\n";
    std::string tag;
    if (option.short_name) tag += Bold(std::string("-") + option.short_name) + ", ";
    if (option.kind == app::OptionKind::Switch) {
      tag += Bold(std::string("--") + option.name) + ", " + Bold(std::string("--no-") + option.name);
    } else {
      tag += Bold(std::string("--") + option.name);
      if (TakesValue(option)) tag += Bold("=") + ValuesRoff(option);
    }
    // .TP takes the next input line as the tag and what follows as the body, so the tag must stay
    // on one line.
    text += tag + "\n" + Sentence(option.help) + "\n";
    // The full stop is added here without a test, so off_help is written without one.
    if (option.off_help) text += Bold(std::string("--no-") + option.name) + ": " + Roff(option.off_help) + ".\n";
    if (option.setting) {
      text += "The setting " + Bold(option.setting);
      if (option.default_value && *option.default_value) text += ", by default " + Bold(option.default_value);
      // Either branch ends the sentence and the line. An option for which the variable decides
      // must have `environment` set.
      text += app::VariableDecidesEitherWay(option)
                  ? std::string("; the variable ") + Bold(option.environment) + " wins over both.\n"
                  : ".\n";
    }
  }
  return text;
}

std::string ManualSettings(std::span<const app::Option> options) {
  std::string text;
  for (const app::Option& option : options) {
    if (!option.setting) continue;
    text += ".TP\n" + Bold(std::string(option.setting) + " = ") + ValuesRoff(option) + "\n";
    text += Sentence(option.help) + "\n";
    // Both branches stop in mid-sentence, for the option's name to follow. A null or empty default
    // is not mentioned.
    if (option.default_value && *option.default_value) text += "Default: " + Bold(option.default_value) + "; option ";
    else text += "Option ";
    text += Bold(std::string("--") + option.name);
    if (app::VariableDecidesEitherWay(option)) text += "; variable " + Bold(option.environment);
    text += ".\n";
  }
  return text;
}

std::string ManualPage(const std::string& page, const std::string& version, std::span<const app::Option> options) {
  std::string text = Replace(page, "@VERSION@", version);
  // The marker is matched with its line end, because each list brings its own; an empty list
  // leaves no blank line behind.
  text = Replace(text, "@OPTIONS@\n", ManualOptions(options));
  return Replace(text, "@SETTINGS@\n", ManualSettings(options));
}

}  // namespace quire::docgen
