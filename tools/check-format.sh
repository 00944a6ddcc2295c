#!/usr/bin/env bash
# Fails, naming each place, when a C++ source file of the tree is not laid
# out as .clang-format says; changes nothing.
#
#   tools/check-format.sh [FILE...]   (default: every .cpp and .h in git)
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
if [ "$#" -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
clang-format --dry-run -Werror "${files[@]}"
