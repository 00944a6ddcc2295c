#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from the build tree,
# checked by lintian, unpacked into a temporary root, and the program, its
# manual page and its shell completions used from there.
#   package_test.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/quire-package-XXXXXX)
socket="quire-package-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The package and its control fields.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
debs=("$work"/out/quire_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL: no package in $work/out" >&2; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^project(quire VERSION \([0-9.]*\).*/\1/p' "$build/../CMakeLists.txt" 2>/dev/null || true)
[ "$(field Package)" = quire ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = text ] || fail "Section is '$(field Section)'"
[ -z "$version" ] || [ "$(field Version)" = "$version" ] || fail "Version $(field Version), project $version"
# The C++ runtime is linked into the program, so it is no dependency; the
# ZIP library and libxml2 are loaded when an archive or an EPUB book is
# opened, so they are named by hand.
for lib in libc6 libtinfo6 libzip4 libxml2; do
  field Depends | grep -q "\b$lib\b" || fail "Depends lacks $lib: $(field Depends)"
done
for pkg in libsdl2-2.0-0 dosbox; do
  field Suggests | grep -q "\b$pkg\b" || fail "Suggests lacks $pkg: $(field Suggests)"
done
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description"

# lintian finds no error (warnings are reported, not failed).
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
grep '^W:' "$work/lintian.log" >&2 || true

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/quire usr/share/man/man1/quire.1.gz usr/share/quire/sample/BOOK.CFG \
  usr/share/doc/quire/copyright usr/share/doc/quire/changelog.gz usr/share/doc/quire/README.md \
  usr/share/bash-completion/completions/quire usr/share/zsh/vendor-completions/_quire \
  usr/share/fish/vendor_completions.d/quire.fish; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done
zcat "$root/usr/share/doc/quire/changelog.gz" | head -1 | grep -q "^quire ($(field Version))" ||
  fail "the changelog's first entry is not version $(field Version)"

# The installed binary, moved with its root, opens its own sample book in a
# real terminal, and Esc ends it with status 0.
"$root/usr/bin/quire" --version | grep -q "^quire $(field Version)" || fail "--version: $("$root/usr/bin/quire" --version)"
tmux -L "$socket" -f /dev/null new-session -d -s t -x 80 -y 25 \
  "cd / && QUIRE_SOUND=off '$root/usr/bin/quire' --sample; echo \$? >'$work/status'; sleep 30"
screen=""
for _ in $(seq 100); do
  screen=$(tmux -L "$socket" capture-pane -p -t t)
  grep -q "QUIT" <<<"$screen" && break
  sleep 0.1
done
grep -q "The Harbour Light" <<<"$screen" || fail "the sample book's title box is missing: $screen"
grep -q "QUIT" <<<"$screen" || fail "the sample book's menu is missing"
tmux -L "$socket" send-keys -t t Escape
for _ in $(seq 100); do
  [ -s "$work/status" ] && break
  sleep 0.1
done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "quire --sample ended with '$(cat "$work/status" 2>/dev/null)'"

# Every option that --help lists.
options=()
while read -r option; do
  case $option in
  --\[no-\]*) options+=("--${option#--\[no-\]}" "--no-${option#--\[no-\]}") ;;
  *) options+=("$option") ;;
  esac
done < <("$root/usr/bin/quire" --help | grep -E '^  +(-[a-zA-Z], )?--' | sed -E 's/^ +(-[a-zA-Z], )?(--[^ =]*).*/\2/')
[ "${#options[@]}" -ge 3 ] || fail "--help lists no options: ${options[*]}"

# The manual page renders without a warning, with every section, and its
# name line is found by the indexer.
man_page="$root/usr/share/man/man1/quire.1.gz"
MANWIDTH=80 man --warnings -l "$man_page" >"$work/man.txt" 2>"$work/man.err" || fail "man -l failed"
[ ! -s "$work/man.err" ] || fail "man warnings: $(cat "$work/man.err")"
for section in NAME SYNOPSIS DESCRIPTION KEYS OPTIONS SETTINGS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
  grep -q "^$section\$" "$work/man.txt" || fail "the manual page lacks the section $section"
done
for word in BOOK.CFG QUIRE_SOUND QUIRE_PRINTER QUIRE_MOUSE "${options[@]}"; do
  grep -q -- "$word" "$work/man.txt" || fail "the manual page never mentions $word"
done
grep -q "/usr/share/quire/sample" "$work/man.txt" || fail "the manual page does not name the installed sample book"
lexgrog "$man_page" | grep -q ': "quire - ' || fail "lexgrog: $(lexgrog "$man_page")"

# Each shell finds the installed completion where it looks for one, and
# completing "quire --" offers every option.
offers_every_option() {  # SHELL CANDIDATES
  local option
  for option in "${options[@]}"; do
    grep -qE -- "^$option(=|\s|$)" <<<"$2" || fail "$1 does not offer $option: $2"
  done
}
shell_env=(env PATH="$root/usr/bin:$PATH" XDG_DATA_DIRS="$root/usr/share" HOME="$work/home"
  XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share")
mkdir -p "$work/home" "$work/books/harbour" && touch "$work/books/a.zip" "$work/books/b.TXT" "$work/books/c.pdf"

# bash: through the bash-completion package's loader.
bash_candidates() {  # LINE
  (cd "$work/books" && "${shell_env[@]}" bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    _completion_loader quire
    shopt -s extdebug
    declare -F _quire | grep -q " '"$root"'/" || { echo "not the installed completion"; exit 1; }
    COMP_LINE=$1; COMP_POINT=${#COMP_LINE}; read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
    _quire quire "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$1" 2>&1)
}
offers_every_option bash "$(bash_candidates "quire --")"
books=$(bash_candidates "quire " | sort | tr '\n' ' ')
[ "$books" = "a.zip b.TXT harbour " ] || fail "bash completes the book from '$books'"
[ "$(bash_candidates "quire --sound=wav:a." | tr '\n' ' ')" = "a.zip " ] ||
  fail "bash completes --sound=wav: with '$(bash_candidates "quire --sound=wav:a.")'"
# --check looks at a book directory or a ZIP archive, never a text file.
books=$(bash_candidates "quire --check " | sort | tr '\n' ' ')
[ "$books" = "a.zip harbour " ] || fail "bash completes --check's book from '$books'"

# fish: from its vendor completions directory.
fish_candidates() {  # LINE
  (cd "$work/books" && "${shell_env[@]}" fish -c 'complete -C $argv[1]' "$1" 2>&1 | cut -f1)
}
offers_every_option fish "$(fish_candidates "quire --")"
books=$(fish_candidates "quire " | sort | tr '\n' ' ')
[ "$books" = "a.zip b.TXT harbour/ " ] || fail "fish completes the book from '$books'"
books=$(fish_candidates "quire --check " | sort | tr '\n' ' ')
[ "$books" = "a.zip harbour/ " ] || fail "fish completes --check's book from '$books'"
# A value is shown bare: the option's description goes with the option
# alone, not once again beside each of its values.
fish_described() {  # LINE: the candidates with their descriptions
  (cd "$work/books" && "${shell_env[@]}" fish -c 'complete -C $argv[1]' "$1" 2>&1)
}
for line in "quire --sound=" "quire --cursor " "quire --encoding="; do
  described=$(fish_described "$line")
  [ -n "$described" ] || fail "fish completes nothing after '$line'"
  ! grep -q $'\t.' <<<"$described" || fail "fish repeats a description beside each value of '$line': $described"
done
grep -q $'^--sound\t.' <<<"$(fish_described "quire --sou")" || fail "fish describes no --sound"
# Each --no- option says what it turns off, not its --option's words again.
while IFS=$'\t' read -r option description; do
  on=$(fish_described "quire --${option#--no-}" | grep -m1 "^--${option#--no-}"$'\t' | cut -f2)
  [ -n "$description" ] && [ "$description" != "$on" ] && [[ $description != off:* ]] ||
    fail "fish describes $option as '$description' (and --${option#--no-} as '$on')"
done < <(fish_described "quire --no-" | grep '^--no-')

# zsh: its completion system on the vendor directory, typed at in a terminal.
# The README's line for ~/.local, with the unpacked root's usr for ~/.local:
# the folder it names is the one the completion is installed in.
mkdir -p "$work/zdot"
fpath_line=$(grep -m1 '^fpath=(~/.local/' "$(dirname "$0")/../../README.md" || true)
[ -n "$fpath_line" ] || fail "the README does not say how zsh finds the completion under ~/.local (fpath)"
printf '%s\n' "${fpath_line/\~\/.local/$root/usr}" \
  'autoload -Uz compinit && compinit -u -D' "PS1='zsh> '" >"$work/zdot/.zshrc"
tmux -L "$socket" -f /dev/null new-session -d -s z -x 160 -y 40 \
  "cd '$work/books' && $(printf '%q ' "${shell_env[@]}") ZDOTDIR='$work/zdot' zsh -i"
zsh_screen() {  # TEXT: typed after a fresh prompt, then Tab; the screen with the list
  local screen
  for _ in $(seq 50); do
    tmux -L "$socket" capture-pane -p -t z | grep -q '^zsh> ' && break
    sleep 0.1
  done
  tmux -L "$socket" send-keys -t z C-u "$1" Tab
  for _ in $(seq 50); do
    sleep 0.1
    screen=$(tmux -L "$socket" capture-pane -p -t z)
    [ "$(head -1 <<<"$screen")" = "zsh> $1" ] && [ "$(grep -c . <<<"$screen")" -gt 1 ] && break
  done
  echo "$screen"
  tmux -L "$socket" send-keys -t z C-u C-l

}
screen=$(zsh_screen "quire --")
for option in "${options[@]}"; do
  [ "$option" = -h ] && continue
  grep -qE -- "(^|\s)$option(\s|$)" <<<"$screen" || fail "zsh does not offer $option: $screen"
done
screen=$(zsh_screen "quire --sound=")
grep -qE "auto +off +wav:" <<<"$screen" || fail "zsh completes --sound= with: $screen"
screen=$(zsh_screen "quire --check ")
grep -q "a.zip" <<<"$screen" && grep -q "harbour/" <<<"$screen" && ! grep -q "b.TXT" <<<"$screen" ||
  fail "zsh completes --check's book with: $screen"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package $(basename "$deb"): all checks passed"
