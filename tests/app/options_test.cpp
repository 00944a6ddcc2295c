/*
 * Pins down how a command line becomes an action, a path and a map of settings, and holds the
 * option table to its rules. The first two tests run tables of argument lists through Parse, one
 * for lines that are taken and one for lines refused with an exact message. The others walk
 * Options() itself, so an option added to the table is checked without a new test.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace quire::app {
namespace {

// Takes args by value, so the program name can go in front as argv[0] without touching the
// caller's table.
std::optional<CommandLine> Parse(std::vector<const char*> args, std::string* error) {
  args.insert(args.begin(), "quire");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), error);
}

TEST(CommandLineTest, AcceptedLines) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    std::string path;
    std::map<std::string, std::string> settings;
  };
  // Settings hold only what the line named, so a bare path leaves the map empty. A later switch
  // replaces an earlier one: --no-mouse then --mouse ends as on. After --, a word that starts with
  // a dash is a path, and so is a dash alone.
  const std::vector<Case> cases = {
      {{}, Action::Read, "", {}},
      {{"book"}, Action::Read, "book", {}},
      {{"-h"}, Action::Help, "", {}},
      {{"--version", "book"}, Action::Version, "book", {}},
      {{"--version", "--help"}, Action::Help, "", {}},
      {{"--no-mouse", "book"}, Action::Read, "book", {{"mouse", "off"}}},
      {{"--no-mouse", "--mouse"}, Action::Read, "", {{"mouse", "on"}}},
      {{"--mouse=off"}, Action::Read, "", {{"mouse", "off"}}},
      {{"--secure", "book"}, Action::Read, "book", {{"secure", "on"}}},
      {{"--sound=wav:/tmp/x.wav"}, Action::Read, "", {{"sound", "wav:/tmp/x.wav"}}},
      {{"--sound", "off", "dir"}, Action::Read, "dir", {{"sound", "off"}}},
      {{"--printer=|lp -d desk"}, Action::Read, "", {{"printer", "|lp -d desk"}}},
      {{"--", "-odd-name"}, Action::Read, "-odd-name", {}},
      {{"-"}, Action::Read, "-", {}},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<CommandLine> line = Parse(c.args, &error);
    // The empty list has no args[0] to name it by.
    const std::string label = c.args.empty() ? "(no arguments)" : c.args[0];
    ASSERT_TRUE(line) << label << ": " << error;
    EXPECT_EQ(line->action, c.action) << label;
    EXPECT_EQ(line->path, c.path);
    EXPECT_EQ(line->settings, c.settings);
  }
}

TEST(CommandLineTest, RefusedLinesSayWhy) {
  const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--no-sound"}, "unknown option --no-sound"},
      {{"--no-help"}, "unknown option --no-help"},
      {{"a", "b"}, "more than one PATH: b"},
      {{"--sound=loud"}, "--sound takes auto|off|wav:PATH, not 'loud'"},
      {{"--sound=wav:"}, "--sound takes auto|off|wav:PATH, not 'wav:'"},
      {{"--sound"}, "--sound needs a value: auto|off|wav:PATH"},
      {{"--mouse=maybe"}, "--mouse takes on|off, not 'maybe'"},
      {{"--no-mouse=on"}, "--no-mouse takes no value"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--sample", "book"}, "--sample reads the sample book: give no PATH with it"},
  };
  for (const auto& [args, why] : cases) {
    std::string error;
    EXPECT_FALSE(Parse(args, &error)) << args[0];
    EXPECT_EQ(error, why);
  }
}

TEST(OptionTableTest, EverySettingIsAnOptionWithAValidDefault) {
  for (const Option& option : Options()) {
    // Compares addresses, so two rows sharing a name fail: the lookup can hand back only one of
    // them.
    EXPECT_EQ(FindOption(option.name), &option);
    if (option.kind == OptionKind::Action) continue;
    ASSERT_NE(option.setting, nullptr) << option.name;
    EXPECT_EQ(FindSetting(option.setting), &option);
    // An empty default means the setting has none, so there is no value to check.
    if (*option.default_value) {
      EXPECT_TRUE(AcceptsValue(option, option.default_value)) << option.name;
    }
  }
}

// The completions and the manual describe --no-NAME by what it does, so
// every switch says it in words of its own; and an option whose PATH must
// be a book is an action, the only kind that takes one.
TEST(OptionTableTest, EverySwitchSaysWhatItsNoFormDoes) {
  for (const Option& option : Options()) {
    SCOPED_TRACE(option.name);
    const bool is_switch = option.kind == OptionKind::Switch;
    EXPECT_EQ(option.off_help != nullptr, is_switch);
    // A failed EXPECT does not stop the test, so off_help is tested again before it is read.
    if (is_switch && option.off_help) {
      EXPECT_STRNE(option.off_help, option.help);
      EXPECT_NE(std::string_view(option.off_help).substr(0, 4), "off:");
      EXPECT_NE(*option.off_help, '\0');
    }
    if (option.takes_book) {
      EXPECT_EQ(option.kind, OptionKind::Action);
    }
  }
  // Keeps the takes_book check from passing for want of an option that has it.
  EXPECT_TRUE(FindOption("check")->takes_book);
}

TEST(OptionTableTest, HelpListsEveryOptionAndSetting) {
  const std::string help = HelpText();
  // Searching back from offset 0 can match only there, so the help has to begin with UsageLine.
  EXPECT_EQ(help.rfind(UsageLine, 0), 0u);
  for (const Option& option : Options()) {
    EXPECT_NE(help.find(std::string("--") + (option.kind == OptionKind::Switch ? "[no-]" : "") + option.name),
              std::string::npos)
        << option.name;
    if (option.setting) {
      EXPECT_NE(help.find(std::string("\n  ") + option.setting + " = "), std::string::npos);
    }
    // A setting without a default must say what leaving it unset does.
    if (option.setting && !*option.default_value) {
      EXPECT_NE(std::string_view(option.help).find("unset: "), std::string_view::npos) << option.name;
    }
  }
  EXPECT_EQ(help.find("default none"), std::string::npos);
  size_t start = 0;
  // Walks the lines, counting on a line feed after the last one so that start reaches help.size().
  // For an empty line after another, help[end - 1] is the line feed before it, which passes.
  while (start < help.size()) {
    const size_t end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    EXPECT_NE(help[end - 1], ' ') << help.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace quire::app
