/*
 * Checks how one run's configuration is put together from the settings file, the options and the
 * environment variables. Resolve builds those three layers from plain maps, calls
 * ResolveRunConfiguration and returns the configuration, the warnings and the error together, so a
 * test gives its variables in a map instead of setting real ones. The small functions after it
 * turn a field into text, which lets one table compare settings of different types. The tests
 * cover the order of the layers, values that stop the run, secure mode's effect on sound, and
 * relative paths.
 */
#include "app/run_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quire::app {
namespace {

using Values = std::map<std::string, std::string>;

// What one call gave back. A refused run has an error and no config; warnings come with a config
// that still stands.
struct Resolved {
  std::optional<RunConfiguration> config;
  std::vector<std::string> warnings;
  std::string error;
};

// The configuration from a settings file's values, the options' values and
// a table of variables, started in /start.
Resolved Resolve(const Values& file, const Values& options, const Values& variables,
                 const std::string& start_directory = "/start") {
  Settings file_settings;
  file_settings.Apply(file);
  // The options go straight into the settings map, past the command line parser, so a test must
  // give them as the parser would leave them, such as mouse = off for --no-mouse.
  CommandLine line;
  line.settings = options;
  // Answers as getenv does: null for a variable that is not set, a pointer to an empty string for
  // one set to nothing. The tests need the two apart, since an empty QUIRE_PRINTER overrides the
  // file's printer while an unset one leaves it alone. The pointers stay good for the call because
  // variables outlives it.
  const EnvironmentLookup environment = [&variables](const char* name) -> const char* {
    const auto it = variables.find(name);
    return it == variables.end() ? nullptr : it->second.c_str();
  };
  Resolved resolved;
  resolved.config =
      ResolveRunConfiguration(file_settings, line, environment, start_directory, &resolved.warnings, &resolved.error);
  return resolved;
}

// Gives the path along with the choice, so wav:/b.wav reads as "file /b.wav" and a wrong path
// fails as well as a wrong choice.
std::string Sound(const RunConfiguration& c) {
  switch (c.sound) {
    case SoundChoice::Card:
      return "card";
    case SoundChoice::Off:
      return "off";
    case SoundChoice::File:
      return "file " + c.sound_file;
  }
  // Reached only by a value outside the enumeration; with no default case above, a compiler can
  // warn when a new choice is left out.
  return "?";
}
// The brackets keep a printer set to an empty string, "[]", apart from one that was never set,
// "default".
std::string Printer(const RunConfiguration& c) { return c.printer ? "[" + *c.printer + "]" : "default"; }
std::string OnOff(bool on) { return on ? "on" : "off"; }
std::string Encoding(const RunConfiguration& c) {
  // No encoding at all is a different answer from auto, which has to be asked for.
  if (!c.encoding) return "unset";
  switch (*c.encoding) {
    case EncodingChoice::Cp437:
      return "cp437";
    case EncodingChoice::Utf8:
      return "utf-8";
    case EncodingChoice::Latin1:
      return "latin1";
    case EncodingChoice::Auto:
      return "auto";
  }
  return "?";
}

// For each kind of setting: its default, the file, an option over the
// file, and the variable over both, with the odd values each variable takes.
TEST(RunConfigurationTest, AnOptionWinsOverTheFileAndTheVariableOverBoth) {
  struct Case {
    const char* what;
    Values file, options, variables;
    // Picks the one field the row is about and turns it into the text that expected holds.
    std::function<std::string(const RunConfiguration&)> field;
    std::string expected;
  };
  const auto mouse = [](const RunConfiguration& c) { return OnOff(c.mouse); };
  const auto secure = [](const RunConfiguration& c) { return OnOff(c.secure); };
  // The colour setting arrives as mono, so its rows read the other way round: colour = mono gives
  // on, colour = auto gives off.
  const auto mono = [](const RunConfiguration& c) { return OnOff(c.mono); };
  // In "sound variable over both" the file says auto, the option names a sound file and the
  // variable says off, and off wins. The variables take odd values differently: QUIRE_MOUSE set to
  // yes gives on even over an option that says off, an empty NO_COLOR changes nothing, and
  // QUIRE_SECURE can turn secure mode on, but 0 does not undo the option.
  const std::vector<Case> cases = {
      {"sound default", {}, {}, {}, Sound, "card"},
      {"sound file", {{"sound", "off"}}, {}, {}, Sound, "off"},
      {"sound option over file", {{"sound", "off"}}, {{"sound", "auto"}}, {}, Sound, "card"},
      {"sound variable over both",
       {{"sound", "auto"}},
       {{"sound", "wav:/a.wav"}},
       {{"QUIRE_SOUND", "off"}},
       Sound,
       "off"},
      {"sound file by variable", {}, {{"sound", "off"}}, {{"QUIRE_SOUND", "wav:/b.wav"}}, Sound, "file /b.wav"},
      {"printer default", {}, {}, {}, Printer, "default"},
      {"printer file", {{"printer", "|lp"}}, {}, {}, Printer, "[|lp]"},
      {"printer option over file", {{"printer", "|lp"}}, {{"printer", "/dev/lp0"}}, {}, Printer, "[/dev/lp0]"},
      {"printer variable over both",
       {{"printer", "|lp"}},
       {{"printer", "/dev/lp0"}},
       {{"QUIRE_PRINTER", "|cat"}},
       Printer,
       "[|cat]"},
      {"printer empty variable: none", {{"printer", "|lp"}}, {}, {{"QUIRE_PRINTER", ""}}, Printer, "[]"},
      {"mouse default", {}, {}, {}, mouse, "on"},
      {"mouse file", {{"mouse", "off"}}, {}, {}, mouse, "off"},
      {"mouse option over file", {{"mouse", "off"}}, {{"mouse", "on"}}, {}, mouse, "on"},
      {"mouse variable over both", {{"mouse", "on"}}, {{"mouse", "on"}}, {{"QUIRE_MOUSE", "off"}}, mouse, "off"},
      {"mouse any other value is on", {{"mouse", "off"}}, {{"mouse", "off"}}, {{"QUIRE_MOUSE", "yes"}}, mouse, "on"},
      {"mouse empty value is on", {{"mouse", "off"}}, {}, {{"QUIRE_MOUSE", ""}}, mouse, "on"},
      {"colour default", {}, {}, {}, mono, "off"},
      {"colour file", {{"colour", "mono"}}, {}, {}, mono, "on"},
      {"colour option over file", {{"colour", "mono"}}, {{"colour", "auto"}}, {}, mono, "off"},
      {"colour NO_COLOR over both", {{"colour", "auto"}}, {{"colour", "auto"}}, {{"NO_COLOR", "1"}}, mono, "on"},
      {"colour empty NO_COLOR", {}, {}, {{"NO_COLOR", ""}}, mono, "off"},
      {"colour NO_COLOR never turns colour on", {}, {{"colour", "mono"}}, {{"NO_COLOR", ""}}, mono, "on"},
      {"secure default", {}, {}, {}, secure, "off"},
      {"secure file", {{"secure", "on"}}, {}, {}, secure, "on"},
      {"secure option over file", {{"secure", "on"}}, {{"secure", "off"}}, {}, secure, "off"},
      {"secure variable over --no-secure",
       {{"secure", "on"}},
       {{"secure", "off"}},
       {{"QUIRE_SECURE", "1"}},
       secure,
       "on"},
      {"secure any value but 0 turns it on", {}, {}, {{"QUIRE_SECURE", "yes"}}, secure, "on"},
      {"secure 0 does not undo the option", {}, {{"secure", "on"}}, {{"QUIRE_SECURE", "0"}}, secure, "on"},
      {"secure 0 leaves it off", {}, {}, {{"QUIRE_SECURE", "0"}}, secure, "off"},
      {"secure empty leaves it off", {}, {}, {{"QUIRE_SECURE", ""}}, secure, "off"},
      {"encoding default", {}, {}, {}, Encoding, "unset"},
      {"encoding file", {{"encoding", "utf-8"}}, {}, {}, Encoding, "utf-8"},
      {"encoding option over file", {{"encoding", "cp437"}}, {{"encoding", "latin1"}}, {}, Encoding, "latin1"},
      {"encoding auto", {}, {{"encoding", "auto"}}, {}, Encoding, "auto"},
      {"resume", {{"resume", "on"}}, {}, {}, [](const RunConfiguration& c) { return OnOff(c.resume); }, "on"},
      {"bookmarks option over file",
       {{"bookmarks", "on"}},
       {{"bookmarks", "off"}},
       {},
       [](const RunConfiguration& c) { return OnOff(c.bookmarks); },
       "off"},
      {"book-search",
       {},
       {{"book-search", "on"}},
       {},
       [](const RunConfiguration& c) { return OnOff(c.book_search); },
       "on"},
      {"contents default", {}, {}, {}, [](const RunConfiguration& c) { return OnOff(c.contents); }, "on"},
      {"contents file",
       {{"contents", "off"}},
       {},
       {},
       [](const RunConfiguration& c) { return OnOff(c.contents); },
       "off"},
      {"contents option over file",
       {{"contents", "off"}},
       {{"contents", "on"}},
       {},
       [](const RunConfiguration& c) { return OnOff(c.contents); },
       "on"},
      {"width default", {}, {}, {}, [](const RunConfiguration& c) { return std::to_string(c.reading_width); }, "80"},
      {"width option over file",
       {{"width", "66"}},
       {{"width", "120"}},
       {},
       [](const RunConfiguration& c) { return std::to_string(c.reading_width); },
       "120"},
      {"wrap default", {}, {}, {}, [](const RunConfiguration& c) { return OnOff(c.wrap); }, "off"},
      {"wrap file", {{"wrap", "on"}}, {}, {}, [](const RunConfiguration& c) { return OnOff(c.wrap); }, "on"},
      {"cues default", {}, {}, {}, [](const RunConfiguration& c) { return OnOff(c.cues); }, "off"},
      {"cues file", {{"cues", "on"}}, {}, {}, [](const RunConfiguration& c) { return OnOff(c.cues); }, "on"},
      {"cues option over file",
       {{"cues", "on"}},
       {{"cues", "off"}},
       {},
       [](const RunConfiguration& c) { return OnOff(c.cues); },
       "off"},
      {"cursor",
       {{"cursor", "follow"}},
       {},
       {},
       [](const RunConfiguration& c) { return OnOff(c.cursor_follow); },
       "on"},
      {"alternate-screen default",
       {},
       {},
       {},
       [](const RunConfiguration& c) { return OnOff(c.alternate_screen); },
       "on"},
      {"alternate-screen option over file",
       {{"alternate-screen", "on"}},
       {{"alternate-screen", "off"}},
       {},
       [](const RunConfiguration& c) { return OnOff(c.alternate_screen); },
       "off"},
      // A variable only decides the setting the table names it for.
      {"no variable for resume",
       {},
       {},
       {{"QUIRE_RESUME", "on"}},
       [](const RunConfiguration& c) { return OnOff(c.resume); },
       "off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs from the default /start, which does not show in the results: the file names in these
    // rows are absolute, and an empty printer stays empty instead of being joined to it.
    const Resolved resolved = Resolve(c.file, c.options, c.variables);
    ASSERT_TRUE(resolved.config) << resolved.error;
    EXPECT_EQ(c.field(*resolved.config), c.expected);
    // No row may bring a warning; the secure rows ask for no sound file, so they stay quiet too.
    EXPECT_EQ(resolved.warnings, std::vector<std::string>{});
  }
}

// Only a variable can bring a value its setting does not take: the file's
// and the options' were checked as they were read.
TEST(RunConfigurationTest, AVariableWithABadValueStopsTheRun) {
  // The value must match exactly: OFF in capitals is refused, and so is wav: with no path after
  // it. Empty is refused too, unlike an empty QUIRE_PRINTER.
  const struct {
    const char* value;
    std::string error;
  } cases[] = {
      {"loud", "QUIRE_SOUND must be auto, off or wav:PATH, not loud"},
      {"", "QUIRE_SOUND must be auto, off or wav:PATH, not "},
      {"wav:", "QUIRE_SOUND must be auto, off or wav:PATH, not wav:"},
      {"OFF", "QUIRE_SOUND must be auto, off or wav:PATH, not OFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // A good sound = off lies under the variable, so this also shows that a bad variable is not
    // passed over in favour of the option.
    const Resolved resolved = Resolve({}, {{"sound", "off"}}, {{"QUIRE_SOUND", c.value}});
    EXPECT_FALSE(resolved.config);
    EXPECT_EQ(resolved.error, c.error);
  }
}

// A width is a number of columns a page can have.
TEST(RunConfigurationTest, AWidthThatIsNoPageWidthStopsTheRun) {
  // 19 and 401 lie one step outside the range, 80x begins as a number but does not end as one, and
  // the empty string holds no number.
  for (const char* width : {"19", "401", "wide", "80x", ""}) {
    SCOPED_TRACE(width);
    // The value comes in as a file's setting, and it is ResolveRunConfiguration that refuses it:
    // error is filled nowhere else.
    const Resolved resolved = Resolve({{"width", width}}, {}, {});
    EXPECT_FALSE(resolved.config);
    EXPECT_EQ(resolved.error, std::string("width takes a number of columns from 20 to 400, not \"") + width + "\"");
  }
  for (const char* width : {"20", "400"}) {
    const Resolved resolved = Resolve({{"width", width}}, {}, {});
    ASSERT_TRUE(resolved.config) << width;
    EXPECT_EQ(resolved.config->reading_width, std::stoi(width));
  }
}

// Secure mode writes no sound file, however it was asked for: the cues go
// to the sound card, and the reader is told.
TEST(RunConfigurationTest, SecureModeTurnsASoundFileIntoTheSoundCard) {
  // The two settings come both from options in one row, and one of them from a variable in the
  // others, so the rule has to look at the settled values, not at a single layer.
  const struct {
    const char* what;
    Values options, variables;
  } cases[] = {
      {"both options", {{"secure", "on"}, {"sound", "wav:x.wav"}}, {}},
      {"secure by variable", {{"sound", "wav:x.wav"}}, {{"QUIRE_SECURE", "1"}}},
      {"sound by variable", {{"secure", "on"}}, {{"QUIRE_SOUND", "wav:x.wav"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Resolved resolved = Resolve({}, c.options, c.variables);
    ASSERT_TRUE(resolved.config) << resolved.error;
    EXPECT_EQ(Sound(*resolved.config), "card");
    EXPECT_TRUE(resolved.config->secure);
    // Compares the whole list, so the warning has to come once and alone.
    EXPECT_EQ(resolved.warnings,
              std::vector<std::string>{"secure mode writes no sound file; the cues go to the sound card"});
  }
  // Sound off needs no word.
  const Resolved off = Resolve({}, {{"secure", "on"}, {"sound", "off"}}, {});
  ASSERT_TRUE(off.config);
  // Off stays off: secure mode replaces a sound file, not the choice of silence.
  EXPECT_EQ(Sound(*off.config), "off");
  EXPECT_EQ(off.warnings, std::vector<std::string>{});
}

// Files the reader names are found from where quire was started, whichever
// of the three named them; commands are left as they are.
TEST(RunConfigurationTest, RelativePathsAreFoundFromTheStartDirectory) {
  const struct {
    const char* what;
    Values file, options, variables;
    // Joined in front of a relative name with a slash: /s and p/q give /s/p/q. With an empty start
    // the name stays p, since a slash in front would make it /p, at the root.
    std::string start;
    // Both are checked in each row, so the one that sets only the printer expects the default card
    // for sound.
    std::string sound, printer;
  } cases[] = {
      {"relative in the file",
       {{"sound", "wav:cues.wav"}, {"printer", "out.prn"}},
       {},
       {},
       "/home/r",
       "file /home/r/cues.wav",
       "[/home/r/out.prn]"},
      {"relative options", {}, {{"sound", "wav:a/b.wav"}, {"printer", "p/q"}}, {}, "/s", "file /s/a/b.wav", "[/s/p/q]"},
      {"relative variables",
       {},
       {},
       {{"QUIRE_SOUND", "wav:v.wav"}, {"QUIRE_PRINTER", "lpt"}},
       "/s",
       "file /s/v.wav",
       "[/s/lpt]"},
      {"absolute kept",
       {},
       {{"sound", "wav:/tmp/c.wav"}, {"printer", "/dev/usb/lp0"}},
       {},
       "/s",
       "file /tmp/c.wav",
       "[/dev/usb/lp0]"},
      {"a command kept", {}, {{"printer", "|lp -d desk"}}, {}, "/s", "card", "[|lp -d desk]"},
      {"no start directory", {}, {{"sound", "wav:c.wav"}, {"printer", "p"}}, {}, "", "file c.wav", "[p]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Resolved resolved = Resolve(c.file, c.options, c.variables, c.start);
    ASSERT_TRUE(resolved.config) << resolved.error;
    EXPECT_EQ(Sound(*resolved.config), c.sound);
    EXPECT_EQ(Printer(*resolved.config), c.printer);
  }
}

// A variable in the table is read by a rule, and decides a setting.
TEST(RunConfigurationTest, EveryVariableInTheTableHasARule) {
  for (const Option& option : Options()) {
    SCOPED_TRACE(option.name);
    // Holds both ways: a variable without a rule fails, and so does a rule without a variable.
    EXPECT_EQ(option.environment == nullptr, option.variable_rule == VariableRule::None);
    if (option.environment) {
      EXPECT_NE(option.setting, nullptr);
    }
  }
}

}  // namespace
}  // namespace quire::app
