// Shell completion scripts for quire, made from the table of options so
// that they offer exactly the options the program takes.
#pragma once

#include <span>
#include <string>

#include "app/options.h"

namespace quire::docgen {

// share/bash-completion/completions/quire: a bash script with no need of
// the bash-completion package's helpers.
std::string BashCompletion(std::span<const app::Option> options);
// share/zsh/vendor-completions/_quire
std::string ZshCompletion(std::span<const app::Option> options);
// share/fish/vendor_completions.d/quire.fish
std::string FishCompletion(std::span<const app::Option> options);

}  // namespace quire::docgen
