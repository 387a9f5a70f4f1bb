#!/usr/bin/env bash
# Checks that every C++ source of the tree is formatted as .clang-format says;
# lists the files that are not, and how to fix them.
# Usage: scripts/check-format.sh [ROOT]     (exit 0 when clean, 1 otherwise)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Tracked files when this is a clone; every source outside build/ otherwise.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path ./build -prune -o -path '*/node_modules' -prune -o \
        \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi

bad=()
for f in "${files[@]}"; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -ne 0 ]; then
    printf 'check-format: not formatted: %s\n' "${bad[@]}" >&2
    echo "check-format: fix with: clang-format -i ${bad[*]}" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files, all formatted"
