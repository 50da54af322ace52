#!/usr/bin/env bash
# Installs what the build needs: Debian packages and the Python build tools.
set -euo pipefail

DEB_PACKAGES=(g++ cmake ninja-build ccache zlib1g-dev libminizip-dev libxml2-dev libgcrypt20-dev
              libimath-dev libgtest-dev)
PY_PACKAGES=("sip==6.6.2" "scikit-build-core>=0.8" pytest)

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
