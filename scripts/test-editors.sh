#!/usr/bin/env bash
# Editor support, end to end: the TextMate grammar's tests, Neovim's built-in
# client and Emacs's eglot run headless against cblparse-lsp (the ctest label
# `editors`, tests/editors), then the VS Code extension packaged with vsce,
# which refuses a malformed manifest.
# Usage: scripts/test-editors.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh build test editors
command -v npm >/dev/null || bash scripts/ensure-packages.sh npm
# The extension's and the grammar tests' Node packages, as the lock file pins them.
(cd editors/vscode && npm ci --no-audit --no-fund --loglevel=error)

# Configuring again registers the tests whose programs are now there.
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target cblparse-lsp
registered=$(ctest --preset dev -N -L editors | sed -n 's/^Total Tests: //p')
if [ "$registered" != 4 ]; then
    echo "test-editors: $registered of the 4 editor tests registered" >&2
    ctest --preset dev -N -L editors >&2
    exit 1
fi
ctest --preset dev -L editors --output-on-failure

vsix="$PWD/build/editors/cblscript.vsix"
mkdir -p "$(dirname "$vsix")"
(cd editors/vscode && npx vsce package --allow-missing-repository --skip-license --out "$vsix" </dev/null)
# The package carries what the manifest names.
python3 - "$vsix" <<'PY'
import json, sys, zipfile
pkg = zipfile.ZipFile(sys.argv[1])
names = set(pkg.namelist())
manifest = json.loads(pkg.read("extension/package.json"))
wanted = ["extension/" + manifest["main"].lstrip("./"),
          "extension/node_modules/vscode-languageclient/node.js"]
wanted += ["extension/" + g["path"].lstrip("./") for g in manifest["contributes"]["grammars"]]
wanted += ["extension/" + l["configuration"].lstrip("./") for l in manifest["contributes"]["languages"]]
missing = [w for w in wanted if w not in names]
if missing:
    sys.exit(f"test-editors: the package lacks {missing}")
print(f"test-editors: {sys.argv[1]} holds {len(names)} files, among them {', '.join(wanted)}")
PY
