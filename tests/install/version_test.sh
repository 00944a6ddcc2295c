#!/usr/bin/env bash
# The version text the build writes: the version and the commit for a git
# checkout (a dirty one marked so), the version alone for an unpacked tarball,
# also one that lies inside some other repository.
#   version_test.sh SOURCE_DIR
set -euo pipefail

script="$1/cmake/build_info.cmake"
work=$(mktemp -d /tmp/quire-version-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

version_text() {  # SOURCE_DIR: the VersionText the script writes for it
  rm -f "$work/out.cpp"
  cmake -DVERSION=1.2.3 -DSOURCE_DIR="$1" -DGIT="$(command -v git)" -DOUT="$work/out.cpp" -P "$script"
  sed -n 's/.*VersionText = "\(.*\)";/\1/p' "$work/out.cpp"
}
expect() {  # WHAT ACTUAL EXPECTED
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: '$2', expected '$3'" >&2
    failures=$((failures + 1))
  fi
}

git_in() { git -C "$1" -c user.name=t -c user.email=t@example.org "${@:2}"; }

mkdir -p "$work/checkout/sub"
git init -q "$work/checkout"
echo one >"$work/checkout/file"
git_in "$work/checkout" add file
git_in "$work/checkout" commit -qm one
commit=$(git -C "$work/checkout" rev-parse --short=12 HEAD)
expect "a clean checkout" "$(version_text "$work/checkout")" "1.2.3 (git $commit)"
echo two >"$work/checkout/file"
expect "a checkout with changes" "$(version_text "$work/checkout")" "1.2.3 (git $commit-dirty)"

# A tarball unpacked inside another repository names no commit of it.
mkdir -p "$work/checkout/tarball"
expect "a tree inside another repository" "$(version_text "$work/checkout/tarball")" "1.2.3"
mkdir -p "$work/plain"
expect "a tree outside any repository" "$(version_text "$work/plain")" "1.2.3"

# The file is rewritten only when its text changes, so an unchanged commit
# rebuilds nothing.
version_text "$work/plain" >/dev/null
touch -d '2001-01-01' "$work/out.cpp"
cmake -DVERSION=1.2.3 -DSOURCE_DIR="$work/plain" -DGIT="$(command -v git)" -DOUT="$work/out.cpp" -P "$script"
expect "the unchanged file's time" "$(date -r "$work/out.cpp" +%Y)" 2001

[ "$failures" -eq 0 ] || exit 1
echo "version text: all checks passed"
