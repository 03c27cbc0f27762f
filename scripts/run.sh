#!/usr/bin/env bash
# Builds the program folder and runs the kit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
exec scripts/kit-session.sh build/kit
