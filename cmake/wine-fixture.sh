#!/usr/bin/env bash
# CTest fixture around the Windows tests of one run:
#   wine-fixture.sh setup    a fresh prefix, and a wine server kept alive for the whole run
#   wine-fixture.sh cleanup  ends the server and the run's Xvfb
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
wine_env_init
case "${1:-}" in
    setup)
        rm -rf "$WINE_BUILD_ROOT/test-results"
        mkdir -p "$SCREENSHOT_DIR"
        wine_prefix_create
        wine_prefix_snapshot
        # Detached from the fixture's output, or CTest would wait for the server to end.
        "$WINESERVER" -p </dev/null >/dev/null 2>&1
        # Wine's system processes (services, rpcss, plugplay...) start with the first program and live
        # as long as the server: start them here, detached, so no test's output pipe is held by them.
        # The desktop process starts here too: give it the display, or windows of a GUI test that
        # need the desktop (a combo box's drop-down list) cannot be created.
        wine_display_ensure
        "$WINE" cmd /c exit </dev/null >/dev/null 2>&1
        ;;
    cleanup)
        "$WINESERVER" -k >/dev/null 2>&1 || true
        wine_display_stop
        ;;
    *) echo "usage: $0 setup|cleanup" >&2; exit 2 ;;
esac
