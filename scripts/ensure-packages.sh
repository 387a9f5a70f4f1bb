#!/usr/bin/env bash
# Installs the Debian packages a script needs, once, by purpose: the one place
# that knows them.
# Quiet when everything is already there; fails loudly when apt cannot help.
#
# Usage: scripts/ensure-packages.sh GROUP...   e.g. scripts/ensure-packages.sh build test
#   build     the host build with g++ (zlib for the archive reader, RapidJSON
#             for the language server's protocol)
#   test      GoogleTest and GoogleMock, for the tests; Python for the layering
#             check and for reading cblparse's JSON; Node.js and npm for the
#             language server's protocol test (tests/lsp); clang-format for
#             the format check
#   npm       npm, where nodejs comes without it (scripts/test.sh and
#             scripts/test-editors.sh ask)
#   fuzz      clang and its libFuzzer and sanitizer runtimes (build/fuzz)
#   memcheck  valgrind (scripts/memcheck.sh)
#   bench     Google Benchmark, for the benchmark suite; RapidJSON and
#             libconfig, the peers timed beside cblparse
#   measure   what scripts/bench.sh times processes and reads results with,
#             and perf for scripts/page-stages.py
#   windows   the MinGW-w64 cross compilers and their static zlib, wine64 and
#             the splash test's X tools
#   editors   the real clients of cblparse-lsp (Neovim, Emacs with eglot),
#             Node.js for the grammar tests and the extension's packaging, and
#             xterm on Xvfb for the editor screenshot
# cmake and ninja-build come with every group.
set -euo pipefail

declare -A groups=(
    [build]="g++ pkg-config zlib1g-dev rapidjson-dev"
    [test]="libgtest-dev libgmock-dev python3 nodejs clang-format"
    # Debian's npm, for a machine whose nodejs does not bring its own.
    [npm]="npm"
    [fuzz]="clang libclang-rt-14-dev"
    [memcheck]="valgrind"
    [bench]="libbenchmark-dev rapidjson-dev libconfig-dev"
    [measure]="time jq linux-perf"
    # wine64 only: the suite calls /usr/lib/wine/wine64 itself, and wine32 is
    # never wanted. Xvfb, xwininfo and ImageMagick serve the splash-window test;
    # xdotool answers the disk warning's box. locales holds the Japanese locale
    # that the double-byte case builds with localedef (Wine's code page 932).
    [windows]="python3 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
               binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 libz-mingw-w64-dev
               wine wine64 xvfb x11-utils imagemagick xdotool locales rapidjson-dev"
    [editors]="neovim emacs-nox elpa-eglot nodejs xvfb xterm xdotool imagemagick"
)

if [ $# -eq 0 ]; then
    echo "usage: $0 GROUP... (groups: ${!groups[*]})" >&2
    exit 2
fi
packages=(cmake ninja-build)
for group in "$@"; do
    if [ -z "${groups[$group]+set}" ]; then
        echo "ensure-packages: no group '$group' (groups: ${!groups[*]})" >&2
        exit 2
    fi
    # shellcheck disable=SC2206
    packages+=(${groups[$group]})
done

need=()
for pkg in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        need+=("$pkg")
    fi
done
[ ${#need[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "installing: ${need[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
