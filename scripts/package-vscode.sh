#!/usr/bin/env bash
# Builds the VS Code extension's platform packages, each carrying its
# cblparse-lsp: linux-x64 from a host build, win32-x64 from the MinGW-w64
# build. The server and its shared libraries come from `cmake --install` of
# that build tree, under server/<target>/ (bin/, and lib/ for Linux, which the
# server's run path names); the extension looks there (server-path.js).
# Packaged with @vscode/vsce as the extension's package-lock pins it.
#
# Usage: scripts/package-vscode.sh [--out DIR] [--linux BUILD_DIR] [--windows BUILD_DIR]
#                                  [--no-build] [--no-install] [--check]
#   --out DIR        where the .vsix files go (default build/editors)
#   --linux DIR      the host build tree (default build/release); "" leaves linux-x64 out
#   --windows DIR    the MinGW build tree (default build/win-x64); "" leaves win32-x64 out
#   --no-build       package the trees as they are (the tests' way; they are built)
#   --no-install     no `npm ci` when the extension's packages are missing
#   --check          then check the packages (editors/vscode/test/check-package.py)
# Exits 77 when the extension's npm packages are not installed and cannot be.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

out=build/editors
linux=build/release
windows=build/win-x64
build=1
install=1
check=0
while [ $# -gt 0 ]; do
    case $1 in
        --out) out=$2; shift 2 ;;
        --linux) linux=$2; shift 2 ;;
        --windows) windows=$2; shift 2 ;;
        --no-build) build=0; shift ;;
        --no-install) install=0; shift ;;
        --check) check=1; shift ;;
        *) echo "usage: $0 [--out DIR] [--linux BUILD_DIR] [--windows BUILD_DIR] [--no-build] [--no-install] [--check]" >&2
           exit 2 ;;
    esac
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

ext=editors/vscode
vsce=$ext/node_modules/.bin/vsce
if [ ! -x "$vsce" ] && [ "$install" = 1 ] && command -v npm >/dev/null; then
    (cd "$ext" && npm ci --no-audit --no-fund --loglevel=error) >&2 || true
fi
if [ ! -x "$vsce" ]; then
    echo "package-vscode: skipped: @vscode/vsce is not installed in $ext/node_modules" \
         "(npm ci there installs it; it needs the npm registry)" >&2
    exit 77
fi

# The preset that made a default tree, to build it when asked.
preset_of() {
    case $1 in
        build/release) echo release ;;
        build/win-x64) echo windows-x64 ;;
        *) echo "" ;;
    esac
}

work=$(mktemp -d "${TMPDIR:-/tmp}/cblscript-vsix.XXXXXX")
trap 'rm -rf "$work"' EXIT

# package TARGET BUILD_DIR: one .vsix for TARGET from the install of BUILD_DIR.
package() {
    local target=$1 tree=$2 preset
    preset=$(preset_of "$tree")
    if [ "$build" = 1 ] && [ -n "$preset" ]; then
        [ "$preset" = windows-x64 ] && bash scripts/ensure-packages.sh windows
        cmake --preset "$preset" >/dev/null
        cmake --build --preset "$preset" -j 2 \
            --target parser syntax filesystem memdump cblparse cblparse-lsp >/dev/null
    fi
    local prefix=$work/prefix-$target stage=$work/stage-$target
    cmake --install "$tree" --prefix "$prefix" >/dev/null
    mkdir -p "$stage"
    # The extension as the repository holds it, its installed node_modules
    # beside it (vsce takes the production dependencies only).
    cp -a "$ext"/. "$stage"/
    rm -rf "$stage/test" "$stage"/*.vsix
    local server=$stage/server/$target
    mkdir -p "$server/bin"
    if [ "$target" = win32-x64 ]; then
        cp "$prefix/bin/cblparse-lsp.exe" "$prefix"/bin/*.dll "$server/bin/"
    else
        cp "$prefix/bin/cblparse-lsp" "$server/bin/"
        # The shared libraries, where the run path $ORIGIN/../<libdir> finds them.
        (cd "$prefix" && find . -name 'lib*.so*' \( -type f -o -type l \)) | while read -r lib; do
            mkdir -p "$server/$(dirname "$lib")"
            cp -a "$prefix/$lib" "$server/$lib"
        done
    fi
    local version
    version=$(node -p "require('$root/$ext/package.json').version")
    local vsix=$out/cblscript-$target-$version.vsix
    (cd "$stage" && "$root/$vsce" package --target "$target" --allow-missing-repository \
        --out "$vsix" </dev/null >&2)
    echo "$vsix"
    made+=("$vsix")
}

made=()
if [ -n "$linux" ]; then package linux-x64 "$linux"; fi
if [ -n "$windows" ]; then package win32-x64 "$windows"; fi
if [ "$check" = 1 ]; then python3 "$ext/test/check-package.py" "${made[@]}"; fi
