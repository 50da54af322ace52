#!/usr/bin/env bash
# Installs what the build needs: Debian packages and the pinned Python build
# tools (requirements/build.txt). With --tests, also what the tests, the
# format check and the benchmarks need and the field's tools they compare
# with (requirements/test.txt, requirements/peers.txt). Further Debian
# packages a caller needs (the fuzzing script's clang) may follow.
#   scripts/setup.sh [--tests] [debian-package...]
set -euo pipefail
cd "$(dirname "$0")/.."

tests=0
if [ "${1:-}" = "--tests" ]; then tests=1; shift; fi

# The compiler and build tools, then the libraries the library and the
# module are built on: libxml2, zlib, minizip (zip archives), libgcrypt (the
# Twofish cipher of encrypted native files) and the Python headers.
DEB_PACKAGES=(g++ cmake ninja-build ccache pkg-config libxml2-dev zlib1g-dev libminizip-dev
             libgcrypt20-dev python3-dev "$@")
if [ $tests = 1 ]; then
  # GoogleTest (the C++ tests), Imath (the transform benchmark), clang-format
  # (the format check), xmllint (the cache-description tests parse what we
  # write) and Assimp: its command line writes and opens files the tests
  # compare, its library is the benchmarks' peer.
  DEB_PACKAGES+=(libgtest-dev libimath-dev clang-format libxml2-utils assimp-utils libassimp-dev)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for pkg in "${DEB_PACKAGES[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "==> Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}" \
    || { $SUDO apt-get update && $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; }
fi

requirements=(requirements/build.txt)
if [ $tests = 1 ]; then requirements+=(requirements/test.txt requirements/peers.txt); fi
echo "==> Python packages: ${requirements[*]}"
export PIP_ROOT_USER_ACTION=ignore PIP_DISABLE_PIP_VERSION_CHECK=1
python3 -m pip install --quiet "${requirements[@]/#/--requirement=}"
