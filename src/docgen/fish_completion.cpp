// The fish completions: one `complete` line per option.
#include "docgen/completions.h"
#include "docgen/value_token.h"

namespace quire::docgen {
namespace {

// __quire_books tests the characters just before the tab that parts a path from its description.
// In __quire_value the "--name=" is removed first, so "--sound=wav:no" leaves "wav:no"; against
// "wav:PATH" the literal is 4 long, paths are completed from character 5 on, and "wav:" is put
// back before each.
constexpr const char* Head = R"(# fish completion for quire(1).
# Written at build time from the program's table of options.

# The book argument: directories, ZIP archives and text files; after an
# option that looks at a book, only directories and ZIP archives.
function __quire_books
    set -l kinds '(/|\.zip|\.txt)\t'
    contains -- (commandline -opc)[-1] $__quire_book_options; and set kinds '(/|\.zip)\t'
    for candidate in (__fish_complete_path (commandline -ct))
        string match -qri -- $kinds $candidate; and echo $candidate
    end
end

# __quire_value TOKEN...: literal words, or a literal prefix and an
# upper-case placeholder, which stands for a file name after the prefix.
function __quire_value
    set -l value (commandline -ct | string replace -r -- '^--[^=]*=' '')
    for token in $argv
        set -l literal (string replace -r -- '[A-Z].*$' '' $token)
        # A value is shown bare: the option's description is the option's.
        if test "$literal" = "$token"
            printf '%s\t\n' $token
        else if test -z "$literal"
            __fish_complete_path $value
        else if string match -q -- "$literal*" $value
            __fish_complete_path (string sub -s (math (string length -- $literal) + 1) -- $value) |
                string replace -r -- '^' $literal
        else
            printf '%s\t\n' $literal
        end
    end
end

complete -c quire -f -a '(__quire_books)'
)";

// A single-quoted fish word.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // Inside single quotes fish gives a meaning to these two characters only, so "don't" becomes
    // 'don\'t'.
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

std::string FishCompletion(std::span<const app::Option> options) {
  std::string script = Head;
  std::string book_options;
  // A pass of its own, because the variable is one line that names all these options. With none it
  // is set empty, and __quire_books then keeps text files too.
  for (const app::Option& option : options) {
    if (option.takes_book) book_options += std::string(" --") + option.name;
  }
  script += "# The options whose PATH is a book directory or a ZIP archive.\n";
  script += "set -g __quire_book_options" + book_options + "\n";
  for (const app::Option& option : options) {
    std::string line = "complete -c quire";
    if (option.short_name) line += std::string(" -s ") + option.short_name;
    line += std::string(" -l ") + option.name;
    if (TakesValue(option)) {
      std::string tokens;
      for (const char* value : option.values) {
        if (value == nullptr) break;
        tokens += std::string(" ") + value;
      }
      // The quotes keep the command from running when the script is loaded; fish runs it at each
      // completion. Quoted wraps the whole command once, so the tokens go in bare. -x means that a
      // value is required and plain file names are not offered.
      line += " -x -a " + Quoted("(__quire_value" + tokens + ")");
    }
    script += line + " -d " + Quoted(option.help) + "\n";
    // A Switch gets a second line for its --no- form, and must have off_help set, as a std::string
    // cannot be made from null.
    if (option.kind == app::OptionKind::Switch) {
      script += std::string("complete -c quire -l no-") + option.name + " -d " + Quoted(option.off_help) + "\n";
    }
  }
  return script;
}

}  // namespace quire::docgen
