#!/usr/bin/env bash
# Sets up, builds and installs the ozm module, then runs the examples.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -C cmake.define.OZM_BUILD_TESTS=OFF -C cmake.define.OZM_BUILD_BENCH=OFF
for example in strings scene save_load convert; do
  echo "==> examples/$example.py"
  python3 "examples/$example.py"
done
