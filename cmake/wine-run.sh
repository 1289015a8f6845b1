#!/usr/bin/env bash
# Runs a Windows program under wine64 on a machine of its own, and takes the machine away when the
# program ends (see wine-env.sh): a copy of the build's fresh prefix with its own wine server, in a
# network of its own (its own loopback and ports; needs root).
#   wine-run.sh <program.exe> [args...]
# Nothing of ~/.wine is touched. Set by add_wine_test (cmake/WineTest.cmake):
#   WINE_TEST_NAME      names the machine (<build>/prefixes/<name>.<pid>)
#   WINE_NEEDS_DISPLAY  1: the run gets a private Xvfb display of its own
#   WINE_TEST_TIMEOUT   seconds after which a program that has not ended is ended with its whole machine
#                       (a little less than CTest's time-out, so that what it wrote is kept and the
#                       machine is still taken away); exit code 124 then
# Screenshots and other artefacts go to <build>/test-results (SCREENSHOT_DIR).
set -Eeuo pipefail
# A command of the harness itself that fails ends the run: say which, or the test fails without a word.
trap 'echo "wine-run: \"$BASH_COMMAND\" failed with status $? (line $LINENO)" >&2' ERR
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
wine_network_own "${BASH_SOURCE[0]}" "$@"
wine_env_init
wine_prefix_ensure

name="${WINE_TEST_NAME:-run}.$$"
wine_cpu_account_start "$name"
# A run that failed keeps the log files its machine holds (the installer's, the stand-ins' records
# and event logs; below 2 MB each, none of Wine's own) in <build>/test-results/failed/<name>.
keep_logs() {
    local drive="${WINE_MACHINE:-}/drive_c" dest="$WINE_BUILD_ROOT/test-results/failed/$name"
    [ -n "${WINE_MACHINE:-}" ] && [ -d "$drive" ] || return 0
    mkdir -p "$dest"
    (cd "$drive" && find . -path ./windows -prune -o -type f -name '*.log' -size -2M -print0 |
        xargs -0 -r cp --parents -t "$dest") 2>/dev/null || true
    # Wine's error lines of the system processes and the services: a service that could not start
    # says why only there.
    local system="$WINE_MACHINE/system-processes.err"
    if [ -s "$system" ]; then
        cp "$system" "$dest/"
        echo "wine-run: Wine's system processes and services said (last 20 lines):" >&2
        tail -n 20 "$system" >&2
    fi
    echo "wine-run: the machine's log files are kept in $dest" >&2
}
finish() {
    local status=$?
    [ "$status" -ne 0 ] && keep_logs
    if [ "$status" -eq 0 ] && [ -n "${WINE_MACHINE_KEEP:-}" ]; then
        wine_machine_keep "$WINE_MACHINE_KEEP"
    fi
    wine_machine_end
    wine_display_end
    wine_cpu_account_end "${WINE_TEST_NAME:-run}"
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
wine_cpu_mark

# The program runs under wine-exit-keeper (built beside the tests), which writes the program's exit
# code to a file before it ends: Wine's server kills a program's Unix process with SIGKILL when it
# has not left within about half a second of the program's end, and on a loaded host the shell then
# sees 137 for a program that returned 0. The file holds what Windows gave the program.
keeper="$WINE_BUILD_ROOT/wine-exit-keeper.exe"
code_file="$WINE_MACHINE/exit-code"
dos_path() { local p; p=$(realpath -- "$1"); printf 'Z:%s' "${p//\//\\}"; }
if [ -f "$keeper" ] && [ -f "$1" ]; then
    program=$(dos_path "$1")
    shift
    set -- "$keeper" "$(dos_path "$WINE_MACHINE")\\exit-code" "$program" "$@"
fi
# The exit status of the program: Wine's Unix exit status is the low byte of the Windows exit code
# (1 when that byte is 0 and the code is not).
kept_status() { # kept_status <status the shell saw>
    local code
    if [ -s "$code_file" ] && read -r code <"$code_file" && [[ "$code" =~ ^[0-9]+$ ]]; then
        local low=$((code & 255))
        [ "$code" -ne 0 ] && [ "$low" -eq 0 ] && low=1
        if [ "$low" -ne "$1" ]; then
            echo "wine-run: the program ended with exit code $code; its Unix process ended with $1 (Wine's server kills a process that is slow to leave)" >&2
        elif [ "$code" -ne 0 ]; then
            printf 'wine-run: the program ended with exit code %s (0x%08X)\n' "$code" "$code" >&2
        fi
        echo "$low"
    else
        # Nothing was written: the keeper did not get as far as the program's end (Wine failed to
        # start it, or it was ended from outside).
        [ "$1" -ne 0 ] && [ -f "$keeper" ] &&
            echo "wine-run: the program left no exit code; its Unix process ended with $1" >&2
        echo "$1"
    fi
}

# The program starts through wine_exec (no address-space randomisation; see wine-env.sh).
limit=${WINE_TEST_TIMEOUT:-0}
if [ "$limit" -le 0 ]; then
    status=0
    wine_exec "$@" || status=$?
    wine_cpu_mark
    exit "$(kept_status $status)"
fi

wine_exec "$@" &
program=$!
sleep "$limit" </dev/null >/dev/null 2>&1 9>&- &
timer=$!
status=0
ended=""
wait -n -p ended "$program" "$timer" || status=$?
wine_cpu_mark
if [ "$ended" = "$program" ]; then
    kill "$timer" 2>/dev/null || true
    exit "$(kept_status $status)"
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
