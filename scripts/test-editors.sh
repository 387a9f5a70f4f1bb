#!/usr/bin/env bash
# Editor support, end to end: the TextMate grammar's tests, Neovim's and
# Emacs's indentation, their clients run headless against cblparse-lsp and the
# extension's package from this tree (the ctest label `editors`,
# tests/editors), then the VS Code extension's platform packages as released
# (linux-x64 from the release build, win32-x64 from the MinGW-w64 build) made
# with vsce and checked (scripts/package-vscode.sh).
# Usage: scripts/test-editors.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh build test editors
command -v npm >/dev/null || bash scripts/ensure-packages.sh npm
# The extension's and the grammar tests' Node packages, as the lock file pins them.
(cd editors/vscode && npm ci --no-audit --no-fund --loglevel=error)

# Configuring again registers the tests whose programs are now there.
cmake --preset dev >/dev/null
# What the tests run, and what the package test installs from the tree.
cmake --build --preset dev -j "$(nproc)" --target cblparse-lsp cblparse parser syntax filesystem memdump
registered=$(ctest --preset dev -N -L editors | sed -n 's/^Total Tests: //p')
if [ "$registered" != 8 ]; then
    echo "test-editors: $registered of the 8 editor tests registered" >&2
    ctest --preset dev -N -L editors >&2
    exit 1
fi
ctest --preset dev -L editors --output-on-failure

# The packages as released, from the optimised builds, each checked.
bash scripts/package-vscode.sh --check
