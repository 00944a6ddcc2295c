// The option and setting lists of the manual page, made from the table of
// options, and the page put together from its hand-written source.
#pragma once

#include <span>
#include <string>

#include "app/options.h"

namespace quire::docgen {

// Text set in roff: dashes and backslashes escaped, a leading dot or quote
// kept from being read as a request.
std::string Roff(const std::string& text);

// The body of the OPTIONS section: one tagged paragraph an option.
std::string ManualOptions(std::span<const app::Option> options);
// The list of the settings file's names, one tagged paragraph each.
std::string ManualSettings(std::span<const app::Option> options);

// `page` with @OPTIONS@, @SETTINGS@ and @VERSION@ filled in; other @WORDS@
// are left for the install step.
std::string ManualPage(const std::string& page, const std::string& version, std::span<const app::Option> options);

}  // namespace quire::docgen
