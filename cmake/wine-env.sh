#!/usr/bin/env bash
# Shared by wine-run.sh and the test fixtures: the build's Wine prefix, server and display.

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
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree=;mshtml="
    export WINEARCH=win64
    export SCREENSHOT_DIR="$WINE_BUILD_ROOT/test-results/screenshots"
    # Wine's recycle bin is the XDG trash: keep it inside the build folder.
    export XDG_DATA_HOME="$WINE_BUILD_ROOT/xdg-data"
    mkdir -p "$SCREENSHOT_DIR"
    WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
    WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
    [ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
    export WINE WINESERVER
}

# Creates the prefix when it is missing (a test run on its own, without the set-up fixture).
wine_prefix_ensure() {
    [ -f "$WINEPREFIX/.ready" ] && return 0
    (
        flock 9
        [ -f "$WINEPREFIX/.ready" ] && exit 0
        wine_prefix_create
    ) 9>"$WINE_BUILD_ROOT/.wineprefix.lock"
}

wine_prefix_create() {
    "$WINESERVER" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # Children must not inherit the lock descriptor (9) or the test's output pipes.
    DISPLAY= "$WINE" wineboot -i </dev/null >/dev/null 2>&1 9>&-
    # Fonts the installer asks for by name, mapped to fonts that exist here; and windows that Wine
    # does not hand to a window manager (Xvfb has none, and closing would wait for it); and no crash
    # dialog of the debugger that Wine starts for a crashing program (nobody would answer it).
    local reg="$WINEPREFIX/drive_c/fonts.reg"
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"Microsoft YaHei"="WenQuanYi Micro Hei"\r\n"Segoe UI"="DejaVu Sans"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n' >"$reg"
    DISPLAY= "$WINE" regedit /S 'C:\fonts.reg' </dev/null >/dev/null 2>&1 9>&- || true
    "$WINESERVER" -w 9>&-
    touch "$WINEPREFIX/.ready"
}

# The fresh prefix that tests with a machine of their own copy (made by the set-up fixture right after
# the prefix, before any test has changed it; made from the current prefix when a test runs alone).
wine_prefix_snapshot() {
    rm -rf "$WINE_BUILD_ROOT/wineprefix-fresh" "$WINE_BUILD_ROOT/prefixes"
    cp -a "$WINEPREFIX" "$WINE_BUILD_ROOT/wineprefix-fresh"
}

wine_prefix_snapshot_ensure() {
    [ -f "$WINE_BUILD_ROOT/wineprefix-fresh/.ready" ] && return 0
    (
        flock 9
        [ -f "$WINE_BUILD_ROOT/wineprefix-fresh/.ready" ] && exit 0
        rm -rf "$WINE_BUILD_ROOT/wineprefix-fresh"
        cp -a "$WINEPREFIX" "$WINE_BUILD_ROOT/wineprefix-fresh"
    ) 9>"$WINE_BUILD_ROOT/.wineprefix.lock"
}

# A private Xvfb for this build folder, started once and reused until the run's clean-up.
wine_display_ensure() {
    local f="$WINE_BUILD_ROOT/.xvfb"
    (
        flock 9
        if [ -f "$f" ]; then
            read -r num pid <"$f"
            if kill -0 "$pid" 2>/dev/null; then exit 0; fi
        fi
        for num in $(seq 91 199); do
            [ -e "/tmp/.X$num-lock" ] || [ -e "/tmp/.X11-unix/X$num" ] && continue
            Xvfb ":$num" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 9>&- &
            pid=$!
            for _ in $(seq 1 100); do
                [ -e "/tmp/.X11-unix/X$num" ] && break
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.05
            done
            if kill -0 "$pid" 2>/dev/null; then echo "$num $pid" >"$f"; exit 0; fi
        done
        echo "wine-run: no free display for Xvfb" >&2
        exit 1
    ) 9>"$WINE_BUILD_ROOT/.xvfb.lock"
    read -r num _ <"$f"
    export DISPLAY=":$num"
}

wine_display_stop() {
    local f="$WINE_BUILD_ROOT/.xvfb"
    if [ -f "$f" ]; then
        read -r _ pid <"$f"
        kill "$pid" 2>/dev/null || true
        rm -f "$f"
    fi
}
