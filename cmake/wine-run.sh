#!/usr/bin/env bash
# Runs a Windows test program under wine64 in the build's own throw-away prefix.
#   wine-run.sh <program.exe> [args...]
# The prefix lives in <build>/wineprefix and never touches ~/.wine. Tests that open windows set
# WINE_NEEDS_DISPLAY=1; they get a private Xvfb display, started on first need and shared for the run.
# Screenshots and other artefacts go to <build>/test-results (SCREENSHOT_DIR).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
wine_env_init
wine_prefix_ensure
if [ "${WINE_NEEDS_DISPLAY:-0}" = 1 ]; then
    wine_display_ensure
else
    unset DISPLAY
fi
if [ -z "${WINE_OWN_PREFIX:-}" ]; then
    exec "$WINE" "$@"
fi

# A machine of the test's own (WINE_OWN_PREFIX=<name>): a copy of the run's fresh prefix, its own wine
# server and system processes (started detached, as the set-up fixture does for the shared one),
# everything removed when the test ends.
wine_prefix_snapshot_ensure
own="$WINE_BUILD_ROOT/prefixes/$WINE_OWN_PREFIX"
rm -rf "$own"
mkdir -p "$(dirname "$own")"
cp -a "$WINE_BUILD_ROOT/wineprefix-fresh" "$own"
export WINEPREFIX="$own"
end_own_prefix() {
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
    rm -rf "$own"
}
trap end_own_prefix EXIT
"$WINESERVER" -p </dev/null >/dev/null 2>&1
"$WINE" cmd /c exit </dev/null >/dev/null 2>&1
status=0
"$WINE" "$@" || status=$?
exit $status
