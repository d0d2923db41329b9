// The web player's figures in headless Chromium, each beside a reference
// measured in the same run:
//   - the size of puzzle.js;
//   - the time from the start of loading a 50 x 40 page to the picture shown,
//     beside the page's own load event;
//   - the time to draw one frame while dragging one piece and a 100-piece
//     group at 50 x 40, beside the time to draw the whole table.
// Run: node bench/web_bench.js BUILD_DIR   (never a timed unit test)
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { Browser, writeBmp } = require('../tests/web/support/browser');

const build = path.resolve(process.argv[2] || path.join(__dirname, '../build'));
const cli = path.join(build, 'program/tessellix-cli');
const script = path.join(build, 'program/puzzle.js');
const player = 'Tessellix.players[0]';

const stats = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms (${values.length} frames)`;
};

async function dragFrames(b, pieceCount) {
  // Times every frame the player draws while the topmost group is dragged in 120 steps.
  // Reading a pixel back makes the canvas finish drawing, so the time is the frame's whole cost.
  await b.evaluate(`(() => { const p = ${player}, draw = Object.getPrototypeOf(p).render.bind(p); p.times = [];
    p.render = () => { const t = performance.now(); draw(); p.ctx.getImageData(0, 0, 1, 1);
                       p.times.push(performance.now() - t); }; })()`);
  const from = await b.evaluate(`(() => { const p = ${player}, g = p.game, id = g.order[g.order.length - 1];
    const q = g.groups.get(id).pieces[0], h = p.cut.home(q), probe = p.probe();
    return probe.toPage(g.x[q] + h.w / 2, g.y[q] + h.h / 2); })()`);
  await b.mouse('mouseMoved', from.x, from.y, 0);
  await b.mouse('mousePressed', from.x, from.y, 1);
  await b.evaluate(`${player}.times = []`);
  for (let i = 1; i <= 120; ++i) {
    await b.mouse('mouseMoved', from.x + i, from.y + (i % 20), 1);
    await b.evaluate('new Promise(requestAnimationFrame)');
  }
  const times = await b.evaluate(`${player}.times`);
  if (!times.length) throw new Error('the drag drew no frame');
  await b.mouse('mouseReleased', from.x + 120, from.y, 0);
  const group = await b.evaluate(`${player}.game.groups.get(${player}.game.order.at(-1)).pieces.length`);
  console.log(`  frame while dragging ${pieceCount === 1 ? 'one piece' : `a ${group}-piece group`}: ${stats(times)}`);
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tx-web-bench-'));
  const picture = path.join(dir, 'Big.bmp');
  writeBmp(picture, 1250, 1000, (x, y) => [(x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255]);
  execFileSync(cli, ['make', '--picture', picture, '--build', 'web', '--columns', '50', '--rows', '40'], { stdio: 'pipe' });
  const page = pathToFileURL(path.join(dir, 'Big.html')).href;
  console.log(`puzzle.js: ${fs.statSync(script).size} bytes (aim: under 40960)`);

  const b = await Browser.launch({ width: 1280, height: 1000 });
  try {
    const shown = [], loaded = [];
    for (let run = 0; run < 5; ++run) {
      await b.navigate(page);
      await b.waitFor(`${player}.phase === 'preview'`);
      shown.push(await b.evaluate(`${player}.shownAt`));
      loaded.push(await b.evaluate(`performance.getEntriesByType('navigation')[0].loadEventStart`));
    }
    console.log(`50 x 40 pieces, a 1250 x 1000 picture, viewport 1280 x 1000:`);
    console.log(`  load start to picture shown: ${stats(shown).replace(/ \(.*/, '')} (5 loads)`);
    console.log(`  reference, load start to the load event: ${stats(loaded).replace(/ \(.*/, '')}`);

    const s = await b.evaluate(`(() => { const p = ${player}.probe(); return p.toPage(10, 10); })()`);
    await b.click(s.x, s.y);  // scatters
    await b.waitFor(`${player}.phase === 'playing'`);
    // Reference: the whole table drawn, every piece, as a frame would be without the drag cache.
    const whole = await b.evaluate(`(() => { const p = ${player}, t = [];
      p.drawTable(p.ctx, -1);  // the atlas of pieces made once
      for (let i = 0; i < 20; ++i) {
        const s = performance.now(); p.drawTable(p.ctx, -1); p.ctx.getImageData(0, 0, 1, 1); t.push(performance.now() - s);
      }
      return t; })()`);
    console.log(`  reference, the whole table drawn: ${stats(whole)}`);
    await dragFrames(b, 1);
    // A 10 x 10 block of pieces joined into one group, put on top of the table.
    await b.evaluate(`(() => { const p = ${player}, g = p.game, c = p.cut.columns;
      let id = -1;
      for (let r = 0; r < 10; ++r) for (let k = 0; k < 10; ++k) {
        const q = r * c + k, h = p.cut.home(q);
        g.x[q] = h.x - 300; g.y[q] = h.y - 260;
        id = id < 0 ? g.groupOf[q] : g.join(id, g.groupOf[q]);
      }
      g.grab(g.groups.get(id).pieces[0]); p.render(); })()`);
    await dragFrames(b, 100);
  } finally {
    await b.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
