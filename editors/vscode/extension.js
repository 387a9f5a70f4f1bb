// Starts cblparse-lsp for the scripts of the workspace; the server does the
// rest (diagnostics, hover, definitions, completion, outline).
'use strict';
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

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

exports.activate = async function activate() {
  const command = vscode.workspace.getConfiguration('cblparse').get('serverPath') || 'cblparse-lsp';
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
