#!/usr/bin/env bash
# Builds the launcher if needed (an optimised build of its own in build/sample,
# without the tests, so that nothing else needs to configure) and runs it on the sample game
# in sample/, with the demo engine's and the file system's traces on, so that
# every call shows: the splash, the sources mounted, the configuration keys,
# the frames and the quit code. Exits with the code the demo game posted.
#
# Usage: scripts/run-sample.sh [options for the launcher and the demo game]
#   default options: -frames=5 (five frames, then quit with 0)
#   e.g. scripts/run-sample.sh -frames=30 -exit=3 ; echo $?   # prints 3
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/ensure-packages.sh build
build="$root/build/sample"
if [ ! -f "$build/build.ninja" ]; then
    cmake --preset sample >/dev/null
fi
cmake --build --preset sample >/dev/null

[ $# -eq 0 ] && set -- -frames=5
export CLOG_CHANNELS="${CLOG_CHANNELS:-ENGN,FSYS}"
export WIN32_REGISTRY_FILE="${WIN32_REGISTRY_FILE:-$root/sample/registry.reg}"

# "--wd": the sample folder, the current directory, is the base directory.
cd "$root/sample"
set +e
"$build/launcher/launcher" --wd "$@"
code=$?
set -e
echo "launcher exited with code $code" >&2
exit "$code"
