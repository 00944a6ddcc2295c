// The events a parser gives, written down for comparing: every event as a
// line, "<name a=v ...>", "text", "</name>"; text handed over in pieces (as
// a parser may) is one line.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "epub/markup.h"

namespace quire::epub::testing {

class LogSink final : public MarkupSink {
 public:
  void Start(std::string_view name, std::span<const Attribute> attributes) override {
    log += "<" + std::string(name);
    for (const Attribute& a : attributes) log += " " + std::string(a.name) + "=" + std::string(a.value);
    log += ">\n";
    in_text_ = false;
  }
  void Text(std::string_view text) override {
    if (in_text_) log.pop_back();
    log += std::string(text) + "\n";
    in_text_ = true;
  }
  void End(std::string_view name) override {
    log += "</" + std::string(name) + ">\n";
    in_text_ = false;
  }
  std::string log;

 private:
  bool in_text_ = false;
};

}  // namespace quire::epub::testing
