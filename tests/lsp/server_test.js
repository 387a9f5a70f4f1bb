// Drives cblparse-lsp as an editor does, through the protocol's client
// library, over a small game tree written to a temporary folder; and with raw
// frames for the answers to bad input.
//
// Usage: node server_test.js PATH_TO_cblparse-lsp [PATH_TO_cblparse]
// (the editing features' formatting is compared with cblparse --format's when
// the second is given).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const cp = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
// Installed apart from the build (scripts/test.sh does it): without them, say
// how to get them in one line rather than with a stack trace.
let rpc;
try {
  rpc = require('vscode-languageserver-protocol/node');
} catch (err) {
  if (err.code !== 'MODULE_NOT_FOUND') throw err;
  console.error('server_test.js: the Node packages of this test are missing; ' +
                'install them with: npm ci --prefix tests/lsp');
  process.exit(1);
}

const server = process.argv[2];
const cli = process.argv[3] && path.resolve(process.argv[3]);
if (!server) throw new Error('usage: node server_test.js PATH_TO_cblparse-lsp [PATH_TO_cblparse]');

// ---- The game tree ----
const FILES = {
  'game.ini': [
    '!light(v3 position, f range)',          // 0
    '!window(i width, i height)',           // 1
    '$range(f, 25)',                        // 2
    '$title(s, "Harrow")',                  // 3
    '!include("ui/window.ini")',            // 4
    '!include_if_int(%quality >= 2, "high.ini")', // 5
    '!include_if_int(%quality < 2, "low.ini")',   // 6
    'light([0, 10, 0], range)',             // 7
    'shadows(1)',                           // 8
    '!include("missing.ini")',              // 9
    '',
  ].join('\n'),
  'ui/window.ini': 'window(1280, 720)\n',
  'high.ini': '!shadows(i)\nshadows(4096)\n',
  'low.ini': '!shadows(i)\nshadows(512)\n',
};

function makeTree() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'cblparse-lsp-'));
  for (const [name, text] of Object.entries(FILES)) {
    fs.mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    fs.writeFileSync(path.join(root, name), text);
  }
  return root;
}

const root = makeTree();
const uri = (name) => pathToFileURL(path.join(root, name)).href;

// ---- A client over the protocol library ----
class Client {
  constructor() {
    this.proc = cp.spawn(server, ['--stdio'], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.stderr = '';
    this.proc.stderr.on('data', (d) => { this.stderr += d; });
    this.exited = new Promise((resolve) => this.proc.on('exit', (code) => resolve(code)));
    this.conn = rpc.createProtocolConnection(
      new rpc.StreamMessageReader(this.proc.stdout), new rpc.StreamMessageWriter(this.proc.stdin));
    this.diagnostics = new Map();
    this.waiters = [];
    this.conn.onNotification(rpc.PublishDiagnosticsNotification.type, (p) => {
      this.diagnostics.set(p.uri, p.diagnostics);
      this.waiters = this.waiters.filter((w) => !(w.uri === p.uri && (w.resolve(p.diagnostics), true)));
    });
    this.conn.listen();
  }
  // The next diagnostics published for `u` after `action` runs.
  async diagnosticsAfter(u, action) {
    const next = new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no diagnostics for ' + u)), 10000);
      this.waiters.push({ uri: u, resolve: (d) => { clearTimeout(timer); resolve(d); } });
    });
    await action();
    return next;
  }
  async initialize(options) {
    const result = await this.conn.sendRequest(rpc.InitializeRequest.type, {
      processId: process.pid, rootUri: pathToFileURL(root).href, capabilities: {},
      initializationOptions: options,
    });
    this.conn.sendNotification(rpc.InitializedNotification.type, {});
    return result;
  }
  open(name, text) {
    const u = uri(name);
    return this.diagnosticsAfter(u, () => this.conn.sendNotification(
      rpc.DidOpenTextDocumentNotification.type,
      { textDocument: { uri: u, languageId: 'cbl', version: 1, text: text ?? FILES[name] } }));
  }
  change(name, changes, version = 2) {
    const u = uri(name);
    return this.diagnosticsAfter(u, () => this.conn.sendNotification(
      rpc.DidChangeTextDocumentNotification.type,
      { textDocument: { uri: u, version }, contentChanges: changes }));
  }
  at(type, name, line, character) {
    return this.conn.sendRequest(type, { textDocument: { uri: uri(name) }, position: { line, character } });
  }
  async close() {
    await this.conn.sendRequest(rpc.ShutdownRequest.type);
    this.conn.sendNotification(rpc.ExitNotification.type);
    const code = await this.exited;
    this.conn.dispose();
    return code;
  }
}

const SETTINGS = {
  cblparse: {
    root,
    entries: ['game.ini'],
    variables: [
      { name: 'quality', type: 'int', value: 3 },
      { name: 'gain', type: 'float', value: 0.5 },
      { name: 'hero', type: 'string', value: 'Ada' },
    ],
  },
};

const range = (l0, c0, l1, c1) => ({ start: { line: l0, character: c0 }, end: { line: l1, character: c1 } });

test('lifecycle, capabilities and diagnostics through includes', async () => {
  const c = new Client();
  const init = await c.initialize(SETTINGS);
  const caps = init.capabilities;
  assert.equal(caps.positionEncoding, 'utf-16');
  for (const p of ['hoverProvider', 'definitionProvider', 'documentSymbolProvider']) assert.equal(caps[p], true, p);
  assert.ok(caps.completionProvider && caps.signatureHelpProvider && caps.textDocumentSync);

  // The entry has one warning, on the name of the file it includes that does
  // not exist; the fragment uses keywords declared in the entry and is
  // checked at its include point: no false "unknown keyword".
  const missing = await c.open('game.ini');
  assert.equal(missing.length, 1);
  assert.equal(missing[0].severity, 2);
  assert.equal(missing[0].message, "included file 'missing.ini' does not exist");
  assert.equal(missing[0].range.start.line, 9);
  assert.deepEqual(await c.open('ui/window.ini'), []);
  const errors = (list) => list.filter((d) => d.severity === 1);

  // An error in the fragment: at its token there, and on the include line of
  // the entry with the place down the chain.
  const inFragment = c.diagnosticsAfter(uri('game.ini'), async () => {});
  const own = await c.change('ui/window.ini', [{ range: range(0, 11, 0, 16), text: '' }]);
  assert.deepEqual(own, [{
    range: range(0, 11, 0, 12), severity: 1, source: 'cblparse', message: 'comma expected',
  }]);
  const entry = errors(await inFragment);
  assert.equal(entry.length, 1);
  // The message names the file and line, for clients that show no related places.
  assert.equal(entry[0].message, 'comma expected (in ui/window.ini, line 1)');
  assert.deepEqual(entry[0].range, range(4, 9, 4, 24));  // "ui/window.ini" with its quotes
  assert.deepEqual(entry[0].relatedInformation,
    [{ location: { uri: uri('ui/window.ini'), range: range(0, 11, 0, 12) }, message: 'comma expected' }]);

  // Mended: the fragment's list is empty, the entry's holds no error.
  const entryClean = c.diagnosticsAfter(uri('game.ini'), async () => {});
  assert.deepEqual(await c.change('ui/window.ini', [{ text: 'window(1280, 720)\n' }], 3), []);
  assert.deepEqual(errors(await entryClean), []);

  // The unsaved text of an open document shadows the disk, also as an
  // included file: the entry sees the fragment's new keyword call.
  const entryShadow = c.diagnosticsAfter(uri('game.ini'), async () => {});
  await c.change('ui/window.ini', [{ range: range(1, 0, 1, 0), text: 'nothing(1)\n' }], 4);
  const shadow = errors(await entryShadow);
  assert.equal(shadow[0].message, 'unknown keyword nothing (in ui/window.ini, line 2)');
  await c.change('ui/window.ini', [{ text: 'window(1280, 720)\n' }], 5);

  // A file included from nowhere is checked alone; a warning is severity 2;
  // the message and the line are the parser's.
  const lone = await c.open('lone.ini', '!a(i)\na(1);\n\n  b(2)\n');
  assert.deepEqual(lone, [
    { range: range(1, 4, 1, 5), severity: 2, source: 'cblparse', message: 'unexpected semicolon' },
    { range: range(3, 2, 3, 3), severity: 1, source: 'cblparse', message: 'unknown keyword b' },
  ]);
  // Where the text ends: a zero-width range there.
  const unclosed = await c.open('unclosed.ini', '!say(s)\nsay("unfinished)');
  assert.deepEqual(unclosed, [
    { range: range(1, 16, 1, 16), severity: 1, source: 'cblparse', message: 'expected ending "' },
  ]);
  // Save publishes again; close empties the closed document's list.
  assert.deepEqual(await c.diagnosticsAfter(uri('lone.ini'), () => c.conn.sendNotification(
    rpc.DidSaveTextDocumentNotification.type, { textDocument: { uri: uri('lone.ini') } })), lone);
  assert.deepEqual(await c.diagnosticsAfter(uri('lone.ini'), () => c.conn.sendNotification(
    rpc.DidCloseTextDocumentNotification.type, { textDocument: { uri: uri('lone.ini') } })), []);
  assert.equal(await c.close(), 0);
});

test('hover, definition, completion, signature help and symbols', async () => {
  const c = new Client();
  await c.initialize(SETTINGS);
  await c.open('game.ini');
  await c.open('ui/window.ini');

  const hover = async (name, l, ch) => (await c.at(rpc.HoverRequest.type, name, l, ch))?.contents.value;
  // A keyword call in a fragment: its declaration as written, and where.
  const h1 = await hover('ui/window.ini', 0, 2);
  assert.match(h1, /!window\(i width, i height\)/);
  assert.match(h1, /game\.ini`, line 2/);
  assert.match(await hover('game.ini', 7, 20), /\$range\(f, 25\)/);
  assert.match(await hover('game.ini', 5, 19), /`%quality`: int = 3/);
  assert.match(await hover('game.ini', 4, 14), new RegExp('includes `' + path.join(root, 'ui/window.ini').replace(/\\/g, '/').replace(/[.]/g, '\\.')));
  assert.match(await hover('game.ini', 9, 12), /no file `missing\.ini` exists/);

  const def = (name, l, ch) => c.at(rpc.DefinitionRequest.type, name, l, ch);
  assert.deepEqual(await def('ui/window.ini', 0, 3), { uri: uri('game.ini'), range: range(1, 1, 1, 7) });
  assert.deepEqual(await def('game.ini', 7, 20), { uri: uri('game.ini'), range: range(2, 1, 2, 6) });
  assert.deepEqual(await def('game.ini', 4, 14), { uri: uri('ui/window.ini'), range: range(0, 0, 0, 0) });
  // Through a conditional include, as the settings decide it.
  assert.deepEqual(await def('game.ini', 8, 2), { uri: uri('high.ini'), range: range(0, 1, 0, 8) });
  const low = JSON.parse(JSON.stringify(SETTINGS));
  low.cblparse.variables[0].value = 1;
  c.conn.sendNotification(rpc.DidChangeConfigurationNotification.type, { settings: low });
  assert.deepEqual(await def('game.ini', 8, 2), { uri: uri('low.ini'), range: range(0, 1, 0, 8) });
  c.conn.sendNotification(rpc.DidChangeConfigurationNotification.type, { settings: SETTINGS });

  // Completion: keywords in scope at top level (with signatures), constants
  // of the expected type inside a call, directives after '!', type letters
  // in a declaration.
  const labels = async (name, l, ch) => (await c.at(rpc.CompletionRequest.type, name, l, ch)).map((i) => i.label).sort();
  const top = await c.at(rpc.CompletionRequest.type, 'ui/window.ini', 1, 0);
  assert.deepEqual(top.map((i) => i.label).sort(), ['light', 'window']);
  assert.equal(top.find((i) => i.label === 'light').detail, '!light(v3 position, f range)');
  assert.deepEqual(await labels('game.ini', 7, 18), ['%gain', 'range']);
  await c.change('game.ini', [{ range: range(10, 0, 10, 0), text: '!\n!pair(\n' }]);
  assert.deepEqual(await labels('game.ini', 10, 1), ['include', 'include_if_float', 'include_if_int']);
  assert.deepEqual(await labels('game.ini', 11, 6), ['f', 'i', 'n', 's', 'v3', 'v4']);

  // Signature help: the declaration, the value the cursor is in.
  const sig = await c.at(rpc.SignatureHelpRequest.type, 'game.ini', 7, 19);
  assert.equal(sig.signatures[0].label, 'light(v3 position, f range)');
  assert.equal(sig.activeParameter, 1);
  assert.deepEqual(sig.signatures[0].parameters.map((p) => p.label), [[6, 17], [19, 26]]);
  assert.equal(await c.close(), 0);
});

test('features keep working past an error; UTF-16 columns; symbols follow blocks', async () => {
  const c = new Client();
  await c.initialize({ cblparse: { root, entries: [] } });
  const text = [
    '!group(s)',                   // 0
    '!say(s, f)',                  // 1
    '$loud(f, 2)',                 // 2
    'nonsense( [',                 // 3  the parser stops here
    'group("a") {',                // 4
    '    say("😀é", loud)',        // 5
    '    group("b") { say("x", loud) }', // 6
    '}',                           // 7
  ].join('\n');
  const d = await c.open('broken.ini', text);
  assert.ok(d.length >= 1);
  assert.equal(d[0].message, 'unknown keyword nonsense');
  assert.deepEqual(d[0].range, range(3, 0, 3, 8));
  // "    say(\"😀é\", " is 15 UTF-16 units: the emoji counts two.
  const h = await c.at(rpc.HoverRequest.type, 'broken.ini', 5, 16);
  assert.match(h.contents.value, /\$loud\(f, 2\)/);
  assert.deepEqual(h.range, range(5, 15, 5, 19));
  assert.deepEqual(await c.at(rpc.DefinitionRequest.type, 'broken.ini', 6, 27),
    { uri: uri('broken.ini'), range: range(2, 1, 2, 5) });
  const symbols = await c.conn.sendRequest(rpc.DocumentSymbolRequest.type, { textDocument: { uri: uri('broken.ini') } });
  const tree = (list) => list.map((s) => [s.name, tree(s.children)]);
  assert.deepEqual(tree(symbols.filter((s) => s.name === 'group')), [['group', [['say', []], ['group', [['say', []]]]]]]);
  // Declarations and constants are in the outline too.
  assert.deepEqual(symbols.filter((s) => s.name.startsWith('!') || s.name.startsWith('$')).map((s) => s.name),
    ['!group', '!say', '$loud']);
  const g = symbols.find((s) => s.name === 'group');
  assert.deepEqual(g.range, range(4, 0, 7, 1));
  assert.deepEqual(g.selectionRange, range(4, 0, 4, 5));
  // Positions beyond the text are answered, not refused.
  assert.equal(await c.at(rpc.HoverRequest.type, 'broken.ini', 999, 999), null);
  // Edits in any order, out of range ones clamped: the server goes on.
  await c.change('broken.ini', [{ range: range(50, 3, 2, 0), text: 'x' }, { range: range(0, 99, 0, 99), text: '' }]);
  assert.equal(await c.close(), 0);
});

// ---- The editing features over two files, one including the other ----
const EDIT_FILES = {
  'keys.ini': [
    '// The keywords that game.ini calls.',  // 0
    '!Window(s title, i width, i height)',   // 1
    '!Music(f volume)',                      // 2
    '$title(s, "Harrow")',                   // 3
    '',
  ].join('\n'),
  'game.ini': [
    '!include("keys.ini")',                  // 0
    'Window(title,1280,  720) {',            // 1
    '  Music( 0.5 )',                        // 2
    '    // loud',                           // 3
    '    // louder',                         // 4
    '}',                                     // 5
    'Musik(0.5)',                            // 6
    'Window("b", 640, 480)',                 // 7
    '',
  ].join('\n'),
};

// Applies non-overlapping TextEdits to a text, the last first.
function applyEdits(text, edits) {
  const lines = text.split('\n');
  const offset = (p) => lines.slice(0, p.line).reduce((n, l) => n + l.length + 1, 0) + p.character;
  const sorted = [...edits].sort((a, b) => offset(b.range.start) - offset(a.range.start));
  for (const e of sorted) {
    text = text.slice(0, offset(e.range.start)) + e.newText + text.slice(offset(e.range.end));
  }
  return text;
}

test('editing features: formatting, rename, references, tokens, folds, links, hints, symbols, fixes', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'cblparse-lsp-edit-'));
  for (const [name, text] of Object.entries(EDIT_FILES)) fs.writeFileSync(path.join(dir, name), text);
  const euri = (name) => pathToFileURL(path.join(dir, name)).href;
  const doc = (name) => ({ textDocument: { uri: euri(name) } });
  const pos = (line, character) => ({ line, character });
  const c = new Client();
  try {
    const init = await c.conn.sendRequest(rpc.InitializeRequest.type, {
      processId: process.pid, rootUri: pathToFileURL(dir).href, capabilities: {},
      initializationOptions: { cblparse: { root: dir, entries: ['game.ini'] } },
    });
    c.conn.sendNotification(rpc.InitializedNotification.type, {});
    const caps = init.capabilities;
    const legend = caps.semanticTokensProvider.legend;
    assert.deepEqual(legend.tokenTypes,
      ['function', 'type', 'parameter', 'variable', 'string', 'number', 'comment', 'macro']);
    assert.deepEqual(legend.tokenModifiers, ['declaration', 'readonly']);
    // Only game.ini is open: keys.ini is read from the disk.
    const gameUri = euri('game.ini');
    await c.diagnosticsAfter(gameUri, () => c.conn.sendNotification(rpc.DidOpenTextDocumentNotification.type,
      { textDocument: { uri: gameUri, languageId: 'cbl', version: 1, text: EDIT_FILES['game.ini'] } }));

    // Formatting: one edit that gives what cblparse --format prints for the
    // same file, whatever the editor's tab size.
    const edits = await c.conn.sendRequest(rpc.DocumentFormattingRequest.type,
      { ...doc('game.ini'), options: { tabSize: 2, insertSpaces: true } });
    assert.equal(edits.length, 1);
    const formatted = applyEdits(EDIT_FILES['game.ini'], edits);
    if (cli) {
      const r = cp.spawnSync(cli, ['--format', path.join(dir, 'game.ini')], { cwd: dir });
      assert.equal(r.status, 0, r.stderr.toString());
      assert.equal(formatted, r.stdout.toString());
    }
    assert.match(formatted, /^Window\(title, 1280, 720\) \{\n    Music\(0\.5\)\n/m);
    // Range formatting: only the statement on line 2 changes.
    const ranged = await c.conn.sendRequest(rpc.DocumentRangeFormattingRequest.type,
      { ...doc('game.ini'), range: range(2, 3, 2, 5), options: { tabSize: 4, insertSpaces: true } });
    const afterRange = applyEdits(EDIT_FILES['game.ini'], ranged).split('\n');
    const before = EDIT_FILES['game.ini'].split('\n');
    assert.equal(afterRange[2], '    Music(0.5)');
    assert.deepEqual(afterRange.filter((_, i) => i !== 2), before.filter((_, i) => i !== 2));

    // Rename of Window from a call: its declaration in keys.ini (not open)
    // and both calls in game.ini.
    const prep = await c.conn.sendRequest(rpc.PrepareRenameRequest.type, { ...doc('game.ini'), position: pos(7, 2) });
    assert.deepEqual(prep, { range: range(7, 0, 7, 6), placeholder: 'Window' });
    const rename = await c.conn.sendRequest(rpc.RenameRequest.type,
      { ...doc('game.ini'), position: pos(7, 2), newName: 'Frame' });
    assert.deepEqual(Object.keys(rename.changes).sort(), [euri('game.ini'), euri('keys.ini')].sort());
    assert.equal(applyEdits(EDIT_FILES['keys.ini'], rename.changes[euri('keys.ini')]).split('\n')[1],
      '!Frame(s title, i width, i height)');
    const renamedGame = applyEdits(EDIT_FILES['game.ini'], rename.changes[euri('game.ini')]).split('\n');
    assert.equal(renamedGame[1], 'Frame(title,1280,  720) {');
    assert.equal(renamedGame[7], 'Frame("b", 640, 480)');
    // Refused with the reason: a name already declared in the same scope.
    await assert.rejects(c.conn.sendRequest(rpc.RenameRequest.type,
      { ...doc('game.ini'), position: pos(7, 2), newName: 'Music' }), (e) => e.code === -32803);

    // References of the constant title: its $ line and its use.
    const refs = await c.conn.sendRequest(rpc.ReferencesRequest.type,
      { ...doc('game.ini'), position: pos(1, 9), context: { includeDeclaration: true } });
    const where = (list) => list.map((l) => [l.uri, l.range.start.line, l.range.start.character]).sort();
    assert.deepEqual(where(refs), [[euri('game.ini'), 1, 7], [euri('keys.ini'), 3, 1]]);
    const noDecl = await c.conn.sendRequest(rpc.ReferencesRequest.type,
      { ...doc('game.ini'), position: pos(1, 9), context: { includeDeclaration: false } });
    assert.deepEqual(where(noDecl), [[euri('game.ini'), 1, 7]]);
    // Highlights: the places in this document only, both calls of Window.
    const hl = await c.conn.sendRequest(rpc.DocumentHighlightRequest.type, { ...doc('game.ini'), position: pos(1, 1) });
    assert.deepEqual(hl.map((h) => h.range).sort((a, b) => a.start.line - b.start.line),
      [range(1, 0, 1, 6), range(7, 0, 7, 6)]);

    // Quick fixes for the misspelt Musik: the near name first, then a declaration.
    const actions = await c.conn.sendRequest(rpc.CodeActionRequest.type,
      { ...doc('game.ini'), range: range(6, 1, 6, 1), context: { diagnostics: [] } });
    assert.ok(actions.length >= 2);
    assert.ok(actions.every((a) => a.kind === 'quickfix'));
    assert.equal(actions[0].title, 'Change to `Music`');
    assert.equal(applyEdits(EDIT_FILES['game.ini'], actions[0].edit.changes[gameUri]).split('\n')[6], 'Music(0.5)');
    assert.ok(actions.some((a) => a.title === 'Declare `!Musik(f)`'));

    // Semantic tokens: five numbers a token, each type and modifier in the legend.
    const full = await c.conn.sendRequest(rpc.SemanticTokensRequest.type, doc('game.ini'));
    assert.equal(full.data.length % 5, 0);
    const decode = (data) => {
      const out = [];
      let line = 0, ch = 0;
      for (let i = 0; i < data.length; i += 5) {
        line += data[i];
        ch = data[i] === 0 ? ch + data[i + 1] : data[i + 1];
        out.push({ line, ch, len: data[i + 2], type: legend.tokenTypes[data[i + 3]], mods: data[i + 4] });
      }
      return out;
    };
    const tokens = decode(full.data);
    assert.ok(tokens.every((t) => t.type !== undefined && t.mods < 1 << legend.tokenModifiers.length));
    const at = (line, ch) => tokens.find((t) => t.line === line && t.ch === ch);
    assert.deepEqual(at(1, 0), { line: 1, ch: 0, len: 6, type: 'function', mods: 0 });  // Window
    assert.equal(at(1, 7).type, 'variable');                                              // title
    assert.equal(at(1, 7).mods, 2);                                                       // readonly
    assert.equal(at(1, 13).type, 'number');
    assert.equal(at(3, 4).type, 'comment');
    // By range: the tokens of line 7 only, the same as the whole's.
    const part = decode((await c.conn.sendRequest(rpc.SemanticTokensRangeRequest.type,
      { ...doc('game.ini'), range: range(7, 0, 8, 0) })).data);
    assert.deepEqual(part, tokens.filter((t) => t.line === 7));

    // Folds: the block and the run of comments.
    const folds = await c.conn.sendRequest(rpc.FoldingRangeRequest.type, doc('game.ini'));
    assert.deepEqual(folds.map((f) => [f.startLine, f.endLine, f.kind ?? '']),
      [[1, 4, ''], [3, 4, 'comment']]);
    // The include's file name links to the file.
    const links = await c.conn.sendRequest(rpc.DocumentLinkRequest.type, doc('game.ini'));
    assert.deepEqual(links, [{ range: range(0, 9, 0, 19), target: euri('keys.ini') }]);
    // Parameter names before each value of the calls of Window.
    const hints = await c.conn.sendRequest(rpc.InlayHintRequest.type, { ...doc('game.ini'), range: range(0, 0, 9, 0) });
    assert.deepEqual(hints.filter((h) => h.position.line === 7).map((h) => [h.position.character, h.label]),
      [[7, 'title:'], [12, 'width:'], [17, 'height:']]);
    assert.deepEqual(hints.filter((h) => h.position.line === 2).map((h) => h.label), ['volume:']);
    // Workspace symbols from the file that is not open, by letters in order.
    const symbols = await c.conn.sendRequest(rpc.WorkspaceSymbolRequest.type, { query: 'wdw' });
    assert.deepEqual(symbols.map((s) => [s.name, s.location.uri, s.location.range.start.line]),
      [['Window', euri('keys.ini'), 1]]);
    const all = await c.conn.sendRequest(rpc.WorkspaceSymbolRequest.type, { query: '' });
    assert.deepEqual(all.map((s) => s.name).sort(), ['Music', 'Window', 'title']);
    assert.equal(await c.close(), 0);
  } finally {
    if (c.proc.exitCode === null) c.proc.kill();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// ---- Raw frames: the answers to bad input ----
function frame(body) {
  const b = Buffer.from(body);
  return Buffer.concat([Buffer.from(`Content-Length: ${b.length}\r\n\r\n`), b]);
}
function readFrames(buffer) {
  const out = [];
  let s = buffer.toString('latin1');
  for (;;) {
    const m = /^Content-Length: (\d+)\r\n\r\n/.exec(s);
    if (!m) return out;
    const n = Number(m[1]);
    out.push(JSON.parse(Buffer.from(s.substr(m[0].length, n), 'latin1').toString()));
    s = s.substr(m[0].length + n);
  }
}
function runRaw(input) {
  const r = cp.spawnSync(server, ['--stdio'], { input, timeout: 20000 });
  return { status: r.status, messages: readFrames(r.stdout), stderr: r.stderr.toString() };
}
const req = (id, method, params) => JSON.stringify({ jsonrpc: '2.0', id, method, params });

test('bad frames and bad requests get the protocol answers and the server goes on', () => {
  const hoverParams = { textDocument: { uri: uri('game.ini') }, position: { line: 'x', character: 0 } };
  const r = runRaw(Buffer.concat([
    frame(req(1, 'initialize', { capabilities: {} })),
    frame('{"jsonrpc": "2.0", "id": 2, "method": '),         // -32700
    frame('[1, 2]'),                                          // -32600
    frame('{"jsonrpc": "1.0", "id": 3, "method": "shutdown"}'), // -32600
    frame(req(4, 'no/such/method', {})),                      // -32601
    frame(req(5, 'textDocument/hover', hoverParams)),         // -32602
    Buffer.from('garbage without a header\r\n\r\n'),          // no Content-Length
    Buffer.from('x'),                                          // a stray byte
    frame(req(6, 'shutdown')),
    frame('{"jsonrpc": "2.0", "method": "exit"}'),
  ]));
  const byId = new Map(r.messages.map((m) => [JSON.stringify(m.id), m]));
  assert.ok(byId.get('1').result.capabilities);
  const codes = r.messages.filter((m) => m.error).map((m) => m.error.code);
  assert.deepEqual(codes, [-32700, -32600, -32600, -32601, -32602]);
  assert.equal(byId.get('4').error.code, -32601);
  assert.equal(byId.get('5').error.code, -32602);
  assert.equal(byId.get('6').result, null);  // read after the garbage and the stray byte
  assert.match(r.stderr, /header line without ':'/);
  assert.equal(r.status, 0);
});

test('an oversize body is read over by its length, whatever it holds', () => {
  // Over the 128 MiB bound, with a whole frame inside: never a message.
  const inside = frame(req(7, 'shutdown'));
  const body = Buffer.concat([inside, Buffer.alloc((128 << 20) + 1 - inside.length, 0x20)]);
  const r = runRaw(Buffer.concat([
    frame(req(1, 'initialize', { capabilities: {} })),
    Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body,
    frame(req(8, 'no/such')), frame(req(9, 'shutdown')),
    frame('{"jsonrpc": "2.0", "method": "exit"}'),
  ]));
  const ids = r.messages.map((m) => m.id);
  assert.deepEqual(ids, [1, 8, 9]);
  assert.match(r.stderr, new RegExp(`Content-Length ${body.length} exceeds the limit`));
  assert.equal(r.status, 0);
  // One that the input never delivers ends the input.
  const cut = runRaw(Buffer.from('Content-Length: 99999999999\r\n\r\n{"never": "read"}'));
  assert.match(cut.stderr, /Content-Length 99999999999 exceeds the limit/);
  assert.equal(cut.status, 1);
});

test('a NUL makes another method; a lone surrogate in an edit is U+FFFD', () => {
  const open = { textDocument: { uri: uri('s.ini'), languageId: 'cbl', version: 1, text: '!say(s)\nsay("x")\n' } };
  const change = { textDocument: { uri: uri('s.ini'), version: 2 },
    contentChanges: [{ range: range(1, 5, 1, 5), text: '\ud800' }] };
  const r = runRaw(Buffer.concat([
    frame(req(1, 'initialize', { rootUri: pathToFileURL(root).href, capabilities: {} })),
    frame(req(2, 'shutdown\u0000x')),
    frame(JSON.stringify({ jsonrpc: '2.0', method: 'textDocument/didOpen', params: open })),
    frame(JSON.stringify({ jsonrpc: '2.0', method: 'textDocument/didChange', params: change })),
    frame(req(3, 'textDocument/hover', { textDocument: { uri: uri('s.ini') }, position: { line: 1, character: 1 } })),
    frame('{"jsonrpc": "2.0", "method": "exit"}'),
  ]));
  const byId = new Map(r.messages.map((m) => [JSON.stringify(m.id), m]));
  assert.equal(byId.get('2').error.code, -32601);
  assert.ok(!r.messages.some((m) => m.error && m.error.code === -32700));
  assert.match(byId.get('3').result.contents.value, /!say\(s\)/);
  assert.equal(r.status, 1);  // the NUL method was no shutdown
});

test('exit without shutdown ends with 1; requests before initialize are refused', () => {
  const r = runRaw(Buffer.concat([
    frame(req(1, 'textDocument/hover', {})),
    frame('{"jsonrpc": "2.0", "method": "exit"}'),
  ]));
  assert.equal(r.messages[0].error.code, -32002);
  assert.equal(r.status, 1);
  assert.equal(runRaw(Buffer.alloc(0)).status, 1);  // input ended without exit
});

test('--version', () => {
  const r = cp.spawnSync(server, ['--version']);
  assert.equal(r.status, 0);
  assert.match(r.stdout.toString(), /^cblparse-lsp \d+\.\d+\.\d+\n$/);
});

test.after(() => fs.rmSync(root, { recursive: true, force: true }));
