// Tokenises scripts with the grammar and fails on any `invalid` scope.
// Usage: node test/doc-examples.js FILE...   A .md file gives its ```cbl
// blocks (the examples of the language reference); any other file is taken whole.
'use strict';
const fs = require('fs');
const path = require('path');
const oniguruma = require('vscode-oniguruma');
const textmate = require('vscode-textmate');

const wasm = fs.readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));
const onigLib = oniguruma.loadWASM(wasm.buffer).then(() => ({
  createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
  createOnigString: (s) => new oniguruma.OnigString(s),
}));
const registry = new textmate.Registry({
  onigLib,
  loadGrammar: async () => textmate.parseRawGrammar(
    fs.readFileSync(path.join(__dirname, '../syntaxes/cblscript.tmLanguage.json'), 'utf8'), 'grammar.json'),
});

function scripts(file) {
  const text = fs.readFileSync(file, 'utf8');
  if (!file.endsWith('.md')) return [{ where: file, line: 1, text }];
  const found = [];
  const fence = /^```cbl\b.*\n([\s\S]*?)^```$/gm;
  for (let m; (m = fence.exec(text));) {
    found.push({ where: file, line: text.slice(0, m.index).split('\n').length + 1, text: m[1] });
  }
  return found;
}

(async () => {
  const grammar = await registry.loadGrammar('source.cblscript');
  let checked = 0, failed = 0;
  for (const file of process.argv.slice(2)) {
    for (const script of scripts(file)) {
      let state = textmate.INITIAL;
      script.text.split(/\r?\n/).forEach((line, i) => {
        const result = grammar.tokenizeLine(line, state);
        state = result.ruleStack;
        for (const token of result.tokens) {
          if (token.scopes.some((s) => s.startsWith('invalid'))) {
            failed++;
            console.log(`${script.where}:${script.line + i}: '${line.slice(token.startIndex, token.endIndex)}' is ${token.scopes.join(' ')}`);
          }
        }
      });
      checked++;
    }
  }
  console.log(`${checked} scripts tokenised, ${failed} invalid tokens`);
  if (checked === 0 || failed > 0) process.exit(1);
})();
