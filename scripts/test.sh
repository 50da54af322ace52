#!/usr/bin/env bash
# Set up, build the module and the C++ tests in one tree, run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export PIP_ROOT_USER_ACTION=ignore PIP_DISABLE_PIP_VERSION_CHECK=1
# Warnings fail the build in CI.
werror=OFF
if [ -n "${CI:-}" ]; then werror=ON; fi
python3 -m pip install --quiet --no-build-isolation -C build-dir=build/test \
  -C cmake.define.OZM_BUILD_TESTS=ON -C cmake.define.OZM_BUILD_BENCH=ON -C cmake.define.OZM_WERROR=$werror .
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
python3 -m pytest -q tests/python
