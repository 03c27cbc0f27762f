#!/usr/bin/env bash
# Runs the built kit in the given program folder.
set -euo pipefail
kit=${1:-build/kit}
echo "Program folder: $kit"
ls "$kit" "$kit/bin"
