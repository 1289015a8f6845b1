#!/usr/bin/env bash
# Brings a fresh Debian 12 machine to a working build. Idempotent: what is already there is kept.
#  - Debian packages (cross compilers, Wine, Xvfb, Qt 5, 7-Zip, tinyxml2, fonts; iproute2 for the test
#    machines' own networks, made with util-linux's unshare)
#  - deb-src entries, so that Debian source packages can be fetched
#  - the 7-Zip console program for Windows (7zr.exe, 64- and 32-bit), cross-compiled from Debian's
#    7zip source once per machine and cached
#  - tinyxml2's source for the Windows builds
#  - curl for Windows (curl.exe, 64-bit, static, Windows' own TLS), cross-compiled once per machine from
#    Debian's curl source with Debian's patches; the refresher's package carries it
# The cache folder is $INSTALLPACKAGE_DEPS, by default ~/.cache/installpackage-deps.
# The Windows builds of 7-Zip and curl run side by side, each with one compile job per core.
#
#   bootstrap.sh [--without-32-bit]
#     --without-32-bit: leaves out what only the 32-bit build needs (its 7zr.exe); a later run without
#     the option adds it (scripts/run-tests.sh does so beside the tests).
set -euo pipefail

with_32_bit=1
for arg in "$@"; do
    case "$arg" in
        --without-32-bit) with_32_bit=0 ;;
        *) echo "usage: $0 [--without-32-bit]" >&2; exit 2 ;;
    esac
done

DEPS=${INSTALLPACKAGE_DEPS:-$HOME/.cache/installpackage-deps}
here=$(cd "$(dirname "$0")" && pwd)
SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo
log() { printf '[bootstrap] %s\n' "$*"; }

PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64
          wine64 xvfb 7zip curl imagemagick qtbase5-dev libqt5svg5-dev libtinyxml2-dev
          fonts-wqy-microhei fonts-dejavu-core pkg-config libgtest-dev googletest dpkg-dev xz-utils locales ccache iproute2 util-linux)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

SRC_LIST=/etc/apt/sources.list.d/debian-src.sources
need_update=0
if [ ! -f "$SRC_LIST" ] && [ -f /etc/apt/sources.list.d/debian.sources ]; then
    log "adding deb-src entries"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$SRC_LIST" >/dev/null
    need_update=1
fi
if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
    log "apt-get update"
    $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
    log "installing: ${missing[*]}"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The locales the tests run Wine under (the ANSI code page and file names follow them).
for loc in zh_CN de_DE; do
    if ! locale -a 2>/dev/null | grep -qi "^$loc\.utf-\?8$"; then
        log "generating locale $loc.UTF-8"
        grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null || echo "$loc.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
        $SUDO locale-gen >/dev/null
    fi
done

mkdir -p "$DEPS/src"

# Fetches a Debian source package into $DEPS/src once; prints the unpacked folder.
fetch_source() {
    local pkg=$1 dir
    dir=$(find "$DEPS/src" -maxdepth 1 -type d -name "${pkg}-*" | head -n1)
    if [ -z "$dir" ]; then
        log "fetching source of $pkg" >&2
        (cd "$DEPS/src" && apt-get source --download-only "$pkg" >/dev/null 2>&1 \
            || { $SUDO apt-get update -qq && apt-get source --download-only "$pkg" >/dev/null; })
        local orig; orig=$(ls "$DEPS/src/${pkg}_"*.orig.tar.* | head -n1)
        tar -C "$DEPS/src" -xf "$orig"
        dir=$(find "$DEPS/src" -maxdepth 1 -type d -name "${pkg}-*" | head -n1)
        if [ -z "$dir" ]; then   # tarballs that unpack to another top folder name
            dir=$(tar -tf "$orig" | head -n1 | cut -d/ -f1); dir="$DEPS/src/$dir"
            mv "$dir" "$DEPS/src/${pkg}-src"; dir="$DEPS/src/${pkg}-src"
        fi
    fi
    echo "$dir"
}

# tinyxml2 for the Windows builds: the two source files are all the build needs.
if [ ! -f "$DEPS/tinyxml2/tinyxml2.cpp" ]; then
    src=$(fetch_source tinyxml2)
    mkdir -p "$DEPS/tinyxml2"
    cp "$src/tinyxml2.cpp" "$src/tinyxml2.h" "$DEPS/tinyxml2/"
    log "tinyxml2 source ready in $DEPS/tinyxml2"
fi

# 7zr.exe (7z format only) for Windows, 64- and 32-bit.
build_7zr() {
    local triplet=$1 out=$2
    [ -f "$out" ] && return 0
    local src; src=$(fetch_source 7zip)
    local work="$DEPS/build-7zr-$triplet"
    rm -rf "$work"; cp -r "$src" "$work"
    log "building 7zr.exe for $triplet (once per machine)"
    # Each source folder's StdAfx.h is precompiled first (7zip-stdafx.mk).
    make -s -C "$work/CPP/7zip/Bundles/Alone7z" -j"$(nproc)" -f makefile.gcc -f "$here/7zip-stdafx.mk" IS_MINGW=1 \
        CC="$triplet-gcc" CXX="$triplet-g++" RC="$triplet-windres" >"$work.log" 2>&1 \
        || { tail -n 30 "$work.log"; exit 1; }
    mkdir -p "$(dirname "$out")"
    cp "$work/CPP/7zip/Bundles/Alone7z/_o/7zr.exe" "$out"
    rm -rf "$work"
}

# Fetches curl's Debian source package (unpacked by the build, with Debian's patches) once; prints
# its .dsc.
fetch_curl_source() {
    local dsc; dsc=$(find "$DEPS/src" -maxdepth 1 -name 'curl_*.dsc' | head -n1)
    if [ -z "$dsc" ]; then
        log "fetching source of curl" >&2
        (cd "$DEPS/src" && apt-get source --download-only curl >/dev/null 2>&1 \
            || { $SUDO apt-get update -qq && apt-get source --download-only curl >/dev/null; })
        dsc=$(find "$DEPS/src" -maxdepth 1 -name 'curl_*.dsc' | head -n1)
    fi
    echo "$dsc"
}

# curl.exe for Windows, 64-bit: the refresher (a 64-bit program in every build) runs it from its own
# folder. curl's own makefile for mingw needs no configure step; the build is the HTTP-only command-line
# program linked statically with Schannel (Windows' TLS), so it loads no DLL beyond the system's.
build_curl() {
    local triplet=$1 out=$2
    [ -f "$out" ] && return 0
    local dsc; dsc=$(fetch_curl_source)
    local work="$DEPS/build-curl-$triplet"
    rm -rf "$work"
    # Unpacked with Debian's patches (its security fixes) applied.
    dpkg-source --no-check -x "$dsc" "$work" >/dev/null 2>&1 || { echo "unpacking $dsc failed" >&2; exit 1; }
    rm -f "$DEPS"/curl_*.orig.tar.*   # dpkg-source leaves a copy of the tarball beside the folder
    log "building curl.exe for $triplet (once per machine)"
    local started=$SECONDS
    # Each folder's setup header is precompiled first (curl-setup-header.mk). Of lib/ only the static
    # library is made (its makefile's default would link a DLL too, which nothing uses).
    local args=(-f Makefile.mk -f "$here/curl-setup-header.mk" -j"$(nproc)"
                CC="$triplet-gcc-posix" AR="$triplet-ar" RC="$triplet-windres" TRIPLET="$triplet"
                CFG=-schannel-sspi-ipv6)
    # Given through the environment: the makefiles add their own flags to these.
    ( export CFLAGS=-Os CPPFLAGS=-DHTTP_ONLY CURL_LDFLAGS_BIN=-s
      make -C "$work/lib" "${args[@]}" libcurl.a \
      && make -C "$work/src" "${args[@]}" ) >"$work.log" 2>&1 \
        || { tail -n 30 "$work.log"; exit 1; }
    mkdir -p "$(dirname "$out")"
    cp "$work/COPYING" "$(dirname "$out")/COPYING"
    cp "$work/src/curl.exe" "$out.part" && mv "$out.part" "$out"   # never a half-written cache
    rm -rf "$work"
    log "curl.exe built in $((SECONDS - started)) s: $out"
}
# Each source is fetched before its build starts, and the builds run side by side: each has a serial
# part (unpacking, the link) that the others' compiles fill.
builds=(build_7zr x86_64-w64-mingw32 "$DEPS/7zip/7zr.exe"
        build_curl x86_64-w64-mingw32 "$DEPS/curl/curl.exe")
[ $with_32_bit = 1 ] && builds+=(build_7zr i686-w64-mingw32 "$DEPS/7zip/x86/7zr.exe")
pids=()
for ((i = 0; i < ${#builds[@]}; i += 3)); do
    out=${builds[i + 2]}
    [ -f "$out" ] && continue
    # Run as the builds run them (in a command substitution, where a "find | head" that ends early
    # fails nothing); a fetch that failed fails the build.
    case ${builds[i]} in
        build_7zr) : "$(fetch_source 7zip)" ;;
        build_curl) : "$(fetch_curl_source)" ;;
    esac
    "${builds[@]:i:3}" &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ $failed = 0 ] || { log "a Windows tool's build failed (see above)"; exit 1; }

if [ $with_32_bit = 1 ]; then
    log "ready (deps in $DEPS)"
else
    log "ready but for the 32-bit build's tools (deps in $DEPS)"
fi
