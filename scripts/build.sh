#!/usr/bin/env bash
# Builds and installs the ozm module through pip (scikit-build-core and
# CMake) in the one build tree build/ozm, which every later build reuses:
# the example's build and the tests' build share their objects. Further
# CMake settings (-C cmake.define.X=Y) may follow; the compile's progress is
# shown. CMAKE_BUILD_PARALLEL_LEVEL caps its jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
# Warnings fail the build in CI.
werror=OFF
if [ -n "${CI:-}" ]; then werror=ON; fi
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export PIP_ROOT_USER_ACTION=ignore PIP_DISABLE_PIP_VERSION_CHECK=1
echo "==> Building the ozm module in build/ozm ($CMAKE_BUILD_PARALLEL_LEVEL jobs)"
# pip -v shows CMake's and Ninja's output, the compile's progress among it.
python3 -m pip install -v --no-build-isolation -C build-dir=build/ozm \
  -C cmake.define.OZM_WERROR=$werror "$@" .
