#!/usr/bin/env bash
# Every test of the project, from a fresh Debian machine: set-up, the three builds, then the native
# tests (ASan + UBSan) and the Windows tests under wine64, side by side. The 32-bit build is compiled
# and linked only (these machines cannot run 32-bit programs). Ends with the time each phase took.
set -euo pipefail
cd "$(dirname "$0")/.."

phases=()
phase() { # phase <label> <command...>: runs the command and notes how long it took
    local label=$1 begin end
    shift
    begin=$(date +%s)
    "$@"
    end=$(date +%s)
    phases+=("$(printf '%-28s %4d s' "$label" $((end - begin)))")
}
print_phases() {
    echo "=== time per phase"
    printf '  %s\n' "${phases[@]}"
    printf '  %-28s %4d s\n' "whole run" $(($(date +%s) - run_begin))
    command -v ccache >/dev/null && ccache -s 2>/dev/null | grep -E '^ *(Hits|Misses):' | sed 's/^ */  compiler cache /' || true
}
run_begin=$(date +%s)
trap print_phases EXIT

phase "set-up" bash scripts/bootstrap.sh

# Compiled objects are kept between runs (a clean clone at another path hits them too: paths are
# hashed relative to the clone, and the build folder's own path is left out of the debug
# information's key). A fresh machine starts with an empty cache; the figures at the end say how
# much of this run's compiling it saved.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
ccache -z >/dev/null

jobs=$(nproc)
build() {
    echo "=== configure and build: $1"
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$jobs"
}
for preset in native win64 win32; do
    phase "build $preset" build "$preset"
done

# The Windows tests spend much of their time waiting on Wine (process starts, services, windows): one
# at a time per core, but at least four at once.
wine_jobs=$((jobs < 4 ? 4 : jobs))
status=0
failed_presets=()
test_run() {
    echo "=== tests: $1"
    ctest --preset "$1" -j "$2" || { status=1; failed_presets+=("$1"); }
}
# The end of each failed test's output once more, after every test has run (side by side, a
# failure's output is otherwise buried among the others' lines).
print_failed_outputs() {
    local dir=build/$1/Testing/Temporary name
    [ -f "$dir/LastTestsFailed.log" ] || return 0
    while IFS=: read -r _ name; do
        echo "=== output of the failed test $name (its last 80 lines)"
        awk -v name="$name" '
            /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, "Test: ") + 6) }
            /^Output:$/ && current == name { getline; keep = 1; next }
            /^<end of output>$/ { keep = 0 }
            keep { print }
        ' "$dir/LastTest.log" | tail -n 80
    done <"$dir/LastTestsFailed.log"
}
phase "tests native" test_run native "$jobs"
phase "tests win64" test_run win64 "$wine_jobs"
for preset in "${failed_presets[@]}"; do print_failed_outputs "$preset"; done
[ $status = 0 ] && echo "=== all tests passed" || echo "=== some tests FAILED"
exit $status
