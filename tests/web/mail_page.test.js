// The one-file page for e-mail, copied alone into an empty folder, as a
// friend gets it from a mail: in headless Chromium by file:// (without
// access to any other file) it shows the picture pixel for pixel, solves to
// its carried completion picture, keeps progress, logs no error and asks for
// nothing but itself; firefox-esr shows the picture too; a 24-megapixel
// photo past the size limit travels scaled and still plays.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { Browser, decodePng, writeBmp } = require('./support/browser');
const { Firefox } = require('./support/firefox');
const { scratchFolder } = require('./support/scratch');
const { suiteNeeds } = require('./support/suite');

const root = path.join(__dirname, '../..');
const { cli, required, skip } = suiteNeeds('one-file page tests', !Browser.available() ? 'no chromium' : '');
const testJpeg = process.env.TX_TEST_JPEG || path.join(root, 'build/tests/web/web_test_jpeg');
if (required && !Firefox.available()) throw new Error('no firefox-esr: scripts/setup.sh installs it');

// Every pixel its own colour, so that any scaling or shift shows.
const W = 240, H = 180;
const pixel = (x, y) => [(x * 3 + y) & 255, (y * 5 + (x >> 3)) & 255, (x ^ y) & 255];
const DONE = [250, 120, 200];
const near = (got, want, tolerance = 6) => want.every((v, i) => Math.abs(got[i] - v) <= tolerance);
const player = 'Tessellix.players[0]';

const tempDir = (name) => scratchFolder(`tx-mail-${name}-`);

// Makes a Both puzzle from pictures in a folder of "the maker's disk" and
// copies its one-file page alone into an empty folder; the maker's folder
// is removed, so nothing of it can be found any more.
function mailPageAlone(name, picture, flags = []) {
  const maker = tempDir(`${name}-maker`);
  const made = picture(maker);
  const summary = execFileSync(cli, ['make', '--picture', made, '--build', 'both', '--for', 'linux', ...flags(maker)],
    { env: { ...process.env, XDG_CACHE_HOME: path.join(maker, 'cache') } }).toString();
  const base = path.basename(made).replace(/\.[^.]*$/, '');
  const alone = tempDir(name);
  const page = path.join(alone, `${base}.puzzle.html`);
  fs.copyFileSync(path.join(maker, `${base}.puzzle.html`), page);
  fs.rmSync(maker, { recursive: true });
  return { page, url: pathToFileURL(page).href, summary, maker };
}

async function state(b) {
  return b.evaluate(`(() => {
    const p = ${player}, g = p.game, probe = p.probe();
    const at = (x, y) => probe.toPage(x, y);
    return { phase: p.phase, view: probe.view, origin: at(0, 0), order: g.order.slice(),
      pieces: [...Array(p.cut.count).keys()].map((i) => ({ x: g.x[i], y: g.y[i], home: p.cut.home(i),
        group: g.groupOf[i], placed: g.group(i).placed })) };
  })()`);
}
const toPage = (s, x, y) => ({ x: s.origin.x + x * s.view.s, y: s.origin.y + y * s.view.s });
async function dragTopmostHome(b, s) {
  const group = s.order[s.order.length - 1];
  const p = s.pieces.find((q) => q.group === group);
  await b.drag(toPage(s, p.x + p.home.w / 2, p.y + p.home.h / 2),
    toPage(s, p.home.x + p.home.w / 2, p.home.y + p.home.h / 2));
}
const canvasMiddle = (b) =>
  b.evaluate(`(() => { const r = ${player}.canvas.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);

// What the page asks of the network and what it says on the console.
function watch(b) {
  const seen = { requests: [], problems: [] };
  b.listeners.push((m) => {
    if (m.method === 'Network.requestWillBeSent') seen.requests.push(m.params.request.url);
    if (m.method === 'Runtime.exceptionThrown') seen.problems.push(m.params.exceptionDetails.text);
    if (m.method === 'Runtime.consoleAPICalled' && ['error', 'warning', 'assert'].includes(m.params.type))
      seen.problems.push(m.params.args.map((a) => a.value ?? a.description).join(' '));
    if (m.method === 'Log.entryAdded' && ['error', 'warning'].includes(m.params.entry.level))
      seen.problems.push(m.params.entry.text);
  });
  return seen;
}

test('the one-file page alone in a folder', { skip }, async (t) => {
  const b = await Browser.launch({ fileAccess: false });
  t.after(() => b.close());
  await b.page('Network.enable');
  await b.page('Log.enable');
  const seen = watch(b);

  const { url, summary } = mailPageAlone('alone', (dir) => {
    writeBmp(path.join(dir, 'Cat.bmp'), W, H, pixel);
    writeBmp(path.join(dir, 'done.bmp'), 60, 40, () => DONE);
    return path.join(dir, 'Cat.bmp');
  }, (dir) => ['--completion', path.join(dir, 'done.bmp'), '--columns', '3', '--rows', '2']);
  assert.match(summary, /To e-mail the puzzle, attach .*Cat\.puzzle\.html \(\d+ KB\)/);

  await t.test('by file://, the picture pixel for pixel', async () => {
    await b.navigate(url);
    await b.waitFor(`${player}.phase === 'preview'`);
    assert.equal(await b.evaluate('document.compatMode'), 'CSS1Compat', 'standards mode');
    assert.equal(await b.evaluate('document.title'), 'Tessellix Puzzle - Click to Begin');
    // The picture the player draws from, decoded by the browser, against the pixels written.
    const decoded = await b.evaluate(`(() => {
      const p = ${player}, img = p.picture, c = document.createElement('canvas');
      c.width = p.board.width; c.height = p.board.height;
      const ctx = c.getContext('2d');
      ctx.drawImage(img, 0, 0);
      return { w: c.width, h: c.height, src: p.pictureAddress.slice(0, 22), data: Array.from(ctx.getImageData(0, 0, c.width, c.height).data) };
    })()`);
    assert.equal(decoded.src, 'data:image/bmp;base64,');
    assert.deepEqual([decoded.w, decoded.h], [W, H]);
    let wrong = 0;
    for (let y = 0; y < H; ++y)
      for (let x = 0; x < W; ++x) {
        const i = (y * W + x) * 4, want = pixel(x, y);
        if (decoded.data[i] !== want[0] || decoded.data[i + 1] !== want[1] || decoded.data[i + 2] !== want[2]) ++wrong;
      }
    assert.equal(wrong, 0, `${wrong} pixels differ`);
    // And on the screen: the board shows it where the model says.
    const s = await state(b);
    const shot = await b.screenshot();
    for (const [fx, fy] of [[0.25, 0.25], [0.75, 0.5], [0.5, 0.8]]) {
      const at = toPage(s, fx * W, fy * H);
      const want = pixel(Math.round(fx * W), Math.round(fy * H));
      assert.ok(near(shot.at(at.x, at.y), want, 24), `at ${fx}, ${fy}: ${shot.at(at.x, at.y)} for ${want}`);
    }
  });

  await t.test('progress is kept, and a scripted solve reaches the carried completion picture', async () => {
    let s = await state(b);
    await b.click(s.origin.x + 5, s.origin.y + 5);
    await b.waitFor(`${player}.phase === 'playing'`);
    await dragTopmostHome(b, await state(b));
    await dragTopmostHome(b, await state(b));
    s = await state(b);
    // The debounced save has run once the store holds the pieces as they lie.
    await b.waitFor(`(() => { const p = ${player}, kept = JSON.parse(localStorage.getItem(p.store.key) || 'null');
      return !!kept && JSON.stringify(kept.pieces) === JSON.stringify(p.game.toSave(0).pieces); })()`);
    await b.navigate(url);
    await b.waitFor(`${player}.phase === 'playing'`);
    assert.deepEqual((await state(b)).pieces, s.pieces);

    for (let guard = 0; guard < 20 && (s = await state(b)).phase === 'playing'; ++guard) await dragTopmostHome(b, s);
    await b.waitFor(`${player}.phase === 'complete'`, 6000);
    assert.match(await b.evaluate(`${player}.completion.src.slice(0, 22)`), /^data:image\/bmp;base64,$/);
    const middle = await canvasMiddle(b);
    assert.ok(near((await b.screenshot()).at(middle.x, middle.y), DONE), 'the completion picture is shown');
  });

  await t.test('no console error, no request for any other file', () => {
    assert.deepEqual(seen.problems, []);
    const others = seen.requests.filter((u) => u !== url && !u.startsWith('data:'));
    assert.deepEqual(others, []);
    assert.ok(seen.requests.includes(url));
  });
});

// Names are carried as they are: "%" is no escape, ":" no drive, "\\" no folder.
test('a one-file page whose pictures\' names hold "%", ":" or "\\" shows them', { skip }, async (t) => {
  const b = await Browser.launch({ fileAccess: false });
  t.after(() => b.close());
  for (const name of ['Gran%20Canaria', 'a:b', 'a\\b']) {
    const { url } = mailPageAlone('names', (dir) => {
      writeBmp(path.join(dir, `${name}.bmp`), W, H, pixel);
      writeBmp(path.join(dir, `done ${name}.bmp`), 60, 40, () => DONE);
      return path.join(dir, `${name}.bmp`);
    }, (dir) => ['--completion', path.join(dir, `done ${name}.bmp`)]);
    await b.navigate(url);
    await b.waitFor(`['preview', 'failed'].includes(${player}.phase)`);
    assert.equal(await b.evaluate(`${player}.phase`), 'preview', name);
    assert.equal(await b.evaluate(`${player}.pictureAddress.slice(0, 22)`), 'data:image/bmp;base64,', name);
    assert.equal(await b.waitFor(`${player}.completion?.src.slice(0, 22)`), 'data:image/bmp;base64,', name);
  }
});

// Debian's firefox-esr, headless, through Marionette: the page alone in its
// folder shows the picture where the player says it is.
test('the one-file page in firefox-esr', { skip: skip || (!Firefox.available() && 'no firefox-esr') }, async () => {
  const QUADRANTS = [[200, 40, 40], [40, 160, 60], [40, 70, 200], [230, 210, 50]];
  const { url } = mailPageAlone('firefox', (dir) => {
    writeBmp(path.join(dir, 'Cat.bmp'), W, H, (x, y) => QUADRANTS[(x < W / 2 ? 0 : 1) + (y < H / 2 ? 0 : 2)]);
    return path.join(dir, 'Cat.bmp');
  }, () => []);
  const ff = await Firefox.launch({ width: 900, height: 700 });
  try {
    await ff.navigate(url);
    await ff.waitFor(`window.Tessellix && ${player}.phase === 'preview'`);
    assert.equal(await ff.evaluate('document.compatMode'), 'CSS1Compat');
    assert.equal(await ff.evaluate(`${player}.pictureAddress.slice(0, 22)`), 'data:image/bmp;base64,');
    const middles = await ff.evaluate(`${JSON.stringify([[W / 4, H / 4], [W * 3 / 4, H / 4], [W / 4, H * 3 / 4], [W * 3 / 4, H * 3 / 4]])}
      .map(([x, y]) => ${player}.probe().toPage(x, y))`);
    const shot = decodePng(await ff.screenshot());
    const scale = shot.width / (await ff.evaluate('innerWidth'));
    middles.forEach((p, i) => {
      const got = shot.at(Math.round(p.x * scale), Math.round(p.y * scale));
      assert.ok(near(got, QUADRANTS[i]), `quadrant ${i}: ${got}`);
    });
  } finally {
    await ff.close();
  }
});

// A 24-megapixel photo past the limit: the page carries a scaled JPEG copy,
// stays under 15 MB, says so, and plays; the picture beside the page and in
// the program keeps its full size.
test('a 24-megapixel photo over 15 MB travels scaled and still plays', { skip }, async (t) => {
  const made = tempDir('big-keep');
  let bigSize = 0;
  const { page, url, summary } = mailPageAlone('big', (dir) => {
    const photo = path.join(dir, 'Photo.jpg');
    execFileSync(testJpeg, ['6000', '4000', '90', '95', photo]);
    bigSize = fs.statSync(photo).size;
    return photo;
  }, (dir) => ['--save-to', path.join(dir, 'Photo.html')]);
  fs.rmSync(made, { recursive: true });
  assert.ok(bigSize > 15e6, `the photo is ${bigSize} bytes`);
  const size = fs.statSync(page).size;
  assert.ok(size < 15e6, `the one-file page is ${size} bytes`);
  assert.match(summary, /it holds a copy of the picture scaled down to at most 3000 pixels a side/);
  t.diagnostic(`24 MP photo of ${bigSize} bytes: one-file page of ${size} bytes`);

  const b = await Browser.launch({ fileAccess: false });
  t.after(() => b.close());
  await b.navigate(url);
  await b.waitFor(`${player}.phase === 'preview'`, 30000);
  assert.deepEqual(await b.evaluate(`[${player}.board.width, ${player}.board.height]`), [3000, 2000]);
  const s = await state(b);
  await b.click(s.origin.x + 5, s.origin.y + 5);
  await b.waitFor(`${player}.phase === 'playing'`);
  const before = await state(b);
  await dragTopmostHome(b, before);
  const after = await state(b);
  assert.ok(after.pieces.filter((p) => p.placed).length > before.pieces.filter((p) => p.placed).length, 'a piece went home');
});
