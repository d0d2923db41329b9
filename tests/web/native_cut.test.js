// puzzle.js plays by the native player's rules: it cuts a picture exactly as
// the native player does for the same seed, seeds a puzzle that the maker
// made as the native player does, and holds the same game rules.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const m = require(path.join(__dirname, '../../companions/web/puzzle.js'));
const { writeBmp } = require('./support/browser');
const { scratchFolder } = require('./support/scratch');

const reference = process.env.TX_CUT_REFERENCE;
const cli = process.env.TX_CLI || path.join(__dirname, '../../build/program/tessellix-cli');
const skip = reference ? false : 'TX_CUT_REFERENCE (the native cut printer) is not set';
if (!reference && process.env.TX_REQUIRE_BROWSER === '1') throw new Error(skip);
const native = (...args) => JSON.parse(execFileSync(reference, args.map(String), { maxBuffer: 1 << 28 }));

test('the web cut equals the native cut', { skip }, () => {
  for (const [W, H, cols, rows, seed] of [[400, 300, 4, 3, 1n], [641, 479, 7, 5, 0xFFFFFFFFFFFFFFFFn],
    [1250, 1000, 50, 40, 12345678901234567n], [90, 11, 3, 1, 42n]]) {
    const pieces = native('cut', W, H, cols, rows, seed);
    const cut = m.makeCut(W, H, cols, rows, seed);
    assert.equal(pieces.length, cut.count);
    pieces.forEach((piece, p) => {
      const b = cut.bounds[p];
      assert.deepEqual([b.x, b.y, b.w, b.h], piece.bounds, `bounds of piece ${p}`);
      assert.deepEqual(cut.outline(p).flatMap((q) => [q.x, q.y]), piece.outline, `outline of piece ${p}`);
    });
  }
});

test('the game rules are the native ones', { skip }, () => {
  const rules = native('rules');
  const { addresses, ...values } = rules;
  assert.deepEqual({ ...m.RULES }, values);
  for (const [text, web, address] of addresses) {
    assert.equal(m.isWebAddress(text), web, text);
    if (web) assert.equal(m.browserAddress(text), address, text);
  }
});

// The shared play cases (tests/shared/play_cases.json) played by the native
// game through the reference printer; model.test.js plays them in puzzle.js.
const { cases: playCases, playCase } = require('../shared/play_cases');
const nativeModel = (commands) => {
  const script = commands.map(([command, ...args]) => [command, ...(command === 'restore' ? args[0].flat() : args)].join(' '));
  const printed = execFileSync(reference, ['play'], { input: script.join('\n') + '\n' }).toString().trim();
  return printed ? printed.split('\n').map((line) => JSON.parse(line)) : [];
};
test('the native game plays every shared play case', { skip }, async (t) => {
  for (const kase of playCases) await t.test(kase.name, () => playCase(nativeModel, kase));
});

// The attributes and params of the page's applet tag, as a browser reads them.
function readPage(html) {
  const applet = /<applet\b([^>]*)>/i.exec(html)[1];
  const attribute = (name) => new RegExp(`\\s${name}\\s*=\\s*"([^"]*)"`, 'i').exec(applet)?.[1] ?? '';
  const pairs = [...html.matchAll(/<param name="([^"]*)" value="([^"]*)">/g)].map(([, n, v]) => [n, v]);
  return { width: attribute('width'), height: attribute('height'), settings: m.readSettings(pairs) };
}

test('a puzzle made by tessellix-cli is cut alike, tab for tab, in the page and in its program', { skip }, () => {
  const dir = scratchFolder('tx-parity-');
  const [W, H] = [301, 203];
  const picture = path.join(dir, 'Фото été.bmp');
  writeBmp(picture, W, H, (x, y) => [x & 255, y & 255, 90]);
  execFileSync(cli, ['make', '--picture', picture, '--build', 'web', '--columns', '9', '--rows', '7'],
    { stdio: 'pipe', env: { ...process.env, XDG_CACHE_HOME: path.join(dir, 'cache') } });
  const pagePath = path.join(dir, 'Фото été.html');
  const { width, height, settings: s } = readPage(fs.readFileSync(pagePath, 'utf8'));
  const seed = m.cutSeed(s.picture, s.columns, s.rows, width, height);
  const cut = m.makeCut(W, H, s.columns, s.rows, seed);
  const sides = (edge) => [...Array(cut.count).keys()].map((p) => ['top', 'right', 'bottom', 'left'].map((side) => edge(p, side)));
  // The native player cuts the picture as its window shows it: at its own size and smaller.
  for (const board of [[], [W * 2 / 3 | 0, H * 2 / 3 | 0]]) {
    const printed = native('page', pagePath, picture, ...board);
    assert.equal(printed.seed, String(seed), 'one seed');
    assert.deepEqual([printed.columns, printed.rows], [9, 7]);
    assert.deepEqual(printed.edges, sides((p, side) => cut.edge(p, side)), `the sides at board ${board.join(' x ') || 'full size'}`);
  }
});
