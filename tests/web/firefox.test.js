// puzzle.js in headless Firefox (Debian's firefox-esr), through Marionette:
// the page made by `tessellix-cli make` shows its picture, and a scripted
// mouse drag joins two pieces.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { decodePng, writeBmp } = require('./support/browser');
const { Firefox } = require('./support/firefox');
const { scratchFolder } = require('./support/scratch');
const { suiteNeeds } = require('./support/suite');

const { cli, skip } = suiteNeeds('Firefox tests', !Firefox.available() ? 'no firefox-esr' : '');

const QUADRANTS = [[200, 40, 40], [40, 160, 60], [40, 70, 200], [230, 210, 50]];
const near = (got, want, tolerance = 6) => want.every((v, i) => Math.abs(got[i] - v) <= tolerance);
const player = 'Tessellix.players[0]';

test('puzzle.js in headless Firefox', { skip }, async () => {
  const dir = scratchFolder('tx-firefox-page-');
  const [W, H] = [240, 180];
  writeBmp(path.join(dir, 'Фото.bmp'), W, H, (x, y) => QUADRANTS[(x < W / 2 ? 0 : 1) + (y < H / 2 ? 0 : 2)]);
  execFileSync(cli, ['make', '--picture', path.join(dir, 'Фото.bmp'), '--build', 'web', '--columns', '2', '--rows', '1'],
    { stdio: 'pipe', env: { ...process.env, XDG_CACHE_HOME: path.join(dir, 'cache') } });
  const ff = await Firefox.launch({ width: 900, height: 700 });
  try {
    await ff.navigate(pathToFileURL(path.join(dir, 'Фото.html')).href);
    await ff.waitFor(`window.Tessellix && ${player}.phase === 'preview'`);
    assert.equal(await ff.evaluate('document.compatMode'), 'CSS1Compat');
    // Page coordinates of model points.
    const at = (points) => ff.evaluate(`${JSON.stringify(points)}.map(([x, y]) => ${player}.probe().toPage(x, y))`);
    const middles = await at([[W / 4, H / 4], [W * 3 / 4, H / 4], [W / 4, H * 3 / 4], [W * 3 / 4, H * 3 / 4]]);
    const shot = decodePng(await ff.screenshot());
    const scale = shot.width / (await ff.evaluate('innerWidth'));
    middles.forEach((p, i) => {
      const got = shot.at(Math.round(p.x * scale), Math.round(p.y * scale));
      assert.ok(near(got, QUADRANTS[i]), `quadrant ${i}: ${got}`);
    });

    // Play: move piece 1 to lie against piece 0 as at home, a few pixels off; it joins.
    const first = await at([[W / 4, H / 2]]);
    await ff.drag(first[0], { x: first[0].x, y: first[0].y + 5 }, 1);
    await ff.waitFor(`${player}.phase === 'playing'`);
    const move = await ff.evaluate(`(() => { const p = ${player}, g = p.game, h0 = p.cut.home(0), h1 = p.cut.home(1);
      const probe = p.probe();
      return { from: probe.toPage(g.x[1] + h1.w / 2, g.y[1] + h1.h / 2),
               to: probe.toPage(g.x[0] + (h1.x - h0.x) + h1.w / 2 + 2, g.y[0] + (h1.y - h0.y) + h1.h / 2 + 1),
               apart: g.groupOf[0] !== g.groupOf[1] }; })()`);
    assert.ok(move.apart, 'the pieces start apart');
    // Piece 0 may cover piece 1's middle: bring piece 1 to the top first.
    await ff.evaluate(`(${player}.game.grab(1), ${player}.renderer.invalidate(), ${player}.render(), true)`);
    await ff.drag(move.from, move.to, 6);
    await ff.waitFor(`${player}.game.groupOf[0] === ${player}.game.groupOf[1]`, 5000);
  } finally {
    await ff.close();
  }
});
