#!/usr/bin/env bash
# Runs clang-tidy with the tree's .clang-tidy over every product source file
# (src/) of a build's compilation database, several files at a time. Fails
# on any finding of a check that .clang-tidy makes an error; the others are
# shown.
#
#   tools/run-clang-tidy.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
database="$build/compile_commands.json"
if [ ! -f "$database" ]; then
  echo "run-clang-tidy: no $database; configure the build first (cmake -S . -B $build -G Ninja)" >&2
  exit 2
fi

# The product's translation units, as the database names them.
mapfile -t files < <(grep -o '"file": "[^"]*"' "$database" | sed 's/^"file": "//; s/"$//' |
  grep "^$PWD/src/" | sort -u)
if [ ${#files[@]} -eq 0 ]; then
  echo "run-clang-tidy: $database lists no file under src/" >&2
  exit 2
fi

# The database may come from GCC, whose warning options clang does not all
# know. Only the findings are shown, not the count of warnings each file
# gave in system headers.
echo "clang-tidy: ${#files[@]} files"
printf '%s\n' "${files[@]}" |
  xargs -P "${JOBS:-$(nproc)}" -n 4 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option 2>&1 |
  { grep -v '^[0-9]* warnings\? generated\.$' || true; }
echo "clang-tidy: no errors."
