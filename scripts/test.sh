#!/usr/bin/env bash
# Sets up, builds the module, the C++ tests and the benchmarks in the same
# tree as the example (build/ozm), then runs every C++ and Python test.
# CMAKE_BUILD_PARALLEL_LEVEL caps the compile's and CTest's jobs alike.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
bash scripts/build.sh -C cmake.define.OZM_BUILD_TESTS=ON -C cmake.define.OZM_BUILD_BENCH=ON
echo "==> C++ tests (CTest)"
ctest --test-dir build/ozm --output-on-failure -j "$CMAKE_BUILD_PARALLEL_LEVEL"
echo "==> Python tests (pytest)"
python3 -m pytest -q tests/python
