#!/usr/bin/env bash
# Takes the README's screenshot of the splash: the 64-bit Windows program runs
# under wine64 on an Xvfb screen of 1024 x 768 (the suite's splash test, which
# also checks the window pixel for pixel), and the whole screen is saved as
# docs/splash-under-wine.png.
# Usage: scripts/splash-screenshot.sh   (after scripts/test-windows.sh has
#        installed the tools, or let that script install them first)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 -j "$(nproc)"
ctest --preset windows -R '^wine\.(setup|splash|cleanup)$'
cp build/win-x64/wine/splash_screen.png docs/splash-under-wine.png
echo "wrote docs/splash-under-wine.png"
