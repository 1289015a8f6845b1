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
        # Not while a run that is going copies the fresh prefix or makes its results folder
        # (wine_machine_start, wine_env_init).
        (
            flock 9
            wine_machines_clear
            # The results of the runs before, unless another CTest run on this build has tests going
            # (machines of their own), whose results are theirs.
            if [ -z "$(ls -A "$WINE_BUILD_ROOT/prefixes" 2>/dev/null)" ]; then
                rm -rf "$WINE_BUILD_ROOT/test-results" "$WINE_BUILD_ROOT/wineprefix-fresh" "$WINE_BUILD_ROOT/machines"
            fi
            mkdir -p "$SCREENSHOT_DIR"
            wine_prefix_create
        ) 9>"$WINE_BUILD_ROOT/.wineprefix.lock"
        ;;
    cleanup)
        wine_machines_clear
        wine_prefix_check
        ;;
    *) echo "usage: $0 setup|cleanup" >&2; exit 2 ;;
esac
