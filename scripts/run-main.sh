#!/usr/bin/env bash
# The main job: set up the machine and build every deliverable (setup.exe 64- and 32-bit, Skelby for
# Windows and Linux, the Quillon library), then run what works end to end so far.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
for preset in win64 win32 native; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
done
echo
echo "Built:"
find build/win64 build/win32 build/native -maxdepth 4 -type f \( -name 'setup.exe' -o -name 'Skelby.exe' \
     -o -name 'Skelby' -o -name 'libQuillon.so*' -o -name '*.7z' \) -printf '  %p\n' | sort
echo
echo "The language-pack wizard is not assembled yet: the base utilities, Skelby and Quillon are"
echo "built and tested (scripts/run-tests.sh); setup.exe follows as its pages and engine land."
