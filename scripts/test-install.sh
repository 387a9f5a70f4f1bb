#!/usr/bin/env bash
# Installs the parser from the release build into a fresh temporary prefix and
# builds the example consumer (examples/read_config) against it twice: through
# find_package(CBLParse CONFIG) and through pkg-config. Each build must read
# the example's script and answer as expected; the prefix is removed after.
# Usage: scripts/test-install.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh build bench

cmake --preset release >/dev/null
cmake --build --preset release --target parser syntax filesystem memdump cblparse cblparse-lsp >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/cblparse-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install build/release --prefix "$prefix" >/dev/null

# The public face alone: include/ holds cblparse/ and nothing else, no header
# there declares the parser's internal class, and each compiles on its own.
fail() {
    echo "!! test-install: $*" >&2
    exit 1
}
[ "$(ls "$prefix/include")" = cblparse ] || fail "include/ holds more than cblparse/"
if grep -rlwE 'class +CBLParse' "$prefix/include"; then fail "an installed header declares CBLParse"; fi
for header in "$prefix"/include/cblparse/*.h; do
    echo "#include <cblparse/${header##*/}>" | g++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only \
        -I"$prefix/include" -x c++ - || fail "${header##*/} does not compile on its own"
done
echo "== install: only the public headers, each self-contained"

example=examples/read_config
# keyword -> what the example prints for it
expect() {
    local program=$1 keyword=$2 wanted=$3 got
    got=$(cd "$example" && "$program" . world.ini "$keyword")
    [ "$got" = "$wanted" ] || fail "$program $keyword printed '$got', wanted '$wanted'"
}
check() {
    expect "$1" level '"harbour"'
    expect "$1" player '"Ada"'
    expect "$1" difficulty 2
    expect "$1" spawn '"gull"'
}

cmake -S "$example" -B "$work/with-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/with-cmake" >/dev/null
check "$work/with-cmake/read_config"
echo "== install: the example builds and runs through find_package(CBLParse)"

# shellcheck disable=SC2046 # pkg-config's output is a list of words
g++ -std=c++20 -o "$work/with-pkg-config" "$example/read_config.cpp" \
    $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs cblparse) \
    -Wl,-rpath,"$prefix/lib"
check "$work/with-pkg-config"
echo "== install: the example builds and runs through pkg-config"

"$prefix/bin/cblparse" --root "$example" world.ini --string player=Ada --int difficulty=2 >/dev/null
echo "== install: the installed cblparse runs"
"$prefix/bin/cblparse-lsp" --version | grep -q '^cblparse-lsp '
echo "== install: the installed cblparse-lsp runs"
