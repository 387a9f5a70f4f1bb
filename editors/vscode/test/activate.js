// Activates an unpacked extension with stand-ins for the editor and the
// language client, and prints the command it would start, as JSON.
// Usage: node test/activate.js EXTENSION_DIR PLATFORM ARCH [SERVER_PATH_SETTING]
'use strict';
const Module = require('module');
const [dir, platform, arch, setting] = process.argv.slice(2);
Object.defineProperty(process, 'platform', { value: platform });
Object.defineProperty(process, 'arch', { value: arch });

let started;
const standIns = {
  vscode: {
    workspace: {
      getConfiguration: () => ({ get: (key) => (key === 'serverPath' ? setting || '' : null) }),
    },
  },
  'vscode-languageclient/node': {
    TransportKind: { stdio: 0 },
    LanguageClient: class {
      constructor(id, name, server) { started = server.command; }
      start() { return Promise.resolve(); }
    },
  },
};
const load = Module._load;
Module._load = function (request, ...rest) {
  return request in standIns ? standIns[request] : load.call(this, request, ...rest);
};
require(`${dir}/extension.js`).activate({ extensionPath: dir })
  .then(() => console.log(JSON.stringify(started)));
