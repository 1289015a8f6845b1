#!/usr/bin/env bash
# The harness's own test: a Windows program's exit code reaches CTest as Windows gave it, through
# wine-exit-keeper.exe and wine-run.sh (the low byte, 1 for a nonzero code whose low byte is 0),
# whatever the status of the program's Unix process, and a nonzero code is said in hex; a program
# that left no exit code is said to have left none; and every Windows process of a machine runs
# without address-space randomisation, nothing of an ended machine is left running, a machine
# shares only Wine's own files with the fresh prefix, every machine has a network of its own, and a
# machine is ended by its own run, never by the clearing of what ended runs left; and a kept machine
# reaches the machines started from it.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${WINE_BUILD_ROOT:?set by the test}"
keeper="$WINE_BUILD_ROOT/wine-exit-keeper.exe"
# expect <wanted status> <text wanted on stderr or ""> <program and arguments...>: prints one line,
# starting with "ok:" or "FAILED:".
expect() {
    local wanted=$1 said=$2 status err
    shift 2
    err=$(WINE_TEST_NAME=harness "$here/wine-run.sh" "$@" 2>&1 >/dev/null)
    status=$?
    if [ "$status" != "$wanted" ]; then
        echo "FAILED: $* ended with $status, wanted $wanted; it said: $err"
    elif [ -n "$said" ] && [[ "$err" != *"$said"* ]]; then
        echo "FAILED: $* did not say \"$said\"; it said: $err"
    elif [[ "$err" == *"failed with status"* ]]; then
        echo "FAILED: $* ran as wanted, but the harness said that one of its own commands failed: $err"
    else
        echo "ok: $* -> $status"
    fi
}
# The keeper runs the program given after the code file; here the keeper itself is that program,
# so that the inner one's exit code is set exactly (cmd's exit). Each case is a machine of its own:
# they run side by side.
results=$(mktemp -d)
fifos=$(mktemp -d)
trap 'rm -rf "$results" "$fifos"' EXIT
expect 0 "" "$keeper" 'C:\inner.code' cmd /c exit 0 >"$results/1" &
expect 7 "exit code 7 (0x00000007)" "$keeper" 'C:\inner.code' cmd /c exit 7 >"$results/2" &
expect 1 "exit code 256 (0x00000100)" "$keeper" 'C:\inner.code' cmd /c exit 256 >"$results/3" &
expect 5 "(0xC0000005)" "$keeper" 'C:\inner.code' cmd /c exit -1073741819 >"$results/4" &
# The keeper without a program: its own usage error.
expect 2 "usage" "$keeper" >"$results/5" &
# A program Wine cannot start: no exit code is kept, and the run says so with the status it saw.
expect 53 "left no exit code; its Unix process ended with 53" /nonexistent/nowhere.exe >"$results/6" &
# Every Windows process of a fresh machine, Wine's system processes and the services that
# services.exe started (winedevice.exe) among them, runs without address-space randomisation
# (personality ADDR_NO_RANDOMIZE, 0x0040000): a randomised one can fail to start (wine_exec). And
# the machine, left alone, sleeps.
wine_machine_wakeups() {
    local p n=0 v
    for p in $(wine_prefix_pids); do
        [[ "$(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)" == *.exe* ]] || continue # not the wine server
        for v in $(cat /proc/"$p"/task/*/status 2>/dev/null | sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p'); do
            n=$((n + v))
        done
    done
    echo "$n"
}
layout() {
    (
        source "$here/wine-env.sh"
        wine_env_init
        wine_machine_start "harness-layout.$$"
        trap wine_machine_end EXIT
        local p cmd pers seen=() randomised=()
        for p in $(wine_prefix_pids); do
            cmd=$({ tr '\0' ' ' <"/proc/$p/cmdline"; } 2>/dev/null) || continue
            [[ "$cmd" == *.exe* ]] || continue # not the wine server
            cmd=${cmd%% *}
            seen+=("${cmd##*\\}")
            pers=$({ cat "/proc/$p/personality"; } 2>/dev/null) || continue
            (( 0x$pers & 0x0040000 )) || randomised+=("${cmd##*\\} ($pers)")
        done
        # An idle machine sleeps: its Windows processes wake up a few times a second at most, not
        # nearly two thousand times (a driver polling for game controllers did).
        local before after
        before=$(wine_machine_wakeups)
        sleep 2
        after=$(wine_machine_wakeups)
        # Only the service manager and one driver host (drives and network) start with a machine:
        # no Plug and Play service, no service host (the event log), no second driver host (the HID
        # and USB buses). Looked at once the idle seconds have passed, so that what starts late is seen.
        local hosts later=()
        for p in $(wine_prefix_pids); do
            cmd=$({ tr '\0' ' ' <"/proc/$p/cmdline"; } 2>/dev/null) || continue
            [[ "$cmd" == *.exe* ]] || continue
            cmd=${cmd%% *}
            later+=("${cmd##*\\}")
        done
        hosts=$(printf '%s\n' "${later[@]}" | grep -cxF winedevice.exe)
        if [[ " ${seen[*]} " != *" services.exe "* || " ${seen[*]} " != *" winedevice.exe "* ]]; then
            echo "FAILED: the machine's system processes were not found; seen: ${seen[*]}"
        elif [[ " ${later[*]} " == *" plugplay.exe "* || " ${later[*]} " == *" svchost.exe "* ]] || [ "$hosts" -gt 1 ]; then
            echo "FAILED: the machine started system processes that no test uses: ${later[*]}"
        elif [ ${#randomised[@]} -gt 0 ]; then
            echo "FAILED: randomised address space: ${randomised[*]}"
        elif (( after - before > 200 )); then
            echo "FAILED: the idle machine woke up $((after - before)) times in 2 s"
        else
            echo "ok: no randomised address space in ${seen[*]}; idle, it woke up $((after - before)) times in 2 s"
        fi
    )
}
layout >"$results/7" &
# A machine ended while its programs start others leaves no Wine process behind: one that was starting
# at the server's end would otherwise wait for it for ever, holding the output it inherited (before
# the final search of wine_server_end, about one machine in twenty of this kind left one).
ended() {
    (
        source "$here/wine-env.sh"
        wine_env_init
        wine_machine_start "harness-end.$$.$1"
        local machine=$WINE_MACHINE k p left=()
        for k in 1 2 3; do
            wine_exec cmd /c "for /l %i in (1,1,1000000) do @cmd /c exit" </dev/null >/dev/null 2>&1 &
        done
        sleep 3
        wine_machine_end
        wait
        sleep 1
        for p in $(WINEPREFIX=$machine wine_prefix_pids); do
            left+=("$p: $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)")
            kill -KILL "$p" 2>/dev/null
        done
        if [ ${#left[@]} -gt 0 ]; then
            echo "FAILED: machine $1 left running after its end: ${left[*]}"
        else
            echo "ok: machine $1 left nothing running after its end"
        fi
    )
}
for m in 1 2 3 4; do ended "$m" >"$results/8.$m" & done
# A machine shares Wine's own files with the fresh prefix and has copies of all others: what its
# programs write (its registry, its Windows folder) stays its own. And a shared file changed through
# its link is found by the check that the run's cleanup makes (shown on a small prefix of its own).
sharing() {
    (
        source "$here/wine-env.sh"
        wine_env_init
        local fresh=$WINEPREFIX
        wine_machine_start "harness-sharing.$$"
        trap wine_machine_end EXIT
        local lib=drive_c/windows/system32/kernel32.dll
        wine_exec cmd /c "echo machine>>C:\windows\win.ini" </dev/null >/dev/null 2>&1
        if [ "$(stat -c %i "$fresh/$lib")" != "$(stat -c %i "$WINEPREFIX/$lib")" ]; then
            echo "FAILED: $lib is not shared with the fresh prefix"; return
        fi
        for f in system.reg user.reg drive_c/windows/win.ini; do
            if [ "$(stat -c %i "$fresh/$f")" = "$(stat -c %i "$WINEPREFIX/$f")" ]; then
                echo "FAILED: $f is shared with the fresh prefix"; return
            fi
        done
        if grep -q machine "$fresh/drive_c/windows/win.ini"; then
            echo "FAILED: the machine's write reached the fresh prefix's win.ini"; return
        fi
        local scratch err
        scratch=$(mktemp -d)
        mkdir -p "$scratch/drive_c/windows/system32"
        printf 'MZ%062dWine builtin DLL' 0 >"$scratch/drive_c/windows/system32/one.dll"
        echo text >"$scratch/system.reg"
        WINEPREFIX=$scratch wine_prefix_list_shared
        err=$(WINEPREFIX=$scratch wine_prefix_check 2>&1) || { echo "FAILED: an unchanged prefix: $err"; return; }
        printf 'written through a link' >>"$scratch/drive_c/windows/system32/one.dll"
        err=$(WINEPREFIX=$scratch wine_prefix_check 2>&1)
        local status=$?
        rm -rf "$scratch"
        if [ $status = 0 ] || [[ $err != *"drive_c/windows/system32/one.dll"* ]]; then
            echo "FAILED: a changed shared file was not found ($status): $err"
        else
            echo "ok: the machine shares Wine's files and nothing else, and a changed one is found"
        fi
    )
}
sharing >"$results/9" &
# Every machine has a network of its own: two machines listen on port 80 at once, each reaching its own
# listener through 127.0.0.1 (so its loopback is up), and a machine's program finds nothing listening
# on a port that the host listens on (connection refused, 10061).
probe="$WINE_BUILD_ROOT/wine-net-probe.exe"
network() {
    if [ ! -f "$probe" ]; then echo "FAILED: $probe was not built"; return; fi
    local m fd port="" host hin hout
    local -A pid in out line rest status
    mkfifo "$fifos"/{a,b,host}.{in,out}
    # Each probe holds the port until its input ends. Both machines start before this shell opens a
    # pipe, so that neither holds the other's input open.
    for m in a b; do
        WINE_TEST_NAME="harness-net-$m" "$here/wine-run.sh" "$probe" listen 80 <"$fifos/$m.in" >"$fifos/$m.out" 2>&1 &
        pid[$m]=$!
    done
    for m in a b; do
        exec {fd}>"$fifos/$m.in"
        in[$m]=$fd
        exec {fd}<"$fifos/$m.out"
        out[$m]=$fd
    done
    for m in a b; do
        read -t 120 -r "line[$m]" <&"${out[$m]}" || true
        line[$m]=${line[$m]%$'\r'}
    done
    for m in a b; do eval "exec ${in[$m]}>&-"; done
    for m in a b; do
        rest[$m]=$(cat <&"${out[$m]}")
        eval "exec ${out[$m]}<&-"
        wait "${pid[$m]}"
        status[$m]=$?
    done
    for m in a b; do
        if [ "${line[$m]}" != "listening on 80" ] || [ "${status[$m]}" != 0 ]; then
            echo "FAILED: machines a and b did not both listen on port 80 at once; machine $m said (status" \
                 "${status[$m]}): ${line[$m]} ${rest[$m]//$'\n'/ }"
            return
        fi
    done
    echo "ok: two machines listened on port 80 at once"
    perl -MIO::Socket::INET -e '
        my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 4) or die "no listener: $!\n";
        $| = 1; print $s->sockport, "\n"; <STDIN>;' <"$fifos/host.in" >"$fifos/host.out" 2>&1 &
    host=$!
    exec {hin}>"$fifos/host.in" {hout}<"$fifos/host.out"
    read -t 30 -r port <&"$hout" || true
    if [[ "$port" =~ ^[0-9]+$ ]]; then
        expect 77 "exit code 10061 (0x0000274D)" "$probe" connect "$port" {hin}>&- {hout}<&-
    else
        echo "FAILED: the host's listener did not start: $port"
    fi
    exec {hin}>&- {hout}<&-
    wait "$host"
}
network >"$results/10" &
# The fixture of every CTest run (its setup and its cleanup) clears the machines that ended runs left;
# another CTest run on the same build may be running tests meanwhile. Their machines are theirs: a
# running program goes on and ends with its own exit code, and only the machine whose run has gone
# is ended and removed. (Before, the clearing ended every machine, and a program of a running test
# "left no exit code; its Unix process ended with 1".)
clearing() {
    if [ ! -f "$probe" ]; then echo "FAILED: $probe was not built"; return; fi
    (
        source "$here/wine-env.sh"
        wine_env_init
        local in out line rest status run left
        mkfifo "$fifos"/kept.{in,out}
        WINE_TEST_NAME=harness-kept "$here/wine-run.sh" "$probe" listen 80 <"$fifos/kept.in" >"$fifos/kept.out" 2>&1 &
        run=$!
        exec {in}>"$fifos/kept.in" {out}<"$fifos/kept.out"
        read -t 120 -r line <&"$out" || true
        line=${line%$'\r'}
        # A machine whose run has gone: the shell that started it ended without ending it.
        left=$(wine_machine_start "harness-left.$$" >/dev/null 2>&1; echo "$WINE_MACHINE")
        wine_machines_clear
        exec {in}>&-
        rest=$(cat <&"$out")
        exec {out}<&-
        wait "$run"
        status=$?
        if [ "$line" != "listening on 80" ] || [ "$status" != 0 ]; then
            echo "FAILED: the clearing of ended runs' machines ended a running one (status $status): $line" \
                 "${rest//$'\n'/ }"
        elif [ -e "$left" ] || [ -n "$(WINEPREFIX=$left wine_prefix_pids)" ]; then
            echo "FAILED: the machine of a run that had gone was not ended and removed: $left"
        else
            echo "ok: the clearing ended the machine of a run that had gone and left the running one alone"
        fi
    )
}
clearing >"$results/11" &
# A machine kept by its run (KEEP_MACHINE) holds what its programs wrote, its registry saved by the end
# of its wine server; a machine started from it (INSTALLED) sees that, and what it writes stays its own.
# The kept machine shares Wine's files with the fresh prefix, as every machine does.
kept_machine() {
    (
        source "$here/wine-env.sh"
        wine_env_init
        local name="harness-kept.$$" kept out
        kept="$WINE_BUILD_ROOT/machines/$name"
        trap 'rm -rf "$kept"' EXIT
        WINE_MACHINE_KEEP=$name WINE_TEST_NAME=harness-keep "$here/wine-run.sh" cmd /c \
            'echo kept>C:\kept.txt && reg add HKLM\Software\HarnessKept /v Value /d kept /f' >/dev/null 2>&1 </dev/null
        if [ ! -f "$kept/drive_c/kept.txt" ]; then
            echo "FAILED: the machine was not kept as $kept"; return
        fi
        out=$(WINE_MACHINE_FROM=$name WINE_TEST_NAME=harness-copy "$here/wine-run.sh" cmd /c \
            'type C:\kept.txt && reg query HKLM\Software\HarnessKept /v Value && echo copy>C:\kept.txt' 2>&1 </dev/null)
        local lib=drive_c/windows/system32/kernel32.dll
        if [[ "$out" != *kept*REG_SZ*kept* ]]; then
            echo "FAILED: the copy of the kept machine did not see its file and registry value: $out"
        elif [ "$(tr -d '\r\n ' <"$kept/drive_c/kept.txt")" != kept ]; then
            echo "FAILED: the copy's write reached the kept machine: $(cat "$kept/drive_c/kept.txt")"
        elif [ "$(stat -c %i "$WINEPREFIX/$lib")" != "$(stat -c %i "$kept/$lib")" ] ||
             tr '\0' '\n' <"$kept/.private-files" | grep -qxF "$lib"; then
            echo "FAILED: the kept machine does not share $lib with the fresh prefix"
        else
            echo "ok: a kept machine's file and registry reach its copies, and a copy's writes stay its own"
        fi
    )
}
kept_machine >"$results/12" &
wait
cat "$results"/*
if grep -q '^FAILED' "$results"/*; then exit 1; fi
echo "all passed"

