#!/usr/bin/env bash
# The main job: set up the machine and build every deliverable (setup.exe and setup-full.exe 64- and
# 32-bit, Skelby for Windows and Linux, the Quillon library), then install the language pack end to end;
# with --full, the full platform's life instead (installed, repaired, modified, upgraded, removed).
set -euo pipefail
cd "$(dirname "$0")/.."
show=0
full=0
for arg in "$@"; do
    case "$arg" in
        --show) show=1 ;;
        --full) full=1 ;;
        -h|--help) echo "usage: $0 [--full] [--show]   (--full: the full platform's life instead of the language pack;"
                   echo "       --show: the wizard on \$DISPLAY instead of a private Xvfb)"; exit 0 ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done
bash scripts/bootstrap.sh
for preset in win64 win32 native; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
done
echo
echo "Built:"
find build/win64 build/win32 build/native -maxdepth 4 -type f \( -name 'setup.exe' -o -name 'setup-*.exe' -o -name 'Skelby.exe' \
     -o -name 'Skelby' -o -name 'libQuillon.so*' -o -name '*.7z' \) -printf '  %p\n' | sort

# --- the language pack installed end to end ---------------------------------------------------------
# A throw-away Wine prefix with a sample installed platform (registered in the prefix's registry, its
# "VRX Servers" folder, a web service configuration whose upstreams are listeners of the driver
# program); the real setup.exe is driven through start page, progress page and finish page.
root=$(pwd)
setup_exe="$root/build/win64/InstallPackage/setup/setup.exe"
driver="$root/build/win64/InstallPackage/setup/tests/e2e/setup_e2e_tests.exe"
results="$root/build/win64/run-main-results"
[ -x "$setup_exe" ] && [ -f "$driver" ] || { echo "setup.exe or its end-to-end driver was not built" >&2; exit 1; }
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }

run=$(mktemp -d /tmp/run-main.XXXXXX)
# shellcheck source=../cmake/wine-env.sh
source cmake/wine-env.sh
export WINE_BUILD_ROOT="$run"
wine_env_init
cleanup() {
    "$WINESERVER" -k >/dev/null 2>&1 || true
    [ "$show" = 1 ] || wine_display_stop
    rm -rf "$run"
}
trap cleanup EXIT
if [ "$full" = 1 ]; then
    source scripts/run-main-full.sh
    exit "$status"
fi
echo
echo "Language pack end to end (throw-away Wine prefix $WINEPREFIX):"
wine_prefix_create
if [ "$show" = 1 ]; then
    [ -n "${DISPLAY:-}" ] || { echo "--show needs \$DISPLAY" >&2; exit 2; }
else
    wine_display_ensure
fi
rm -rf "$results"
mkdir -p "$results"
status=0
wine_exec "$driver" --setup "$(winpath "$setup_exe")" \
    --translations "$(winpath "$root/InstallPackage/setup/res/langpack/Language")" \
    --gtest_filter='*.LanguagePackRoad' --gtest_brief=1 >"$results/driver.log" 2>&1 || status=$?
sed -n 's/^LanguagePackRoad: /  /p' "$results/driver.log"
for shot in "$SCREENSHOT_DIR"/*.bmp; do
    [ -f "$shot" ] && convert "$shot" "$results/$(basename "${shot%.bmp}").png"
done
log=$(find "$WINEPREFIX/drive_c/users/Public" -path '*install_log/log_*.log' 2>/dev/null | head -n 1)
[ -n "$log" ] && cp "$log" "$results/"
echo "  setup.exe log: $results/$(basename "${log:-none}")"
echo "  screenshots: $results/*.png"
echo "  driver output: $results/driver.log"
if [ "$status" -ne 0 ]; then
    echo "The language-pack run FAILED (driver exit code $status); see $results/driver.log" >&2
    exit "$status"
fi
echo "The language pack installed end to end."
