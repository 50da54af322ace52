# Sourced by the OpenMesh comparison scripts: installs libopenmesh-dev
# (apt-get) when it is missing, then builds the given bench targets into
# build/$1 (the normal build and tests never need OpenMesh).
#   source bench/openmesh_build.sh <build-name> <target>...
openmesh_build() {
  if ! dpkg -s libopenmesh-dev >/dev/null 2>&1; then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get install -y --no-install-recommends libopenmesh-dev \
      || { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends libopenmesh-dev; }
  fi
  build="build/$1"
  shift
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOZM_BUILD_BENCH=ON -DOZM_BUILD_PYTHON=OFF \
    -DOZM_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j "${OZM_BUILD_JOBS:-4}" --target "$@"
}
