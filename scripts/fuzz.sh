#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time:
#   scripts/fuzz.sh [seconds-per-target] [target...]
# Each run works on a scratch copy of the seed corpus, so the committed seeds
# never grow; faults are written to build/fuzz/findings/<target>/, and
# OZM_FUZZ_FLAGS passes more libFuzzer flags. Not part of CI: the seeds are
# replayed there as ordinary tests.
set -euo pipefail
cd "$(dirname "$0")/.."
# libFuzzer's runtime comes with Debian's compiler-rt package.
bash scripts/setup.sh clang llvm libclang-rt-dev

seconds="${1:-60}"
shift || true

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOZM_BUILD_FUZZ=ON -DOZM_BUILD_PYTHON=OFF -DOZM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  findings="$build/findings/$target"
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings"
  cp -r "fuzz/corpus/$target/." "$work/"
  echo "== $target: ${seconds}s"
  if ! "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 ${OZM_FUZZ_FLAGS:-} "$work" 2>"$findings/log.txt"; then
    echo "   found a fault: see $findings/ (last lines of the log follow)"
    tail -n 30 "$findings/log.txt"
    status=1
  else
    grep -E "^(stat::number_of_executed_units|stat::new_units_added)" "$findings/log.txt" | sed 's/^/   /'
  fi
done
exit $status
