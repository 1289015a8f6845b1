#!/usr/bin/env bash
# Shared by wine-run.sh, the test fixture and the scripts: the build's Wine prefixes, servers and displays.
#
# One fresh prefix per build folder (<build>/wineprefix, made by wineboot and never run in afterwards)
# and, per program run, a machine of its own: a copy of that prefix with its own wine server and
# system processes (<build>/prefixes/<name>), ended and removed when the run ends.

wine_find_root() {
    # The build folder: given by the test's environment, else the nearest folder holding CMakeCache.txt.
    if [ -n "${WINE_BUILD_ROOT:-}" ]; then echo "$WINE_BUILD_ROOT"; return; fi
    local d; d=$(pwd)
    while [ "$d" != / ]; do
        [ -f "$d/CMakeCache.txt" ] && { echo "$d"; return; }
        d=$(dirname "$d")
    done
    echo "wine-run: cannot find the build folder (set WINE_BUILD_ROOT)" >&2
    return 1
}

wine_env_init() {
    WINE_BUILD_ROOT=$(wine_find_root)
    export WINE_BUILD_ROOT
    export WINEPREFIX="$WINE_BUILD_ROOT/wineprefix"
    # Wine's own error lines only (a program that fails to load or start says why), without the
    # two channels that speak on every service start of these machines (no NTLM helper on the host).
    export WINEDEBUG=${WINEDEBUG:--all,err+all,err-ntlm,err-winediag}
    # No Mono or Gecko offer; no menu entries or desktop files written onto the host for the
    # shortcuts that tests make.
    export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
    export WINEARCH=win64
    export SCREENSHOT_DIR="$WINE_BUILD_ROOT/test-results/screenshots"
    # Wine's recycle bin is the XDG trash: keep it inside the build folder.
    export XDG_DATA_HOME="$WINE_BUILD_ROOT/xdg-data"
    # wine-fixture.sh setup empties test-results under the same lock.
    (
        flock -s 9
        mkdir -p "$SCREENSHOT_DIR"
    ) 9>"$WINE_BUILD_ROOT/.wineprefix.lock"
    WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
    WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
    [ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
    export WINE WINESERVER
}

# Every Windows program of these machines starts through here, without address-space randomisation
# (setarch -R; the setting is inherited by every process started from it, Wine's system processes and
# the services they start included). This Wine has no preloader to reserve the fixed addresses it
# maps at start (the shared user data at 0x7ffe0000 among them), and the wine64 loader is linked at
# 0x7d000000: with randomisation the kernel puts the loader's heap anywhere in the gigabyte above it,
# now and then over one of those addresses, and the process dies while it starts ("failed to map the
# shared user data: c0000018"; a service start then fails with 1359, see docs/wine-notes.md).
wine_exec() {
    setarch -R "$WINE" "$@"
}

# Ends the wine server of the prefix in $WINEPREFIX and every program it runs, and waits for its end.
# Told to end (SIGINT, as "wineserver -k" sends), the server ends its programs, saves the registry and
# exits, within about a second; it is waited for on its lock, which it holds until it exits
# ("wineserver -k" itself looks for that end in sleeps of growing length, and overslept it by a
# third of a second on every machine's end). Killing the programs here first would spare the server's
# half a second of grace for them, but finding them costs more processor time than that wait. The
# bound only keeps a fault from hanging here.
wine_server_end() {
    "$WINESERVER" -k2 >/dev/null 2>&1 </dev/null 9>&- || true
    timeout 30 "$WINESERVER" -w >/dev/null 2>&1 </dev/null 9>&- || true
    wine_prefix_processes_kill
}

# A program that was starting when its server was told to end can miss that end: the server does not
# know its Unix process yet. It then waits for its server's answer for ever, and keeps whatever output
# it inherited open (seen: a conhost.exe of an ended test machine held the test's output pipe, and
# CTest waited for it until the test's time-out). Every Wine process of the prefix in $WINEPREFIX that
# is still there once its server has ended is killed: found by the Wine program it runs and the prefix in
# its environment. Such a process may itself have been starting another, so the search is made again
# until it finds none (a process can only come from a living one of the prefix).
wine_prefix_processes_kill() {
    local pids pass
    for pass in 1 2 3 4 5 6 7 8 9 10; do
        pids=$(wine_prefix_pids)
        [ -n "$pids" ] || return 0
        kill -KILL $pids 2>/dev/null || true
    done
}

# The process ids of the Wine processes (the loader, the server) whose environment names the prefix
# in $WINEPREFIX, one per line.
wine_prefix_pids() {
    local pid files=()
    # $WINE may be a launcher script: the processes run Wine's loader itself (.../wine64).
    # find ends with 1 for the links it cannot read (kernel threads, processes that end meanwhile):
    # that says nothing of the others, and must not look like a failure of the harness.
    for pid in $({ find /proc -mindepth 2 -maxdepth 2 -name exe -lname "*/wine*" 2>/dev/null || true; } | cut -d/ -f3); do
        files+=("/proc/$pid/environ")
    done
    [ ${#files[@]} -gt 0 ] || return 0
    grep -lzxF "WINEPREFIX=$WINEPREFIX" "${files[@]}" 2>/dev/null | cut -d/ -f3 || true
}

# Creates the fresh prefix when it is missing (a program run on its own, without the set-up fixture).
wine_prefix_ensure() {
    [ -f "$WINEPREFIX/.ready" ] && return 0
    (
        flock 9
        [ -f "$WINEPREFIX/.ready" ] && exit 0
        wine_prefix_create
    ) 9>"$WINE_BUILD_ROOT/.wineprefix.lock"
}

wine_prefix_create() {
    wine_server_end
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # Children must not inherit the lock descriptor (9) or the test's output pipes.
    # Judged by the prefix it leaves: its exit status may be a kill of its Unix process on the way out.
    DISPLAY= wine_exec wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
    if [ ! -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
        echo "wine-env: wineboot did not make the prefix $WINEPREFIX" >&2
        return 1
    fi
    # Fonts the installer asks for by name, mapped to fonts that exist here, the Latin one (in both
    # weights, and the fallback of every font) linked to the Chinese one for the characters it lacks,
    # as Windows links its Latin UI fonts to its Chinese ones (without, the configuration-warning
    # page's Chinese texts showed as empty boxes); and windows that Wine does not hand to a window
    # manager (Xvfb has none, and closing would wait for it); and no crash dialog and no debugger at
    # all for a crashing program: a crash ends the program with its exception code, as on a Windows
    # server without a just-in-time debugger (Wine would start winedbg, which can take minutes on a
    # loaded machine). And no game controllers: the HID bus
    # driver that every machine starts would otherwise ask SDL for them, which polls every millisecond
    # for ever (2 % of a core for an idle machine alone, far more on a loaded host).
    # And a machine starts only the services and drivers that a test meets: the service manager and
    # the drivers of the drives and the network (mount manager, NDIS, the network information
    # proxy). The HID and USB buses (started for their root devices, whatever their start type; a
    # second driver host of their own), the event log (a service host) and the Plug and Play service
    # start no more: no test uses a device, an event log or a device notification, and they were
    # more than half of a machine's start (4.4 processor seconds before, 2.3 after, with the start
    # program below). Nor does Wine's menu builder: a machine's boot started it from RunServices on
    # every start, only to have it fail at once (WINEDLLOVERRIDES switches it off).
    local reg="$WINEPREFIX/drive_c/fonts.reg"
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"Microsoft YaHei"="WenQuanYi Micro Hei"\r\n"Segoe UI"="DejaVu Sans"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n"Segoe UI"=hex(7):77,71,79,2d,6d,69,63,72,6f,68,65,69,2e,74,74,63,2c,57,65,6e,51,75,61,6e,59,69,20,4d,69,63,72,6f,20,48,65,69,00,00\r\n"DejaVu Sans"=hex(7):77,71,79,2d,6d,69,63,72,6f,68,65,69,2e,74,74,63,2c,57,65,6e,51,75,61,6e,59,69,20,4d,69,63,72,6f,20,48,65,69,00,00\r\n"DejaVu Sans Bold"=hex(7):77,71,79,2d,6d,69,63,72,6f,68,65,69,2e,74,74,63,2c,57,65,6e,51,75,61,6e,59,69,20,4d,69,63,72,6f,20,48,65,69,00,00\r\n"Microsoft Sans Serif"=hex(7):77,71,79,2d,6d,69,63,72,6f,68,65,69,2e,74,74,63,2c,57,65,6e,51,75,61,6e,59,69,20,4d,69,63,72,6f,20,48,65,69,00,00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]\r\n"Debugger"=""\r\n"Auto"="1"\r\n\r\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\winebus]\r\n"Enable SDL"=dword:00000000\r\n\r\n[-HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\ROOT\\WINE]\r\n\r\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Eventlog]\r\n"Start"=dword:00000003\r\n\r\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\PlugPlay]\r\n"Start"=dword:00000003\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServices]\r\n"winemenubuilder"=-\r\n' >"$reg"
    DISPLAY= wine_exec regedit /S 'C:\fonts.reg' </dev/null >/dev/null 2>&1 9>&- || true
    "$WINESERVER" -w 9>&-
    wine_prefix_trim_time_zones
    # The user's Desktop, Documents and the like are links to the host's home folder, at any depth
    # (AppData\Roaming\Microsoft\Windows\Templates is the home folder itself when it has no
    # Templates): folders of the prefix's own instead, so that what a test leaves there stays on its
    # machine, and a folder deleted there never deletes the host's files through the link.
    local link
    while IFS= read -r -d '' link; do
        rm -f "$link" && mkdir -p "$link"
    done < <(find "$WINEPREFIX/drive_c/users" -type l -print0)
    wine_prefix_list_shared
    touch "$WINEPREFIX/.ready"
}

# Every Wine process, at its start, looks for the time zone of the host's clock among the registry's
# time zones: it reads them one after another, in the registry's order, until one matches (for a host
# on UTC the 50th of 139, "Greenwich Standard Time"). That was a third of the wine server's requests
# for each program started, and a fifth of the processor time of a start. The zones that come before
# the machine's own are removed from the fresh prefix (the one wineboot found, as it wrote it in
# TimeZoneInformation, stays with every zone after it); nothing here asks for another zone.
wine_prefix_trim_time_zones() {
    local system="$WINEPREFIX/system.reg" own zone reg="$WINEPREFIX/drive_c/zones.reg" LC_ALL=C
    own=$(sed -n 's/^"TimeZoneKeyName"="\(.*\)"\r\{0,1\}$/\1/p' "$system" | head -n 1)
    [ -n "$own" ] || return 0
    printf 'REGEDIT4\r\n\r\n' >"$reg"
    # The registry keeps a key's subkeys in the order of their names compared without case.
    while IFS= read -r zone; do
        [[ "${zone^^}" < "${own^^}" ]] || continue
        printf '[-HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\%s]\r\n\r\n' "$zone" >>"$reg"
    done < <(sed -n 's/^\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\Time Zones\\\\\([^\\]*\)\] .*/\1/p' "$system")
    DISPLAY= wine_exec regedit /S 'C:\zones.reg' </dev/null >/dev/null 2>&1 9>&- || true
    "$WINESERVER" -w 9>&-
    rm -f "$reg"
}

# Wine's own programs and libraries (the files that carry its "Wine builtin DLL" mark: 700 of the
# prefix's 800 files, 700 of its 710 MB) are never written by a program, and a machine shares them
# with the fresh prefix as hard links instead of copies: copying them for every program run wrote
# up to 2.6 GB a second while the first tests of a run started, the host spent nine tenths of its
# time in the kernel, and starting a program took seconds. The prefix keeps the list of its other
# files, which every machine copies (.private-files), and the size and time of each shared file
# (.shared-files), which wine_prefix_check compares.
wine_prefix_list_shared() {
    local f header
    : >"$WINEPREFIX/.private-files"
    : >"$WINEPREFIX/.shared-files.tmp"
    while IFS= read -r -d '' f; do
        header=""
        LC_ALL=C read -r -N 96 header <"$WINEPREFIX/$f" 2>/dev/null || true
        if [[ $header == *"Wine builtin DLL"* ]]; then
            printf '%s\0' "$f" >>"$WINEPREFIX/.shared-files.tmp"
        else
            printf '%s\0' "$f" >>"$WINEPREFIX/.private-files"
        fi
    done < <(cd "$WINEPREFIX" && find . -type f ! -name '.*-files*' -printf '%P\0')
    (cd "$WINEPREFIX" && xargs -0 -r stat -c '%s %Y %n' <.shared-files.tmp) >"$WINEPREFIX/.shared-files"
    rm -f "$WINEPREFIX/.shared-files.tmp"
}

# Fails, naming them, when a shared file of the fresh prefix has changed since it was made: a
# program wrote over one of Wine's files through its link, and every machine saw it.
wine_prefix_check() {
    [ -f "$WINEPREFIX/.shared-files" ] || return 0
    local changed
    changed=$(cd "$WINEPREFIX" && cut -d' ' -f3- .shared-files | tr '\n' '\0' |
              xargs -0 -r stat -c '%s %Y %n' 2>&1 | diff .shared-files - | sed -n 's/^> //p') || true
    if [ -n "$changed" ]; then
        echo "wine-env: files that every machine shares were changed by a program:" >&2
        echo "$changed" >&2
        return 1
    fi
}

# --- machines of their own ---------------------------------------------------------------------------

# Starts a machine of its own for one program run: a copy of the fresh prefix in <build>/prefixes/<name>
# (exported as WINEPREFIX) with its own wine server and Wine's system processes (services.exe, rpcss,
# plugplay, the desktop), started before the program, so that its first child does not wait for them,
# and detached from the caller's output (CTest waits for whatever holds a test's output). With DISPLAY
# set the desktop gets that display (windows that need the desktop, such as a combo box's list, need
# it). wine_machine_end takes it all away again.
wine_machine_start() {
    local name=$1
    WINE_MACHINE="$WINE_BUILD_ROOT/prefixes/$name"
    export WINE_MACHINE
    wine_machine_end
    mkdir -p "$WINE_BUILD_ROOT/prefixes"
    # The shell that starts the machine owns it, named before the machine exists: wine_machines_clear
    # leaves the machine of a run that is still going to that run.
    wine_process_identity "$BASHPID" >"$WINE_MACHINE.owner"
    # Wine's files linked, the others copied (wine_prefix_list_shared); the fresh prefix is not made
    # again meanwhile, nor test-results emptied (wine-fixture.sh setup, under the same lock), and from
    # now on the run's results stay.
    # With WINE_MACHINE_FROM=<name> the machine is a copy of the kept machine <build>/machines/<name>
    # (wine_machine_keep) instead, made the same way.
    local from=$WINEPREFIX
    [ -z "${WINE_MACHINE_FROM:-}" ] || from="$WINE_BUILD_ROOT/machines/$WINE_MACHINE_FROM"
    (
        flock -s 9
        mkdir -p "$SCREENSHOT_DIR"
        if [ ! -f "$from/.private-files" ]; then
            echo "wine-run: there is no kept machine $from (its fixture test did not pass)" >&2
            exit 1
        fi
        cp -a --link "$from" "$WINE_MACHINE"
        if [ -s "$from/.private-files" ]; then
            cd "$from" && xargs -0 cp -a --parents --remove-destination -t "$WINE_MACHINE" <.private-files
        fi
    ) 9>"$WINE_BUILD_ROOT/.wineprefix.lock"
    if [ -n "${WINE_DRIVE_C_MIB:-}" ]; then
        wine_machine_small_drive_c "$WINE_DRIVE_C_MIB"
    fi
    export WINEPREFIX="$WINE_MACHINE"
    # The recycle bin of this machine only.
    export XDG_DATA_HOME="$WINE_MACHINE/xdg-data"
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 9>&-
    # Only here to start the system processes: how it ended does not matter (on a loaded host Wine's
    # server may kill its Unix process on its way out, and the shell sees 137). What they and the
    # services they start write to their error output (Wine's error lines) goes to the machine's
    # system-processes.err, kept with a failed run's logs. The program is the exit keeper's no-op
    # (a third of cmd's processor time), cmd where the keeper was not built.
    local start=(cmd /c exit)
    [ ! -f "$WINE_BUILD_ROOT/wine-exit-keeper.exe" ] || start=("$WINE_BUILD_ROOT/wine-exit-keeper.exe" --start)
    wine_exec "${start[@]}" </dev/null >/dev/null 2>"$WINE_MACHINE/system-processes.err" 9>&- || true
}

# wine_machine_keep <name>: ends the machine's wine server (which saves its registry) and keeps the
# machine as <build>/machines/<name>, in place of an earlier one, for the runs that start from a copy of
# it (WINE_MACHINE_FROM). Its files but Wine's own, which stay links to the fresh prefix's, are listed
# in its .private-files: every copy gets copies of those.
wine_machine_keep() {
    local kept="$WINE_BUILD_ROOT/machines/$1"
    WINEPREFIX="$WINE_MACHINE" wine_server_end
    mkdir -p "$WINE_BUILD_ROOT/machines"
    rm -rf "$kept.new"
    mv "$WINE_MACHINE" "$kept.new"
    rm -f "$WINE_MACHINE.owner" "$kept.new/exit-code"
    (
        cd "$kept.new"
        rm -f .private-files # a link to the fresh prefix's list
        find . -type f ! -name '.*-files*' -printf '%P\0' |
            grep -zvxF -f <(cut -d' ' -f3- "$WINE_BUILD_ROOT/wineprefix/.shared-files") >.private-files || true
    )
    (
        flock 9
        rm -rf "$kept"
        mv "$kept.new" "$kept"
    ) 9>"$WINE_BUILD_ROOT/.wineprefix.lock"
}

# Drive C: of the machine on a tmpfs of <MiB> (the caller runs in a mount namespace of its own,
# wine_network_own): everything of drive_c is copied onto it but Wine's own folder "windows", which
# stays on the disk (its files are links to the fresh prefix's) and is reached through a link; so the
# drive's free space is what the tmpfs leaves.
wine_machine_small_drive_c() {
    local mib=$1 drive="$WINE_MACHINE/drive_c" disk="$WINE_MACHINE/drive_c.disk"
    mv "$drive" "$disk"
    mkdir "$drive"
    mount -t tmpfs -o "size=${mib}m" tmpfs "$drive"
    (cd "$disk" && find . -mindepth 1 -maxdepth 1 ! -name windows -exec cp -a -t "$drive" {} +)
    ln -s ../drive_c.disk/windows "$drive/windows"
}

wine_machine_end() {
    [ -n "${WINE_MACHINE:-}" ] || return 0
    if [ -d "$WINE_MACHINE" ]; then
        WINEPREFIX="$WINE_MACHINE" wine_server_end
        if mountpoint -q "$WINE_MACHINE/drive_c" 2>/dev/null; then
            umount "$WINE_MACHINE/drive_c" 2>/dev/null || umount -l "$WINE_MACHINE/drive_c" || true
        fi
        rm -rf "$WINE_MACHINE"
    fi
    rm -f "$WINE_MACHINE.owner"
}

# "<process id> <start time>" of a living process (its start in clock ticks after boot, field 22 of
# /proc/<id>/stat): the two name one process even once its id has been handed to another. Nothing
# for a process that has ended.
wine_process_identity() {
    local stat fields
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    # The command name (field 2) stands in parentheses and may hold blanks and parentheses itself.
    read -r -a fields <<<"${stat##*) }"
    echo "$1 ${fields[19]}"
}

# Whether the run that owns the machine <folder> has ended (or is not known: a machine of an older
# harness).
wine_machine_orphaned() {
    local owner=""
    read -r owner <"$1.owner" 2>/dev/null || true
    [ -z "$owner" ] || [ "$(wine_process_identity "${owner%% *}")" != "$owner" ]
}

# Ends what runs that have ended left in <build>/prefixes (a run that was killed before it could clean
# up). The machine of a run that is still going is that run's to end: the fixture of another CTest run
# on the same build (its setup and its cleanup come here) must not end the tests that run meanwhile.
wine_machines_clear() {
    local p
    for p in "$WINE_BUILD_ROOT"/prefixes/*/; do
        [ -d "$p" ] || continue
        p=${p%/}
        wine_machine_orphaned "$p" || continue
        WINEPREFIX="$p" wine_server_end
        rm -rf "$p" "$p.owner"
    done
    # The names of machines that an ended run did not get as far as making.
    for p in "$WINE_BUILD_ROOT"/prefixes/*.owner; do
        if [ -f "$p" ] && [ ! -e "${p%.owner}" ] && wine_machine_orphaned "${p%.owner}"; then
            rm -f "$p"
        fi
    done
    # The folder itself stays: a run that is starting its machine may have just made it.
}

# --- networks of their own ---------------------------------------------------------------------------

# Runs the calling script again, in the same process, in a Linux network namespace of its own (unshare
# needs root, as CI has it), and brings that namespace's loopback up; the script calls it first thing:
#   wine_network_own "${BASH_SOURCE[0]}" "$@"
# Everything the script then starts is in that network: the machine's wine server, which makes its
# programs' sockets, its Xvfb and its programs. So machines side by side can all listen on 80, 443 or
# 5432, and none sees a port of another machine or of the host. What the namespace does not separate:
# files, and with them the wine server's socket (a file under /tmp) and X's lock files and socket files.
wine_network_own() {
    local script=$1
    shift
    if [ "${WINE_NETWORK_OWNER:-}" != "$$" ]; then
        export WINE_NETWORK_OWNER=$$
        # A machine with a small drive C: mounts it in a mount namespace of its own too: nobody else
        # sees the mount, and it goes with the namespace whatever way the run ends.
        local own=(--net)
        if [ -n "${WINE_DRIVE_C_MIB:-}" ]; then
            own+=(--mount --propagation private)
        fi
        exec unshare "${own[@]}" -- "$BASH" "$script" "$@"
    fi
    PATH=$PATH:/usr/sbin:/sbin ip link set lo up
}

# --- displays ----------------------------------------------------------------------------------------

# Starts a private Xvfb and sets DISPLAY and WINE_XVFB_PID. Its X clients find it through the display's
# abstract socket, which every network namespace has its own of (the caller's: a machine's own network).
# Xvfb's own choice of a free display (-displayfd without a number) only sees the displays of its own
# network, where every machine would get :0 and take over the others' socket files in /tmp/.X11-unix;
# and with -displayfd it takes no lock file. So the number is taken here, atomically, through X's lock
# file /tmp/.X<n>-lock, which every namespace and every X server sees: the first number without a lock
# file or a socket file. -displayfd then only says when the display is ready, and the lock file names
# the Xvfb (as X servers write it) until wine_display_end removes it.
wine_display_start() {
    local n num="" lock="" mine
    mine=$(mktemp /tmp/.X-lock.XXXXXX)
    printf '%10d\n' $$ >"$mine"
    for ((n = 0; n < 1000; n++)); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        if ln "$mine" "/tmp/.X$n-lock" 2>/dev/null; then
            lock="/tmp/.X$n-lock"
            break
        fi
    done
    rm -f "$mine"
    if [ -z "$lock" ]; then
        echo "wine-run: no free X display number" >&2
        return 1
    fi
    exec 8< <(exec Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>&1 </dev/null >/dev/null 2>&1 9>&-)
    WINE_XVFB_PID=$!
    read -t 20 -r num <&8 || true
    exec 8<&-
    if [ "$num" != "$n" ]; then
        kill "$WINE_XVFB_PID" 2>/dev/null || true
        WINE_XVFB_PID=""
        rm -f "$lock"
        echo "wine-run: Xvfb did not start on display :$n" >&2
        return 1
    fi
    mine=$(mktemp /tmp/.X-lock.XXXXXX)
    printf '%10d\n' "$WINE_XVFB_PID" >"$mine"
    mv -f "$mine" "$lock"
    export DISPLAY=":$n" WINE_XVFB_PID
}

# Ends the Xvfb of wine_display_start and gives its display number back.
wine_display_end() {
    [ -n "${WINE_XVFB_PID:-}" ] || return 0
    wine_display_release "${DISPLAY#:}" "$WINE_XVFB_PID"
    WINE_XVFB_PID=""
}

# wine_display_release <number> <pid>: ends the Xvfb and removes the display's lock file if it still
# names that Xvfb.
wine_display_release() {
    local owner=""
    kill "$2" 2>/dev/null || true
    read -r owner <"/tmp/.X$1-lock" 2>/dev/null || true
    [ "$owner" = "$2" ] && rm -f "/tmp/.X$1-lock"
    return 0
}

# A private Xvfb for this build folder, started once and reused until wine_display_stop (the scripts
# that run one program on the build's prefix).
wine_display_ensure() {
    local f="$WINE_BUILD_ROOT/.xvfb" num pid
    if [ -f "$f" ]; then
        read -r num pid <"$f"
        if kill -0 "$pid" 2>/dev/null; then export DISPLAY=":$num"; return 0; fi
    fi
    wine_display_start || return 1
    echo "${DISPLAY#:} $WINE_XVFB_PID" >"$f"
}

wine_display_stop() {
    local f="$WINE_BUILD_ROOT/.xvfb" num pid
    if [ -f "$f" ]; then
        read -r num pid <"$f"
        wine_display_release "$num" "$pid"
        rm -f "$f"
    fi
}

# --- processor time of a run -------------------------------------------------------------------------

# With WINE_CPU_DIR set (scripts/run-tests.sh sets it), a run counts the processor time of everything
# it starts, the machine's wine server and the services and programs it runs included (they leave the
# run's process tree, but not its cpuacct control group; needs root and cgroup v1's cpuacct), and
# wine_cpu_account_end writes one line to $WINE_CPU_DIR/<name>: the name, then the processor seconds of
# the machine's start, of the program, of the machine's end and in all, then the wall seconds.
wine_cpu_account_start() {
    WINE_CPU_GROUP=""
    [ -n "${WINE_CPU_DIR:-}" ] || return 0
    local base=/sys/fs/cgroup/cpuacct
    [ -w "$base/cgroup.procs" ] || return 0
    WINE_CPU_GROUP="$base/wine-run.$1"
    mkdir -p "$WINE_CPU_GROUP" 2>/dev/null && echo "$BASHPID" >"$WINE_CPU_GROUP/cgroup.procs" 2>/dev/null || {
        WINE_CPU_GROUP=""
        return 0
    }
    WINE_CPU_MARKS=()
    WINE_CPU_BEGIN=$(date +%s.%N)
}

# wine_cpu_mark: notes the processor time used so far (the ends of the run's phases).
wine_cpu_mark() {
    [ -n "${WINE_CPU_GROUP:-}" ] || return 0
    WINE_CPU_MARKS+=("$(cat "$WINE_CPU_GROUP/cpuacct.usage" 2>/dev/null || echo 0)")
}

# wine_cpu_account_end <name>: writes the run's line (phases between the marks) and gives the group up.
wine_cpu_account_end() {
    [ -n "${WINE_CPU_GROUP:-}" ] || return 0
    wine_cpu_mark
    mkdir -p "$WINE_CPU_DIR"
    LC_ALL=C awk -v name="$1" -v begin="$WINE_CPU_BEGIN" -v now="$(date +%s.%N)" -v marks="${WINE_CPU_MARKS[*]}" 'BEGIN {
        n = split(marks, m, " "); line = name; last = 0
        for (i = 1; i <= n; i++) { line = line sprintf(" %.1f", (m[i] - last) / 1e9); last = m[i] }
        print line sprintf(" %.1f %.1f", last / 1e9, now - begin) }' >"$WINE_CPU_DIR/$1"
    echo "$BASHPID" >/sys/fs/cgroup/cpuacct/cgroup.procs 2>/dev/null || true
    rmdir "$WINE_CPU_GROUP" 2>/dev/null || true
    WINE_CPU_GROUP=""
}
