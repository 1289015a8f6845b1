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
exec "$WINE" "$@"
