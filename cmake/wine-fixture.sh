#!/usr/bin/env bash
# CTest fixture around the Windows tests of one run:
#   wine-fixture.sh setup    a fresh prefix, which every test copies into a machine of its own
#   wine-fixture.sh cleanup  ends and removes whatever machine a test could not take away itself, and
#                            fails when a program changed a file that the machines share
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
wine_env_init
case "${1:-}" in
    setup)
        wine_machines_clear
        rm -rf "$WINE_BUILD_ROOT/test-results" "$WINE_BUILD_ROOT/wineprefix-fresh"
        mkdir -p "$SCREENSHOT_DIR"
        # Not while a run that is going copies it (wine_machine_start).
        (
            flock 9
            wine_prefix_create
        ) 9>"$WINE_BUILD_ROOT/.wineprefix.lock"
        ;;
    cleanup)
        wine_machines_clear
        wine_prefix_check
        ;;
    *) echo "usage: $0 setup|cleanup" >&2; exit 2 ;;
esac
