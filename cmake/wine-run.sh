#!/usr/bin/env bash
# Runs a Windows program under wine64 on a machine of its own, and takes the machine away when the
# program ends (see wine-env.sh): a copy of the build's fresh prefix with its own wine server.
#   wine-run.sh <program.exe> [args...]
# Nothing of ~/.wine is touched. Set by add_wine_test (cmake/WineTest.cmake):
#   WINE_TEST_NAME      names the machine (<build>/prefixes/<name>.<pid>)
#   WINE_NEEDS_DISPLAY  1: the run gets a private Xvfb display of its own
#   WINE_TEST_TIMEOUT   seconds after which a program that has not ended is ended with its whole machine
#                       (a little less than CTest's time-out, so that what it wrote is kept and the
#                       machine is still taken away); exit code 124 then
# Screenshots and other artefacts go to <build>/test-results (SCREENSHOT_DIR).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
wine_env_init
wine_prefix_ensure

name="${WINE_TEST_NAME:-run}.$$"
finish() {
    wine_machine_end
    wine_display_end
}
trap finish EXIT
# A run ended from outside (CTest, a terminal) still takes its machine away.
trap 'exit 143' TERM INT HUP

if [ "${WINE_NEEDS_DISPLAY:-0}" = 1 ]; then
    wine_display_start
else
    unset DISPLAY
fi
wine_machine_start "$name"

limit=${WINE_TEST_TIMEOUT:-0}
if [ "$limit" -le 0 ]; then
    status=0
    "$WINE" "$@" || status=$?
    exit $status
fi

"$WINE" "$@" &
program=$!
sleep "$limit" </dev/null >/dev/null 2>&1 9>&- &
timer=$!
status=0
ended=""
wait -n -p ended "$program" "$timer" || status=$?
if [ "$ended" = "$program" ]; then
    kill "$timer" 2>/dev/null || true
    exit $status
fi

echo "wine-run: $name did not end within $limit s; its machine is ended" >&2
if [ -n "${DISPLAY:-}" ]; then
    shots="$WINE_BUILD_ROOT/test-results/timeouts"
    mkdir -p "$shots"
    import -window root -display "$DISPLAY" "$shots/$name.png" </dev/null >/dev/null 2>&1 &&
        echo "wine-run: the display at that moment: $shots/$name.png" >&2
fi
wine_server_end
wait "$program" 2>/dev/null || true
exit 124
