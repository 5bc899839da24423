#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it (needs a display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target kerfline
exec ./build/app/kerfline "$@"
