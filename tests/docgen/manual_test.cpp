// The manual page's option and setting lists, made from the table.
#include "docgen/manual.h"

#include <gtest/gtest.h>

#include <string>

namespace quire::docgen {
namespace {

TEST(ManualTest, RoffEscapesWhatTroffWouldReadAsMarkup) {
  struct Case {
    std::string text, roff;
  } cases[] = {
      {"--no-mouse", "\\-\\-no\\-mouse"},
      {"C:\\BOOKS", "C:\\eBOOKS"},
      {".cfg files", "\\&.cfg files"},  // a leading dot would be a request
      {"'quoted'", "\\&'quoted'"},      // so would a leading quote
      {"a.b 'c'", "a.b 'c'"},           // inside a line both are text
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Roff(c.text), c.roff) << c.text;
}

TEST(ManualTest, EveryOptionAndSettingIsListedAndThePageFilledIn) {
  const auto options = app::Options();
  const std::string page = ManualPage(
      ".TH QUIRE 1 x \"quire @VERSION@\"\n.SH OPTIONS\n@OPTIONS@\n.SH SETTINGS\n"
      "@SETTINGS@\n.SH FILES\n@SAMPLEDIR@\n",
      "9.8.7", options);
  EXPECT_NE(page.find("\"quire 9.8.7\""), std::string::npos);
  EXPECT_EQ(page.find("@OPTIONS@"), std::string::npos);
  EXPECT_EQ(page.find("@SETTINGS@"), std::string::npos);
  // Left for the install step, which knows the prefix.
  EXPECT_NE(page.find("@SAMPLEDIR@"), std::string::npos);

  const std::string listed = ManualOptions(options);
  const std::string settings = ManualSettings(options);
  for (const app::Option& option : options) {
    const std::string name = "\\fB" + Roff(std::string("--") + option.name);
    EXPECT_NE(listed.find(name), std::string::npos) << option.name;
    if (option.kind == app::OptionKind::Switch) {
      EXPECT_NE(listed.find("\\fB" + Roff(std::string("--no-") + option.name)), std::string::npos) << option.name;
    }
    if (option.setting) {
      EXPECT_NE(settings.find("\\fB" + Roff(option.setting) + " = "), std::string::npos) << option.setting;
    }
    if (option.environment) {
      EXPECT_NE(listed.find(option.environment), std::string::npos) << option.name;
    }
  }
  // One tagged paragraph an option.
  size_t paragraphs = 0;
  for (size_t at = listed.find(".TP\n"); at != std::string::npos; at = listed.find(".TP\n", at + 1)) ++paragraphs;
  EXPECT_EQ(paragraphs, options.size());
}

}  // namespace
}  // namespace quire::docgen
