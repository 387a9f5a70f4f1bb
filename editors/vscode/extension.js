// Starts cblparse-lsp for the scripts of the workspace (server-path.js says
// which); the server does the rest (diagnostics, hover, definitions,
// completion, outline, formatting).
'use strict';
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');
const { serverCommand } = require('./server-path');

let client;

// The "cblparse" section as the server reads it; unset keys are left out so
// the server's defaults apply.
function serverSettings() {
  const config = vscode.workspace.getConfiguration('cblparse');
  const settings = {};
  for (const key of ['root', 'entries', 'variables']) {
    const value = config.get(key);
    if (value !== null && value !== undefined) {
      settings[key] = value;
    }
  }
  return settings;
}

exports.activate = async function activate(context) {
  const command = serverCommand(vscode.workspace.getConfiguration('cblparse').get('serverPath'),
                                context.extensionPath);
  client = new LanguageClient(
    'cblparse',
    'cblparse language server',
    { command, transport: TransportKind.stdio },  // the client adds --stdio
    {
      documentSelector: [{ language: 'cblscript' }],
      initializationOptions: serverSettings(),
      synchronize: { configurationSection: 'cblparse' },
    });
  await client.start();
};

exports.deactivate = function deactivate() {
  return client ? client.stop() : undefined;
};
