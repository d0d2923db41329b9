// The one-file page for e-mail in WebKit, the engine of every iPhone
// browser: WebKitGTK's MiniBrowser, driven by WebKitWebDriver on an Xvfb
// display. Alone in a folder and opened by file://, the page shows its
// picture, a mouse drag moves a piece by what the pointer moved, progress
// is kept over a reload, and a 3 × 2 puzzle solves.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { decodePng, writeBmp } = require('./support/browser');
const { WebKit } = require('./support/webkit');
const { scratchFolder } = require('./support/scratch');
const { suiteNeeds } = require('./support/suite');

const { cli, skip } = suiteNeeds('WebKit tests', WebKit.missing());

// One colour for each piece's cell of the 3 × 2 cut.
const COLUMNS = 3, ROWS = 2, W = 240, H = 160;
const CELLS = [[200, 40, 40], [40, 160, 60], [40, 70, 200], [230, 210, 50], [150, 60, 190], [30, 190, 200]];
const cellOf = (x, y) => Math.floor(y / (H / ROWS)) * COLUMNS + Math.floor(x / (W / COLUMNS));
const near = (got, want, tolerance = 8) => want.every((v, i) => Math.abs(got[i] - v) <= tolerance);
const player = 'Tessellix.players[0]';

// The page as a friend gets it: the one file, alone in an empty folder.
function mailPageAlone() {
  const maker = scratchFolder('tx-webkit-maker-');
  writeBmp(path.join(maker, 'Cat.bmp'), W, H, (x, y) => CELLS[cellOf(x, y)]);
  execFileSync(cli, ['make', '--picture', path.join(maker, 'Cat.bmp'), '--build', 'web',
    '--columns', String(COLUMNS), '--rows', String(ROWS)],
  { stdio: 'pipe', env: { ...process.env, XDG_CACHE_HOME: path.join(maker, 'cache') } });
  const alone = scratchFolder('tx-webkit-page-');
  const page = path.join(alone, 'Cat.puzzle.html');
  fs.copyFileSync(path.join(maker, 'Cat.puzzle.html'), page);
  fs.rmSync(maker, { recursive: true });
  return pathToFileURL(page).href;
}

// The game as the player holds it, with page coordinates of its board.
const state = (wk) => wk.evaluate(`(() => {
  const p = ${player}, g = p.game, probe = p.probe(), o = probe.toPage(0, 0);
  return { phase: p.phase, s: probe.view.s, origin: o, canvas: probe.canvas,
    order: g.order.slice(), placed: g.placedCount(),
    pieces: [...Array(p.cut.count).keys()].map((i) => ({ x: g.x[i], y: g.y[i], home: p.cut.home(i),
      group: g.groupOf[i], placed: g.group(i).placed })) };
})()`);
const toPage = (s, x, y) => ({ x: s.origin.x + x * s.s, y: s.origin.y + y * s.s });
const middleOf = (s, p) => toPage(s, p.x + p.home.w / 2, p.y + p.home.h / 2);
// Placed groups leave the loose order: its last group is loose and on top.
const topmost = (s) => s.pieces.find((q) => q.group === s.order[s.order.length - 1]);

// The screen's colour in each cell, where the board lies on the page: at
// its middle, or higher or lower in it when "Solved" is written across the
// middle of the canvas.
async function cellColours(wk) {
  const s = await state(wk);
  const shot = decodePng(await wk.screenshot());
  const scale = shot.width / (await wk.evaluate('innerWidth'));
  const middle = s.canvas.top + s.canvas.height / 2, banner = s.phase === 'solved' ? 36 : 0;
  return CELLS.map((_, i) => {
    const x = (i % COLUMNS + 0.5) * W / COLUMNS, row = Math.floor(i / COLUMNS);
    const at = [0.5, 0.3, 0.7].map((f) => toPage(s, x, (row + f) * H / ROWS))
      .find((p) => Math.abs(p.y - middle) > banner);
    assert.ok(at, `cell ${i} lies under the banner`);
    return shot.at(Math.round(at.x * scale), Math.round(at.y * scale));
  });
}
function assertPicture(colours, when) {
  colours.forEach((got, i) => assert.ok(near(got, CELLS[i]), `${when}: cell ${i} shows ${got}, not ${CELLS[i]}`));
}

test('the one-file page in WebKit (MiniBrowser)', { skip }, async (t) => {
  const url = mailPageAlone();
  const started = Date.now();
  const wk = await WebKit.launch({ width: 900, height: 700 });
  t.after(() => wk.close());
  t.diagnostic(`WebKit started in ${Date.now() - started} ms`);

  await t.test('by file://, alone, it shows the picture', async () => {
    await wk.navigate(url);
    await wk.waitFor(`window.Tessellix && ${player}.phase === 'preview'`);
    assert.equal(await wk.evaluate('document.compatMode'), 'CSS1Compat');
    assert.match(await wk.evaluate('navigator.userAgent'), /AppleWebKit/);
    assert.equal(await wk.evaluate(`${player}.pictureAddress.slice(0, 22)`), 'data:image/bmp;base64,');
    assertPicture(await cellColours(wk), 'the preview');
  });

  await t.test('a mouse drag moves a piece by what the pointer moved', async () => {
    const s = await state(wk);
    await wk.click(s.origin.x + 5, s.origin.y + 5);
    await wk.waitFor(`${player}.phase === 'playing'`);
    const before = await state(wk);
    const piece = topmost(before), index = before.pieces.indexOf(piece);
    const from = middleOf(before, piece);
    // Towards the middle of the window, so the piece stays on the table.
    const to = { x: from.x + (from.x < 450 ? 60 : -60), y: from.y + (from.y < 350 ? 40 : -40) };
    await wk.drag(from, to);
    const after = (await state(wk)).pieces[index];
    const moved = { x: (after.x - piece.x) * before.s, y: (after.y - piece.y) * before.s };
    assert.ok(Math.abs(moved.x - (to.x - from.x)) <= 2 && Math.abs(moved.y - (to.y - from.y)) <= 2,
      `the pointer moved ${to.x - from.x}, ${to.y - from.y}; the piece ${moved.x}, ${moved.y}`);
  });

  await t.test('progress is kept over a reload, and every piece dragged home solves it', async () => {
    const dragHome = async () => {
      const s = await state(wk), p = topmost(s);
      await wk.drag(middleOf(s, p), toPage(s, p.home.x + p.home.w / 2, p.home.y + p.home.h / 2));
      await wk.waitFor(`${player}.game.placedCount() > ${s.placed}`, 5000);
    };
    await dragHome();
    await dragHome();
    const kept = await state(wk);
    // The save is written a moment after the last move: wait until it holds this game.
    await wk.waitFor(`(() => { const text = ${player}.store.read(), g = ${player}.game;
      return !!text && JSON.stringify(JSON.parse(text).pieces) === JSON.stringify(g.toSave(0).pieces); })()`, 10000);
    await wk.reload();
    await wk.waitFor(`window.Tessellix && !['loading', 'opening', undefined].includes(${player}.phase)`);
    const back = await state(wk);
    assert.equal(back.phase, 'playing', 'the game goes on after the reload');
    assert.deepEqual(back.pieces, kept.pieces);
    assert.equal(back.placed, kept.placed);
    assert.ok(back.placed >= 2, `${back.placed} pieces placed`);

    for (let guard = 0; guard < 10 && (await state(wk)).phase === 'playing'; ++guard) await dragHome();
    await wk.waitFor(`${player}.phase === 'solved'`, 10000);
    assertPicture(await cellColours(wk), 'solved');
  });
});
