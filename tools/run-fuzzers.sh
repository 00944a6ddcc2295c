#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, and runs each from its seed
# corpus for a bounded time. Fails on the first crash, sanitizer report or
# broken property; libFuzzer leaves the input that did it in build-fuzz/.
#
#   tools/run-fuzzers.sh [SECONDS_EACH] [TARGET...]
#
# New inputs that widen coverage go to build-fuzz/corpus/<target>, never
# into the tree's seed corpus.
# QUIRE_WERROR=ON in the environment (as CI sets it) treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
shift || true
build="$PWD/build-fuzz"

cmake -S . -B "$build" -G Ninja -DQUIRE_FUZZ=ON -DQUIRE_TESTS=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIRE_WERROR="${QUIRE_WERROR:-OFF}" >/dev/null
cmake --build "$build"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*/*_fuzz.cpp; do
    targets+=("$(basename "$(dirname "$source")")")
  done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  mkdir -p "$work" "$build/artifacts/$target"
  echo "== $target: ${seconds}s"
  # The working corpus first: new inputs are written there.
  "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target/" "$work" "tests/fuzz/$target/corpus"
done
echo "All fuzz targets ran without a fault."
