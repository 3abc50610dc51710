#!/usr/bin/env bash
# Builds glimport and runs the demo: a GL database and a generated source database in ./demo,
# imported end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build -j "$(nproc)" --target glimport
rm -rf demo
./build/glimport demo --dir demo "$@"
