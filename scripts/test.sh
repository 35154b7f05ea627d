#!/usr/bin/env bash
# Sets up the machine, builds Velsift and runs every test: once in a normal build and once
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
bash scripts/build.sh build
(cd build && ctest --output-on-failure -j"$jobs")
# Warnings are errors here, so a new one cannot slip in unnoticed.
bash scripts/build.sh build-asan -DVELSIFT_SANITIZE=ON -DVELSIFT_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs")
