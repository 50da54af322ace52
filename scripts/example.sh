#!/usr/bin/env bash
# Set up, build and install the ozm module, then run the example script.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export PIP_ROOT_USER_ACTION=ignore PIP_DISABLE_PIP_VERSION_CHECK=1
python3 -m pip install --quiet --no-build-isolation -C build-dir=build/release .
python3 examples/strings.py
python3 examples/scene.py
python3 examples/save_load.py
