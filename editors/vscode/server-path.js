// Which cblparse-lsp the extension starts: the setting cblparse.serverPath
// when given, else the server the platform's package carries, else the name
// on PATH (a package built without a server, or a platform without one).
'use strict';
const fs = require('fs');
const path = require('path');

// Where the packages put the server: server/<platform>-<arch>/bin/, the
// names `vsce package --target` uses (linux-x64, win32-x64); its shared
// libraries lie beside it (Windows) or in ../lib (Linux, the run path).
function bundledServer(extensionPath, platform = process.platform, arch = process.arch) {
  const exe = platform === 'win32' ? 'cblparse-lsp.exe' : 'cblparse-lsp';
  return path.join(extensionPath, 'server', `${platform}-${arch}`, 'bin', exe);
}

function serverCommand(setting, extensionPath, platform = process.platform, arch = process.arch) {
  if (setting) return setting;
  const bundled = bundledServer(extensionPath, platform, arch);
  if (!fs.existsSync(bundled)) return 'cblparse-lsp';
  if (platform !== 'win32') {
    // An unpacker that drops the mode would leave it unrunnable.
    try {
      fs.accessSync(bundled, fs.constants.X_OK);
    } catch {
      fs.chmodSync(bundled, 0o755);
    }
  }
  return bundled;
}

module.exports = { bundledServer, serverCommand };
