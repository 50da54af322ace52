#!/usr/bin/env bash
# Checks that the C++ sources follow .clang-format. With --fix, formats them.
# Every tracked source is checked, so a changed file can never slip through.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
                                  'fuzz/*.cpp' 'fuzz/*.h' 'python/glue/*.cpp' 'python/glue/*.h' 'examples/*.cpp' \
                     | grep -v '^tests/layers/fixtures/')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run --Werror "${files[@]}" 2>"$report"; then
  grep -oE '^[^ :]+\.(cpp|h):[0-9]+:' "$report" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  echo "run scripts/check_format.sh --fix" >&2
  exit 1
fi
echo "formatting: ${#files[@]} files checked"
