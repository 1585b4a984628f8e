#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer) into
# ${FUZZ_BUILD_DIR:-build-fuzz}, apart from the main build's compiler. Only
# the content layer's library and the targets are built (fuzz/CMakeLists.txt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=${FUZZ_CXX:-clang++}
if [ ! -f "$out/build.ninja" ]; then
  cmake -S "$root" -B "$out" -G Ninja -DTOLM_FUZZ=ON -DCMAKE_BUILD_TYPE=Fuzz \
    -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
fi
targets=()
for f in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
cmake --build "$out" -j "${JOBS:-3}" --target "${targets[@]}"
