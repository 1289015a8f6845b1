#!/usr/bin/env bash
# Every benchmark in bench/, with the figures each prints: log_bench as a Linux program and under
# wine64, langpack_bench, install_bench and uninstall_bench under wine64. The benchmarks that compare sides alternate them over
# several rounds and print the medians. A benchmark that fails (install_bench, uninstall_bench: an installation
# or removal with failures, or the engine too slow beside the same work done directly) is named at the end,
# and the script exits 1.
# Not part of the tests.
#   scripts/run-bench.sh [rounds] [benchmark...]
#       rounds of each benchmark (default 5); the benchmarks to run, by name (log_bench, langpack_bench,
#       install_bench, uninstall_bench; default all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
case "$rounds" in
    ''|*[!0-9]*|0) echo "usage: $0 [rounds >= 1] [log_bench|langpack_bench|install_bench|uninstall_bench...]" >&2; exit 2 ;;
esac
[ $# -gt 0 ] && shift
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(log_bench langpack_bench install_bench uninstall_bench)
for bench in "${benches[@]}"; do
    case "$bench" in
        log_bench|langpack_bench|install_bench|uninstall_bench) ;;
        *) echo "$0: no benchmark named $bench" >&2; exit 2 ;;
    esac
done
selected() { [[ " ${benches[*]} " == *" $1 "* ]]; }
root=$(pwd)
jobs=$(nproc)
# The Linux figures come from an optimised build without the sanitizers of the native test build.
native=build/bench-native

# Set-up and build need the network (the dependencies' sources): they run before the namespace below.
if [ -z "${RUN_BENCH_BUILT:-}" ]; then
    bash scripts/bootstrap.sh
    echo "=== configure and build: ${benches[*]}"
    if selected log_bench; then
        cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINSTALLPACKAGE_SANITIZE=OFF \
              -DINSTALLPACKAGE_TESTS=OFF -DINSTALLPACKAGE_QUILLON=OFF -DINSTALLPACKAGE_SKELBY=OFF >/dev/null
        cmake --build "$native" -j "$jobs" --target log_bench
    fi
    cmake --preset win64 >/dev/null
    cmake --build --preset win64 -j "$jobs" --target "${benches[@]}"
fi

# The benchmarks' Wine machine (its wine server, Xvfb display and programs) runs in a network namespace
# of its own with only its loopback up, as the tests' machines do: the services that install_bench
# installs listen on ports such as 80, 443 and 5432 of that loopback, so a port that another run holds on
# the host never fails it. Root makes the namespace (CI runs as root); any other user gets one inside a
# user namespace of its own.
if [ -z "${RUN_BENCH_NETNS:-}" ]; then
    own=()
    [ "$(id -u)" -eq 0 ] || own=(-r)
    exec env RUN_BENCH_NETNS=1 RUN_BENCH_BUILT=1 unshare "${own[@]}" -n \
        bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$rounds" "${benches[@]}"
fi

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
if selected log_bench; then
    echo
    echo "=== log_bench, Linux"
    mkdir -p "$run/log-linux"
    "$native/bench/log_bench" "$run/log-linux" "$rounds" || failed+=("log_bench (Linux)")

    echo
    echo "=== log_bench, Windows (wine64)"
    mkdir -p "$run/log-wine"
    wine_exec build/win64/bench/log_bench.exe "$(winpath "$run/log-wine")" "$rounds" || failed+=("log_bench (Windows)")
fi

if selected langpack_bench; then
    echo
    echo "=== langpack_bench, Windows (wine64)"
    deps=${INSTALLPACKAGE_DEPS:-$HOME/.cache/installpackage-deps}
    wine_exec build/win64/bench/langpack_bench.exe "$(winpath "$deps/curl/curl.exe")" "$rounds" || failed+=(langpack_bench)
fi

if selected install_bench; then
    echo
    echo "=== install_bench, Windows (wine64)"
    wine_exec build/win64/bench/install_bench.exe "$rounds" || failed+=(install_bench)
fi

if selected uninstall_bench; then
    echo
    echo "=== uninstall_bench, Windows (wine64)"
    wine_exec build/win64/bench/uninstall_bench.exe "$rounds" || failed+=(uninstall_bench)
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "=== FAILED: ${failed[*]} (its lines above say why)" >&2
    exit 1
fi
