#!/usr/bin/env bash
# Sets up the machine, builds Tesmora and its tests, and runs every test:
# the portable text code natively under AddressSanitizer and UBSan, then
# everything else on Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
# glibc keeps the locale archive a process first opened: the rest runs in
# a fresh process, which sees the locales that setup may just have made.
if [ -z "${TESMORA_SET_UP:-}" ]; then
  bash scripts/setup.sh
  TESMORA_SET_UP=1 exec bash scripts/test.sh
fi
unset TESMORA_SET_UP
jobs=$(nproc)

cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug -DTESMORA_SANITIZE=ON >/dev/null
cmake --build build/native -j"$jobs"
(cd build/native && ctest --output-on-failure -j"$jobs")

# The toolchain file counts only when the cache is made; on every later
# run CMake would warn that it went unused.
cmake --no-warn-unused-cli -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
cd build && ctest --output-on-failure -j"$jobs"
