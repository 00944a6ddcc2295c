// The bash completion script. It works out the word being completed from
// the line itself, so that "--sound=wav:FILE" completes as one word, and
// hands readline only the part after its last word-break character.
#include "docgen/completions.h"
#include "docgen/value_token.h"

namespace quire::docgen {
namespace {

// The text stops inside _quire with its `case $prev in` still open: BashCompletion adds the arms
// and Tail closes it. In _quire_value a half-typed literal is completed only as far as its
// placeholder: "wa" against "wav:PATH" gives "wav:" with no space after it, while "wav:no" lists
// the files that begin with "no", each put back behind "wav:".
constexpr const char* Helpers = R"(# bash completion for quire(1).
# Written at build time from the program's table of options.

# The book argument: directories, ZIP archives and text files; with a
# second argument "book", only directories and ZIP archives.
_quire_books()
{
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -d -- "$1"))
    COMPREPLY+=($(compgen -f -X '!*.[zZ][iI][pP]' -- "$1"))
    [[ ${2-} == book ]] || COMPREPLY+=($(compgen -f -X '!*.[tT][xX][tT]' -- "$1"))
}

# _quire_value PREFIX VALUE TOKEN...: the values of one option that begin
# with VALUE, each after PREFIX (the "--name=" of the joined form, or
# nothing). A token is a literal word, or a literal prefix and an
# upper-case placeholder, which stands for a file name after the prefix.
_quire_value()
{
    local prefix=$1 value=$2 token literal path
    shift 2
    local IFS=$'\n'
    for token in "$@"; do
        literal=${token%%[A-Z]*}
        if [[ $literal == "$token" ]]; then
            [[ $token == "$value"* ]] && COMPREPLY+=("$prefix$token")
        elif [[ $value == "$literal"* ]]; then
            for path in $(compgen -f -- "${value#"$literal"}"); do
                [[ -d $path ]] && path+=/
                COMPREPLY+=("$prefix$literal$path")
            done
            compopt -o nospace 2>/dev/null
        elif [[ $literal == "$value"* ]]; then
            COMPREPLY+=("$prefix$literal")
            compopt -o nospace 2>/dev/null
        fi
    done
}

_quire()
{
    COMPREPLY=()
    local line=${COMP_LINE:0:COMP_POINT} cur="" prev=""
    local -a words
    read -ra words <<<"$line"
    if [[ -z $line || $line == *[[:space:]] ]]; then
        prev=${words[${#words[@]}-1]}
    elif (( ${#words[@]} > 1 )); then
        cur=${words[${#words[@]}-1]}
        prev=${words[${#words[@]}-2]}
    fi

    case $prev in
)";

// Closes the case Helpers opened, then trims the replies, which the arms build as whole words. For
// "--sound=wav:FI" the loop stops at i = 12, just past the colon, and "--sound=wav:FILE" is handed
// over as "FILE". If no break character is found, i reaches 0 and the replies stay whole.
constexpr const char* Tail = R"(    esac

    # Readline replaces only the text after the last word-break character
    # of the word ('=' and ':' among them): hand it the rest.
    local i
    for (( i = ${#cur}; i > 0; i-- )); do
        [[ ${COMP_WORDBREAKS-} == *"${cur:i-1:1}"* ]] && break
    done
    if (( i > 0 && ${#COMPREPLY[@]} )); then
        COMPREPLY=("${COMPREPLY[@]#"${cur:0:i}"}")
    fi
}

complete -F _quire quire
)";

// The tokens as single-quoted shell words.
std::string TokenWords(const app::Option& option) {
  std::string words;
  for (const char* value : option.values) {
    // The first null ends the list, so values after it are not seen.
    if (value == nullptr) break;
    words += " '" + std::string(value) + "'";
  }
  return words;
}

}  // namespace

std::string BashCompletion(std::span<const app::Option> options) {
  std::string script = Helpers;
  // These gather text that belongs further down the script than the arms the loop writes straight
  // away.
  std::string joined_cases, option_words, book_options;
  for (const app::Option& option : options) {
    const std::string name = std::string("--") + option.name;
    if (option.takes_book) book_options += (book_options.empty() ? "" : "|") + name;
    // The backslash and n stay two characters here; the $'...' quoting around the list turns them
    // into line ends when bash reads the script.
    if (option.short_name) option_words += std::string("-") + option.short_name + "\\n";
    if (TakesValue(option)) {
      // The form with a space: the option is the previous word, so the replies need no prefix.
      script += "        " + name + ") _quire_value \"\" \"$cur\"" + TokenWords(option) + " ;;\n";
      // The joined form: the option is part of the current word, so "--name=" is cut off before
      // matching and passed as the prefix to be put back.
      joined_cases += "            " + name + "=*) _quire_value " + name + "= \"${cur#" + name + "=}\"" +
                      TokenWords(option) + " ;;\n";
      option_words += name + "=\\n";
    } else if (option.kind == app::OptionKind::Switch) {
      option_words += name + "\\n--no-" + option.name + "\\n";
    } else {
      option_words += name + "\\n";
    }
  }
  // Reached when the previous word is no option that takes a value. The joined arms must stand
  // before "-*", which would match "--sound=wa" too, since case takes the first arm that fits.
  script += "        *)\n        case $cur in\n" + joined_cases;
  script += "            -*)\n";
  // compgen -W splits its list at IFS, so the words must be parted by line ends alone.
  script += "                local IFS=$'\\n'\n";
  script += "                COMPREPLY=($(compgen -W $'" + option_words + "' -- \"$cur\"))\n";
  // A name ending in "=" waits for its value, so no space may follow it. The first pattern finds
  // such a name at the end of the replies, the second one further up.
  script += "                [[ ${COMPREPLY[*]} == *= || ${COMPREPLY[*]} == *=[[:space:]]* ]] &&\n";
  script += "                    compopt -o nospace 2>/dev/null\n";
  script += "                ;;\n";
  // After an option that looks at a book, the book alone.
  script += "            *)\n                case $prev in\n";
  // Left out when no option looks at a book, because an arm with an empty pattern is a syntax
  // error in bash.
  if (!book_options.empty()) script += "                    " + book_options + ") _quire_books \"$cur\" book ;;\n";
  script += "                    *) _quire_books \"$cur\" ;;\n                esac\n                ;;\n";
  script += "        esac\n        ;;\n";
  script += Tail;
  return script;
}

}  // namespace quire::docgen
