#!/usr/bin/env bash
# Every benchmark in bench/, with the figures each prints: log_bench as a Linux program and under
# wine64, langpack_bench and install_bench under wine64. The benchmarks that compare sides alternate them over
# several rounds and print the medians. A benchmark that fails (install_bench: an installation with failures,
# or the engine too slow beside the physical limit) is named at the end, and the script exits 1. Not part of
# the tests.
#   scripts/run-bench.sh [rounds]     (rounds of each benchmark; default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
case "$rounds" in
    ''|*[!0-9]*|0) echo "usage: $0 [rounds >= 1]" >&2; exit 2 ;;
esac
bash scripts/bootstrap.sh
root=$(pwd)
jobs=$(nproc)

# The Linux figures come from an optimised build without the sanitizers of the native test build.
native=build/bench-native
echo "=== configure and build: log_bench (Linux, Release) and the win64 benchmarks"
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINSTALLPACKAGE_SANITIZE=OFF \
      -DINSTALLPACKAGE_TESTS=OFF -DINSTALLPACKAGE_QUILLON=OFF -DINSTALLPACKAGE_SKELBY=OFF >/dev/null
cmake --build "$native" -j "$jobs" --target log_bench
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$jobs" --target log_bench langpack_bench install_bench

run=$(mktemp -d /tmp/run-bench.XXXXXX)
# shellcheck source=../cmake/wine-env.sh
source cmake/wine-env.sh
export WINE_BUILD_ROOT="$run"
wine_env_init
cleanup() {
    "$WINESERVER" -k >/dev/null 2>&1 || true
    wine_display_stop
    rm -rf "$run"
}
trap cleanup EXIT
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }
wine_prefix_create
wine_display_ensure

failed=()
echo
echo "=== log_bench, Linux"
mkdir -p "$run/log-linux"
"$native/bench/log_bench" "$run/log-linux" "$rounds" || failed+=("log_bench (Linux)")

echo
echo "=== log_bench, Windows (wine64)"
mkdir -p "$run/log-wine"
wine_exec build/win64/bench/log_bench.exe "$(winpath "$run/log-wine")" "$rounds" || failed+=("log_bench (Windows)")

echo
echo "=== langpack_bench, Windows (wine64)"
deps=${INSTALLPACKAGE_DEPS:-$HOME/.cache/installpackage-deps}
wine_exec build/win64/bench/langpack_bench.exe "$(winpath "$deps/curl/curl.exe")" "$rounds" || failed+=(langpack_bench)

echo
echo "=== install_bench, Windows (wine64)"
wine_exec build/win64/bench/install_bench.exe "$rounds" || failed+=(install_bench)

if [ ${#failed[@]} -gt 0 ]; then
    echo "=== FAILED: ${failed[*]} (its lines above say why)" >&2
    exit 1
fi
