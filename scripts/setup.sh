#!/usr/bin/env bash
# Installs what the build needs: Debian packages and the Python build tools.
# Further Debian packages a caller needs (the fuzzing script's clang) may be
# named as arguments.
set -euo pipefail

# Compiler and build tools, then what CMake looks for: libxml2 (the library),
# GoogleTest (the C++ tests), the Python headers (the module), Imath (the
# transform benchmark) and zlib (native-file arrays).
DEB_PACKAGES=(g++ cmake ninja-build ccache libxml2-dev libgtest-dev python3-dev
             libimath-dev zlib1g-dev "$@")
# libgcrypt: the Twofish cipher of encrypted native files.
DEB_PACKAGES+=(libgcrypt20-dev)
# minizip: the zip-archive reader.
DEB_PACKAGES+=(libminizip-dev)
# clang-format: the formatting check of CI (scripts/check_format.sh).
DEB_PACKAGES+=(clang-format)
# xmllint (libxml2-utils): cache-description tests parse what we write.
DEB_PACKAGES+=(libxml2-utils)
# Test peers: Assimp's command line (assimp-utils) writes Collada files the
# reader's tests import, opens the OBJ files we write, writes OBJ files we
# read and .3ds files the 3DS toolkit's tests read; its library
# (libassimp-dev) is the benchmarks' peer. Tests and benchmark rows that
# need a peer skip when it is missing.
DEB_PACKAGES+=(assimp-utils libassimp-dev)
PY_PACKAGES=("sip==6.6.2" "scikit-build-core>=0.8" pytest)
# Peers the tests and benchmarks compare with (skipped when missing):
# geomdl (NURBS evaluation) and usd-core (.usdc stages).
PY_PACKAGES+=(geomdl usd-core)
# Python test peers of the Collada reader: pycollada (on lxml) writes and
# reads the files the tests and the benchmark compare with.
PY_PACKAGES+=(pycollada lxml)
# trimesh: the other OBJ peer of the tests.
PY_PACKAGES+=(trimesh)
# bvhio: the BVH peer of the motion tests and benchmark.
PY_PACKAGES+=(bvhio)
# ezdxf: the DXF peer of the tests and benchmark.
PY_PACKAGES+=(ezdxf)
# ezc3d: the C3D peer of the optical-marker tests and benchmark.
PY_PACKAGES+=(ezc3d)
# Pillow: the tests' pictures of embedded media (the library does not use it).
PY_PACKAGES+=(pillow)
# bpy (Blender as a module, the last release for Python 3.11): writes the
# Alembic archives the reader's tests and benchmark import.
PY_PACKAGES+=("bpy==4.2.0")

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for pkg in "${DEB_PACKAGES[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}" \
    || { $SUDO apt-get update && $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; }
fi

export PIP_ROOT_USER_ACTION=ignore PIP_DISABLE_PIP_VERSION_CHECK=1
python3 -m pip install --quiet "${PY_PACKAGES[@]}"
