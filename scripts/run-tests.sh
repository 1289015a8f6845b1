#!/usr/bin/env bash
# Every test of the project, from a fresh Debian machine: set-up, the native and 64-bit builds, then the
# native tests (ASan + UBSan) and the Windows tests under wine64, side by side. The 32-bit build is
# compiled and linked only (these machines cannot run 32-bit programs): it runs beside the tests at
# the lowest priority, with its own tools' build, so that it takes only what the tests leave of the
# processors, and a failure of it fails the run. Ends with the time each phase took.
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

phase "set-up" bash scripts/bootstrap.sh --without-32-bit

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
for preset in native win64; do
    phase "build $preset" build "$preset"
done

# The 32-bit build beside the tests (the set-up left its 7-Zip program to it): its output goes to a log,
# shown if it fails; the file .seconds beside it keeps how long it took.
win32_log=build/win32-build.log
build_win32() {
    local begin=$SECONDS status=0
    { nice -n 19 bash scripts/bootstrap.sh \
        && nice -n 19 cmake --preset win32 >/dev/null \
        && nice -n 19 cmake --build --preset win32 -j "$jobs"; } || status=$?
    echo $((SECONDS - begin)) >"$win32_log.seconds"
    return $status
}
mkdir -p build
rm -f "$win32_log.seconds"
build_win32 >"$win32_log" 2>&1 &
win32_pid=$!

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
# Each Windows test's processor time, its machine's wine server, services and programs included
# (wine-run.sh; its columns: the machine's start, the program, the machine's end, in all, wall seconds):
# the time a small machine pays, which its wall time on a large one hides. The total and the costliest
# tests are printed after the tests.
export WINE_CPU_DIR=$PWD/build/win64/test-results/cpu
print_cpu() {
    [ -d "$WINE_CPU_DIR" ] || return 0
    echo "=== processor time of the Windows tests (s: start, program, end, all; wall)"
    cat "$WINE_CPU_DIR"/* | LC_ALL=C sort -k5,5 -g -r | head -n 15 | LC_ALL=C awk '{ printf "  %-70s %6s %7s %6s %7s %7s\n", $1, $2, $3, $4, $5, $6 }'
    cat "$WINE_CPU_DIR"/* | LC_ALL=C awk '{ all += $5; wall += $6; n++ } END { printf "  %d runs: %.0f processor seconds, %.0f wall seconds\n", n, all, wall }'
}
phase "tests native" test_run native "$jobs"
phase "tests win64" test_run win64 "$wine_jobs"
print_cpu
for preset in "${failed_presets[@]}"; do print_failed_outputs "$preset"; done
wait_win32() {
    echo "=== build win32 (beside the tests)"
    if wait "$win32_pid"; then
        tail -n 1 "$win32_log"
    else
        status=1
        echo "=== the 32-bit build FAILED (its last 40 lines, all in $win32_log)"
        tail -n 40 "$win32_log"
    fi
}
phase "build win32 (its end)" wait_win32
phases+=("$(printf '%-28s %4d s' "build win32 (beside tests)" "$(cat "$win32_log.seconds" 2>/dev/null || echo 0)")")
[ $status = 0 ] && echo "=== all tests passed" || echo "=== some tests FAILED"
exit $status
