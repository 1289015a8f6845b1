#!/usr/bin/env bash
# Every test of the project, from a fresh Debian machine: set-up, the three builds, then the native
# tests (ASan + UBSan) and the Windows tests under wine64. The 32-bit build is compiled and linked
# only (these machines cannot run 32-bit programs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh

jobs=$(nproc)
for preset in native win64 win32; do
    echo "=== configure and build: $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

status=0
for preset in native win64; do
    echo "=== tests: $preset"
    ctest --preset "$preset" || status=1
done
[ $status = 0 ] && echo "=== all tests passed" || echo "=== some tests FAILED"
exit $status
