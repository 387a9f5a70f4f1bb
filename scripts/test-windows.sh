#!/usr/bin/env bash
# Builds the Windows program with the MinGW-w64 cross compilers, 32-bit (the
# target) and 64-bit, and tests it: both images with objdump and windres, and
# the 64-bit program end to end under wine64 (this machine cannot run 32-bit
# processes). Installs what it needs; fails when that cannot be had.
# Usage: scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh windows

for tool in i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix \
    i686-w64-mingw32-windres x86_64-w64-mingw32-windres /usr/lib/wine/wine64 \
    Xvfb xwininfo import compare iconv; do
    if ! command -v "$tool" >/dev/null; then
        echo "test-windows: $tool is missing after the install" >&2
        exit 1
    fi
done

for preset in windows-i686 windows-x64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
done
ctest --preset windows-i686 -j "$(nproc)"
ctest --preset windows -j "$(nproc)"
