#!/usr/bin/env bash
# Cross-compiles build/Tesmora.exe (and the tests) with MinGW-w64.
set -euo pipefail
cd "$(dirname "$0")/.."
# The toolchain file counts only when the cache is made; on every later
# run CMake would warn that it went unused.
cmake --no-warn-unused-cli -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target Tesmora
