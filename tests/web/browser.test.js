// puzzle.js in headless Chromium, on pages made by `tessellix-cli make --build web`.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { Browser, writeBmp } = require('./support/browser');
const { scratchFolder } = require('./support/scratch');
const { suiteNeeds } = require('./support/suite');

const root = path.join(__dirname, '../..');
const { cli, skip } = suiteNeeds('browser tests', !Browser.available() ? 'no chromium' : '');

// The test picture: four flat quadrants, so that scaling and pixel rounding
// leave their middles exact.
const QUADRANTS = [[200, 40, 40], [40, 160, 60], [40, 70, 200], [230, 210, 50]];
const quadrant = (x, y, w, h) => QUADRANTS[(x < w / 2 ? 0 : 1) + (y < h / 2 ? 0 : 2)];
const DONE = [250, 120, 200];  // the completion picture, one colour

// A mono 8-bit WAV of a quiet tone.
function wav(rate, seconds) {
  const n = Math.round(rate * seconds), out = Buffer.alloc(44 + n);
  out.write('RIFF', 0, 'latin1');
  out.writeUInt32LE(36 + n, 4);
  out.write('WAVEfmt ', 8, 'latin1');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate, 28);
  out.writeUInt16LE(1, 32);
  out.writeUInt16LE(8, 34);
  out.write('data', 36, 'latin1');
  out.writeUInt32LE(n, 40);
  for (let i = 0; i < n; ++i) out[44 + i] = 128 + Math.round(20 * Math.sin(i / 5));
  return out;
}

function makePuzzle(name, flags = [], { width = 240, height = 180, picture = 'Cat.bmp', colour = null } = {}) {
  const dir = scratchFolder(`tx-web-${name}-`);
  writeBmp(path.join(dir, picture), width, height, colour || ((x, y) => quadrant(x, y, width, height)));
  execFileSync(cli, ['make', '--picture', path.join(dir, picture), '--build', 'web', ...flags],
    { stdio: 'pipe', env: { ...process.env, XDG_CACHE_HOME: path.join(dir, 'cache') } });
  const html = path.join(dir, picture.replace(/\.bmp$/, '.html'));
  return { dir, html, page: pathToFileURL(html).href };
}

// Serves a folder over HTTP, as a web host would; `asked` lists the paths asked for.
async function serve(dir) {
  const asked = [];
  const server = http.createServer((request, response) => {
    asked.push(request.url);
    const file = path.join(dir, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) return response.writeHead(404).end();
    response.writeHead(200).end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { asked, url: (name) => `http://127.0.0.1:${server.address().port}/${encodeURIComponent(name)}`,
           close: () => server.close() };
}

// The quadrant colours seen in the middles of the board's quarters.
async function assertPictureShown(b, scale = 1) {
  const s = await state(b);
  const shot = await b.screenshot();
  [[0.25, 0.25], [0.75, 0.25], [0.25, 0.75], [0.75, 0.75]].forEach(([fx, fy], i) => {
    const at = toPage(s, fx * s.W, fy * s.H);
    const got = shot.at(at.x * scale, at.y * scale);
    assert.ok(near(got, QUADRANTS[i]), `quadrant ${i}: ${got}`);
  });
}

// WCAG contrast of two sRGB colours.
function contrast(a, b) {
  const lum = ([r, g, bl]) => [r, g, bl].map((v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  }).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// Fingers on the touch screen: each step is a list of points, one per finger.
async function touches(b, steps) {
  const points = (list) => list.map((p, i) => ({ x: p.x, y: p.y, id: i + 1, radiusX: 2, radiusY: 2, force: 1 }));
  await b.page('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(steps[0]) });
  for (const step of steps.slice(1)) await b.page('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(step) });
  await b.page('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}
const centreOf = (b, selector) => b.evaluate(`(() => { const r = ${player}.box.querySelector('${selector}').getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);

const near = (got, want, tolerance = 6) => want.every((v, i) => Math.abs(got[i] - v) <= tolerance);
const player = 'Tessellix.players[0]';

// The middle of each piece that lies on top there and is in sight on the
// canvas: where the page shows it, and the point of the picture it shows.
const middlesInSight = (b) => b.evaluate(`(() => { const p = ${player}, g = p.game, r = p.probe().canvas, out = [];
  for (let q = 0; q < p.cut.count; ++q) {
    const h = p.cut.home(q), m = { x: g.x[q] + h.w / 2, y: g.y[q] + h.h / 2 }, at = p.probe().toPage(m.x, m.y);
    if (g.pieceAt(m) === q && at.x > r.left + 5 && at.y > r.top + 5 && at.x < r.left + r.width - 5 && at.y < r.top + r.height - 5)
      out.push({ at, home: { x: h.x + h.w / 2, y: h.y + h.h / 2 } });
  }
  return out; })()`);

// Page coordinates of a model point, and the state of the game.
async function state(b) {
  return b.evaluate(`(() => {
    const p = ${player}, g = p.game, probe = p.probe();
    const at = (x, y) => probe.toPage(x, y);
    return { phase: p.phase, view: probe.view, W: p.cut.width, H: p.cut.height, count: p.cut.count,
      origin: at(0, 0), end: at(p.cut.width, p.cut.height), order: g.order.slice(),
      pieces: [...Array(p.cut.count).keys()].map((i) => ({ x: g.x[i], y: g.y[i], home: p.cut.home(i),
        group: g.groupOf[i], placed: g.group(i).placed })) };
  })()`);
}
const toPage = (s, x, y) => ({ x: s.origin.x + x * s.view.s, y: s.origin.y + y * s.view.s });

// Drags the topmost loose group home by a piece's cell middle, which lies
// inside the piece whatever its tabs, and is not covered, the group being on top.
async function dragTopmostHome(b, s, drag = (from, to) => b.drag(from, to)) {
  const group = s.order[s.order.length - 1];
  const p = s.pieces.find((q) => q.group === group);
  const middle = { x: p.x + p.home.w / 2, y: p.y + p.home.h / 2 };
  await drag(toPage(s, middle.x, middle.y), toPage(s, p.home.x + p.home.w / 2, p.home.y + p.home.h / 2));
}

// The canvas as drawn now, and every piece drawn straight from the atlas in
// the game's order, the lifted group last: how many pixels differ clearly.
const freshDifference = (b) => b.evaluate(`(() => {
  const p = ${player}, c = p.canvas, ctx = c.getContext('2d'), r = p.renderer, g = p.game;
  const read = () => ctx.getImageData(0, 0, c.width, c.height).data;
  p.render();
  const cached = read();
  r.clear(); r.modelTransform(ctx); r.emptyTable(ctx);
  const draw = (q) => { const e = g.homeError(q); r.atlas.draw(ctx, q, e.x, e.y); };
  for (const group of g.groups.values()) if (group.placed) group.pieces.forEach(draw);
  for (const id of g.order) if (id !== r.lifted) g.groups.get(id).pieces.forEach(draw);
  if (r.lifted >= 0) g.groups.get(r.lifted).pieces.forEach(draw);
  const fresh = read();
  let differ = 0;
  for (let i = 0; i < fresh.length; i += 4)
    if (Math.abs(fresh[i] - cached[i]) + Math.abs(fresh[i + 1] - cached[i + 1]) + Math.abs(fresh[i + 2] - cached[i + 2]) > 60) ++differ;
  return differ; })()`);

test('puzzle.js in headless Chromium', { skip }, async (t) => {
  const b = await Browser.launch();
  t.after(() => b.close());

  await t.test('the canvas shows the picture, and a click scatters the pieces', async () => {
    const { page } = makePuzzle('shown');
    await b.navigate(page);
    await b.waitFor(`${player}.phase === 'preview'`);
    assert.equal(await b.evaluate('document.title'), 'Tessellix Puzzle - Click to Begin');
    let s = await state(b);
    const shot = await b.screenshot();
    const middles = [[0.25, 0.25], [0.75, 0.25], [0.25, 0.75], [0.75, 0.75]];
    middles.forEach(([fx, fy], i) => {
      const at = toPage(s, fx * s.W, fy * s.H);
      assert.ok(near(shot.at(at.x, at.y), QUADRANTS[i]), `quadrant ${i}: ${shot.at(at.x, at.y)}`);
    });
    const tableColour = shot.at(toPage(s, -20, s.H / 2).x, toPage(s, -20, s.H / 2).y);
    assert.ok(!QUADRANTS.some((q) => near(tableColour, q, 30)), 'the table around the board is not the picture');

    await b.click(s.origin.x + 10, s.origin.y + 10);
    await b.waitFor(`${player}.phase === 'playing'`);
    s = await state(b);
    for (const p of s.pieces)
      assert.ok(p.x >= s.W || p.x + p.home.w <= 0 || p.y >= s.H || p.y + p.home.h <= 0, 'scattered off the board');
    await b.evaluate('new Promise(requestAnimationFrame)');
    const after = await b.screenshot();
    const centre = toPage(s, s.W * 0.25, s.H * 0.25);
    assert.ok(near(after.at(centre.x, centre.y), tableColour, 12), `the board is empty: ${after.at(centre.x, centre.y)}`);
  });

  await t.test('a tap on the picture while the pieces are still being made ready is kept, and play begins once they are', async () => {
    // 2,000 pieces on a slowed page: the picture shows well before the atlas of pieces is done.
    const { page } = makePuzzle('early-tap', ['--columns', '50', '--rows', '40'], { width: 1600, height: 1200 });
    await b.page('Emulation.setCPUThrottlingRate', { rate: 10 });
    try {
      await b.navigate(page);
      await b.evaluate(`addEventListener('pointerdown', () => { window.tappedIn ??= ${player}.phase; }, true)`);
      await b.waitFor(`${player}.phase === 'loading' && ${player}.shownAt`, 30000);
      const c = (await b.evaluate(`${player}.probe()`)).canvas;
      await b.click(c.left + c.width / 2, c.top + c.height / 2);
      await b.waitFor(`${player}.phase === 'playing'`, 30000);
      assert.equal(await b.evaluate('tappedIn'), 'loading', 'the tap came before the pieces were ready');
      assert.ok(await b.evaluate(`${player}.renderer.atlas?.ready`), 'play begins with the atlas there');
    } finally {
      await b.page('Emulation.setCPUThrottlingRate', { rate: 1 });
    }
  });

  await t.test('scripted drags solve the puzzle; completion shows the completion picture; progress is kept meanwhile', async () => {
    const { dir } = makePuzzle('solve-setup');
    writeBmp(path.join(dir, 'done.bmp'), 60, 40, () => DONE);
    // The completion picture named by a path on "the maker's disk": found beside the page by its name.
    const elsewhere = scratchFolder('tx-web-maker-');
    fs.copyFileSync(path.join(dir, 'done.bmp'), path.join(elsewhere, 'done.bmp'));
    const made = makePuzzle('solve', ['--completion', path.join(elsewhere, 'done.bmp'), '--prescrambled']);
    fs.rmSync(elsewhere, { recursive: true });
    assert.ok(fs.existsSync(path.join(made.dir, 'done.bmp')), 'the maker copied the completion picture beside the page');
    await b.navigate(made.page);
    await b.waitFor(`${player}.phase === 'playing'`);
    let s = await state(b);
    assert.ok(s.pieces.every((p) => !p.placed), 'prescrambled');

    await dragTopmostHome(b, s);
    await dragTopmostHome(b, await state(b));
    s = await state(b);
    assert.equal(s.pieces.filter((p) => p.placed).length, 2);
    // Reloading restores the arrangement once the debounced save has run.
    await b.waitFor(`JSON.parse(localStorage.getItem(${player}.store.key) || '{"pieces":[]}').pieces.filter((p) => p[3]).length === 2`);
    await b.navigate(made.page);
    await b.waitFor(`${player}.phase === 'playing'`);
    const restored = await state(b);
    assert.deepEqual(restored.pieces, s.pieces);

    for (let guard = 0; guard < 40 && (s = await state(b)).phase === 'playing'; ++guard) await dragTopmostHome(b, s);
    assert.equal((await state(b)).phase, 'solved');
    assert.match(await b.evaluate(`${player}.solvedText`), /^Solved in 0:\d\d$/);
    await b.waitFor(`${player}.phase === 'complete'`, 5000);
    s = await state(b);
    const shot = await b.screenshot();
    const canvas = await b.evaluate(`(() => { const r = ${player}.canvas.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    assert.ok(near(shot.at(canvas.x, canvas.y), DONE), `completion picture shown: ${shot.at(canvas.x, canvas.y)}`);
    assert.equal(await b.evaluate(`localStorage.getItem(${player}.store.key)`), null, 'a solved puzzle keeps no save');
  });

  await t.test('completion goes to a web address', async () => {
    const { page } = makePuzzle('goto', ['--columns', '2', '--rows', '1', '--completion', 'www.example.invalid/done.html']);
    await b.page('Fetch.enable', { patterns: [{ urlPattern: '*example.invalid*' }] });
    const asked = b.waitForEvent('Fetch.requestPaused', () => true, 15000);
    await b.navigate(page);
    await b.waitFor(`${player}.phase === 'preview'`);
    let s = await state(b);
    await b.click(s.origin.x + 5, s.origin.y + 5);
    while ((s = await state(b)).phase === 'playing') await dragTopmostHome(b, s);
    const request = await asked;
    assert.equal(request.request.url, 'http://www.example.invalid/done.html');
    await b.page('Fetch.fulfillRequest', { requestId: request.requestId, responseCode: 200,
      body: Buffer.from('<p>done</p>').toString('base64') });
    await b.page('Fetch.disable');
  });

  await t.test('a touch drag moves a piece; the wheel and keys zoom; F1 shows the help', async () => {
    const { page } = makePuzzle('touch', ['--prescrambled']);
    await b.page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    await b.navigate(page);
    await b.waitFor(`${player}.phase === 'playing'`);
    let s = await state(b);
    const group = s.order[s.order.length - 1];
    const piece = s.pieces.findIndex((p) => p.group === group);
    const p = s.pieces[piece];
    const from = toPage(s, p.x + p.home.w / 2, p.y + p.home.h / 2);
    const by = { x: from.x < s.origin.x ? 30 : -30, y: 12 };
    await b.touchDrag(from, { x: from.x + by.x, y: from.y + by.y });
    s = await state(b);
    assert.ok(Math.abs(s.pieces[piece].x - (p.x + by.x / s.view.s)) < 0.01, `moved in x: ${s.pieces[piece].x} from ${p.x}`);
    assert.ok(Math.abs(s.pieces[piece].y - (p.y + by.y / s.view.s)) < 0.01, 'moved in y');

    const fit = s.view.s;
    await b.page('Input.dispatchMouseEvent', { type: 'mouseWheel', x: from.x, y: from.y, deltaX: 0, deltaY: -100 });
    await b.waitFor(`${player}.view.s > ${fit}`);
    assert.ok(Math.abs((await state(b)).view.s - fit * 1.25) < 1e-9, 'one notch zooms by 1.25');
    await b.key('0', 'Digit0');
    await b.waitFor(`${player}.view.s === ${fit}`);
    await b.key('+', 'Equal', 'keyDown', { text: '+' });
    assert.ok(Math.abs((await state(b)).view.s - fit * 1.25) < 1e-9, '+ zooms in');
    assert.equal(await b.evaluate(`getComputedStyle(${player}.help).display`), 'none');
    await b.key('t', 'KeyT');
    assert.equal(await b.evaluate(`${player}.thumbnail`), true, 'T held shows the picture');
    await b.key('t', 'KeyT', 'keyUp');
    assert.equal(await b.evaluate(`${player}.thumbnail`), false);
    await b.key('F1', 'F1');
    assert.equal(await b.evaluate(`getComputedStyle(${player}.help).display`), 'block');
    assert.match(await b.evaluate(`${player}.help.textContent`), /start over/i);
    await b.page('Emulation.setTouchEmulationEnabled', { enabled: false });
  });

  await t.test('the opening picture comes first; the sound, found beside the page, starts on the first click', async () => {
    const elsewhere = scratchFolder('tx-web-maker-');
    writeBmp(path.join(elsewhere, 'start.bmp'), 30, 20, () => DONE);
    fs.writeFileSync(path.join(elsewhere, 'tada.wav'), wav(8000, 0.5));
    const { dir, page } = makePuzzle('opening', ['--opening', path.join(elsewhere, 'start.bmp'),
      '--sound', path.join(elsewhere, 'tada.wav'), '--repeat-sound']);
    fs.rmSync(elsewhere, { recursive: true });  // the paths typed in the maker lead nowhere now
    await b.navigate(page);
    await b.waitFor(`${player}.phase === 'opening'`);
    const box = await b.evaluate(`(() => { const r = ${player}.canvas.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    const shot = await b.screenshot();
    assert.ok(near(shot.at(box.x, box.y), DONE), 'the opening picture is shown');
    await b.waitFor(`${player}.audio.readyState >= 2`);
    assert.equal(await b.evaluate(`${player}.audio.src`), pathToFileURL(path.join(dir, 'tada.wav')).href);
    assert.equal(await b.evaluate(`${player}.audio.loop`), true);
    assert.equal(await b.evaluate(`${player}.audio.paused`), true, 'no sound before a click');
    await b.click(box.x, box.y);
    assert.equal(await b.evaluate(`${player}.phase`), 'preview');
    await b.waitFor(`!${player}.audio.paused`);
    await b.click(box.x, box.y);
    assert.equal(await b.evaluate(`${player}.phase`), 'playing');
  });

  await t.test('a phone-sized, high-density screen: the canvas fits the width and is drawn sharp', async () => {
    const { page } = makePuzzle('phone', [], { width: 640, height: 480 });
    await b.page('Emulation.setDeviceMetricsOverride', { width: 360, height: 640, deviceScaleFactor: 2, mobile: true });
    try {
      await b.navigate(page);
      await b.waitFor(`${player}.phase === 'preview'`);
      const c = await b.evaluate(`(() => { const c = ${player}.canvas, r = c.getBoundingClientRect();
        return { width: r.width, backing: c.width, right: r.right, viewport: innerWidth }; })()`);
      assert.equal(c.viewport, 360, 'the page is laid out for the phone');
      assert.ok(c.right <= 360 && c.width > 300, `canvas ${c.width} px wide, right edge ${c.right}`);
      assert.equal(c.backing, Math.round(c.width * 2), 'two device pixels per CSS pixel');
      const s = await state(b);
      const shot = await b.screenshot();  // in device pixels
      const at = toPage(s, s.W * 0.75, s.H * 0.75);
      assert.ok(near(shot.at(at.x * 2, at.y * 2), QUADRANTS[3]), `picture shown: ${shot.at(at.x * 2, at.y * 2)}`);
    } finally {
      await b.page('Emulation.setDeviceMetricsOverride', { width: 1000, height: 800, deviceScaleFactor: 1, mobile: false });
    }
  });

  await t.test('from a web server: the page names the copy beside it, not the path on the maker\'s disk', async () => {
    const elsewhere = scratchFolder('tx-web-maker-');
    writeBmp(path.join(elsewhere, 'start.bmp'), 30, 20, () => DONE);
    const { dir } = makePuzzle('served', ['--opening', path.join(elsewhere, 'start.bmp')]);
    fs.rmSync(elsewhere, { recursive: true });
    const server = await serve(dir), asked = server.asked;
    try {
      await b.navigate(server.url('Cat.html'));
      await b.waitFor(`${player}.phase === 'opening'`);
      assert.ok(!asked.includes(pathToFileURL(path.join(elsewhere, 'start.bmp')).pathname), 'the typed path is not asked for');
      assert.ok(asked.includes('/start.bmp'), `the file beside the page is: ${asked}`);
      const box = await b.evaluate(`(() => { const r = ${player}.canvas.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
      assert.ok(near((await b.screenshot()).at(box.x, box.y), DONE), 'the opening picture is shown');
      await b.click(box.x, box.y);
      assert.equal(await b.evaluate(`${player}.phase`), 'preview');
    } finally {
      server.close();
    }
  });

  await t.test('a damaged save is ignored with a note on the console', async () => {
    const { page } = makePuzzle('damaged');
    await b.navigate(page);
    await b.waitFor(`${player}.phase === 'preview'`);
    await b.evaluate(`localStorage.setItem(${player}.store.key, '{"version":1,"pieces":[[0,')`);
    await b.navigate(page);
    await b.waitFor(`${player}.phase === 'preview'`);
    assert.ok(b.console.some((line) => line.startsWith('Tessellix: the saved progress is ignored')), b.console.join('\n'));
    assert.match(await b.evaluate(`${player}.status.textContent`), /saved game could not be read: a new game begins/);
    assert.equal(await b.evaluate(`localStorage.getItem(${player}.store.key)`), null, 'the damaged save is gone');
  });

  await t.test('a page whose picture is missing says so', async () => {
    const { dir, page } = makePuzzle('missing');
    fs.rmSync(path.join(dir, 'Cat.bmp'));
    await b.navigate(page);
    const text = await b.waitFor(`document.querySelector('.tessellix-message')?.textContent`);
    assert.equal(text, 'The puzzle picture "Cat.bmp" could not be loaded.');
  });
  await t.test('a picture and title of any language, over HTTP and by file://: standards mode, the picture shown', async () => {
    const title = 'Фото été — 猫 <b>&';
    const { dir, page } = makePuzzle('utf8', ['--title', title], { picture: 'Фото_été.bmp' });
    const server = await serve(dir);
    try {
      for (const url of [page, server.url('Фото_été.html')]) {
        await b.navigate(url);
        await b.waitFor(`${player}.phase === 'preview'`);
        assert.equal(await b.evaluate('document.compatMode'), 'CSS1Compat', url);
        assert.equal(await b.evaluate('document.characterSet'), 'UTF-8', url);
        assert.equal(await b.evaluate('document.title'), title, url);
        assert.equal(await b.evaluate(`${player}.box.querySelector('.tessellix-title').textContent`), title, url);
        await assertPictureShown(b);
      }
      assert.ok(server.asked.includes('/' + encodeURIComponent('Фото_été.bmp')), server.asked.join(' '));
    } finally {
      server.close();
    }
  });

  await t.test('a picture whose name holds "%", ":" or "\\" is shown by file:// and over HTTP', async () => {
    for (const picture of ['Gran%20Canaria.bmp', '50%.bmp', 'a:b.bmp', 'a\\b.bmp']) {
      const { dir, page } = makePuzzle('names', [], { picture });
      const server = await serve(dir);
      try {
        for (const url of [page, server.url(picture.replace(/\.bmp$/, '.html'))]) {
          await b.navigate(url);
          await b.waitFor(`['preview', 'failed'].includes(${player}.phase)`);
          assert.equal(await b.evaluate(`${player}.phase`), 'preview', `${picture} at ${url}`);
          await assertPictureShown(b);
        }
        assert.ok(server.asked.includes('/' + encodeURIComponent(picture)), server.asked.join(' '));
      } finally {
        server.close();
      }
    }
  });

  await t.test('markup in the params stays text; absurd counts are clamped; a script address is not followed', async () => {
    const { html, page } = makePuzzle('hostile', ['--title', '<img src=x onerror="window.hacked=1">',
      '--completion', 'javascript:window.hacked=2//www.x'], { width: 600, height: 480 });
    const text = fs.readFileSync(html, 'utf8').replace(/(name="columns" value=")\d+/, '$199999').replace(/(name="rows" value=")\d+/, '$1-7');
    fs.writeFileSync(html, text);
    await b.navigate(page);
    await b.waitFor(`${player}.phase === 'preview'`);
    assert.equal(await b.evaluate('document.title'), '<img src=x onerror="window.hacked=1">');
    assert.equal(await b.evaluate(`${player}.box.querySelectorAll('img').length`), 0, 'no element made of the title');
    assert.deepEqual(await b.evaluate(`[${player}.cut.columns, ${player}.cut.rows]`), [50, 1]);
    assert.equal(await b.evaluate(`${player}.address`), null);
    assert.ok(b.console.some((line) => line.includes('is not followed')), b.console.join('\n'));
    assert.equal(await b.evaluate('window.hacked'), undefined);
  });

  await t.test('the help reads at 4.5 : 1 or better, in a standards page and in a quirks-mode page', async () => {
    const { html, page } = makePuzzle('help');
    const quirks = html.replace(/\.html$/, '-old.html');
    fs.writeFileSync(quirks, fs.readFileSync(html, 'utf8').replace(/^<!DOCTYPE html>\r\n/, '').replace(/<meta[^>]*>\r\n/g, ''));
    for (const [url, mode] of [[page, 'CSS1Compat'], [pathToFileURL(quirks).href, 'BackCompat']]) {
      await b.navigate(url);
      await b.waitFor(`${player}.phase === 'preview'`);
      assert.equal(await b.evaluate('document.compatMode'), mode);
      await b.key('F1', 'F1');
      const colours = await b.evaluate(`(() => {
        const rgb = (text) => text.match(/[\\d.]+/g).map(Number);
        const help = ${player}.help, back = rgb(getComputedStyle(help).backgroundColor);
        const texts = [...help.querySelectorAll('*')].filter((e) => e.childElementCount === 0 && e.textContent.trim());
        return { back, texts: texts.map((e) => rgb(getComputedStyle(e).color)) };
      })()`);
      assert.ok(colours.back.length === 3 || colours.back[3] === 1, `an opaque box: ${colours.back}`);
      assert.ok(colours.texts.length >= 8);
      for (const colour of colours.texts) {
        const ratio = contrast(colour.slice(0, 3), colours.back.slice(0, 3));
        assert.ok(ratio >= 4.5, `${mode}: text ${colour} on ${colours.back}: ${ratio.toFixed(2)} : 1`);
      }
    }
  });

  await t.test('the board fills the window and fits it again when the window changes', async () => {
    const { page } = makePuzzle('resize');
    const fitsInside = async () => {
      const s = await state(b), c = (await b.evaluate(`${player}.probe()`)).canvas;
      const table = await b.evaluate(`${player}.table`);
      const a = toPage(s, table.x, table.y), z = toPage(s, table.x + table.w, table.y + table.h);
      // The whole table is in sight and touches two opposite sides of the canvas.
      assert.ok(a.x >= c.left - 0.5 && a.y >= c.top - 0.5 && z.x <= c.left + c.width + 0.5 && z.y <= c.top + c.height + 0.5);
      assert.ok(Math.abs(z.x - a.x - c.width) < 1 || Math.abs(z.y - a.y - c.height) < 1, 'fitted');
      return c;
    };
    try {
      await b.navigate(page);
      await b.waitFor(`${player}.phase === 'preview'`);
      const big = await fitsInside();
      assert.ok(big.width >= 1000 - 20 && big.height >= 800 - 120, `the canvas takes the window: ${big.width} x ${big.height}`);
      await b.page('Emulation.setDeviceMetricsOverride', { width: 700, height: 500, deviceScaleFactor: 1, mobile: false });
      await b.waitFor(`${player}.cssW < 700`);
      const small = await fitsInside();
      assert.ok(small.width <= 700 && small.height <= 500 && small.width >= 700 - 20, `${small.width} x ${small.height}`);
      assert.ok(await b.evaluate('document.documentElement.scrollHeight <= innerHeight'), 'the page does not scroll');
      assert.match(await b.evaluate(`${player}.bar.textContent`), /Click the picture to begin/);
    } finally {
      await b.page('Emulation.setDeviceMetricsOverride', { width: 1000, height: 800, deviceScaleFactor: 1, mobile: false });
    }
  });

  await t.test('a phone: two fingers pinch and pan, the buttons zoom and fit, and a 3 x 2 puzzle is solved by touch and played again', async () => {
    await b.page('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
    await b.page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
    try {
      const { page } = makePuzzle('pinch', ['--prescrambled']);
      await b.navigate(page);
      await b.waitFor(`${player}.phase === 'playing'`);
      const c = (await b.evaluate(`${player}.probe()`)).canvas;
      assert.ok(c.width >= 390 - 20 && c.height >= 844 * 0.75, `the puzzle takes the screen: ${c.width} x ${c.height}`);
      const buttons = await b.evaluate(`[...${player}.bar.querySelectorAll('button')].filter((e) => e.offsetParent)
        .map((e) => { const r = e.getBoundingClientRect(); return [e.title, r.width, r.height, r.bottom]; })`);
      assert.equal(buttons.length, 8, buttons.join(' '));
      for (const [name, w, h, bottom] of buttons) {
        assert.ok(w >= 44 && h >= 44, `${name}: ${w} x ${h}`);
        assert.ok(bottom <= c.top + 0.5, `${name} keeps off the board`);
      }

      let s = await state(b);
      const fit = s.view.s, mid = { x: c.left + c.width / 2, y: c.top + c.height / 2 };
      const model = { x: (mid.x - s.origin.x) / fit, y: (mid.y - s.origin.y) / fit };
      const fingers = (d, shift = 0) => [{ x: mid.x - d / 2 + shift, y: mid.y }, { x: mid.x + d / 2 + shift, y: mid.y }];
      await touches(b, [fingers(60), fingers(80), fingers(100), fingers(120)]);
      s = await state(b);
      assert.ok(Math.abs(s.view.s / fit - 2) < 1e-6, `the pinch doubles the zoom: ${s.view.s / fit}`);
      const under = toPage(s, model.x, model.y);
      assert.ok(Math.abs(under.x - mid.x) < 0.5 && Math.abs(under.y - mid.y) < 0.5, 'about the midpoint');
      await touches(b, [fingers(120), fingers(120, -20), fingers(120, -40)]);
      const panned = await state(b);
      assert.ok(Math.abs(panned.origin.x - (s.origin.x - 40)) < 0.5 && panned.view.s === s.view.s, 'two fingers pan');

      const zoomed = panned.view.s;
      // Buttons are clicked (a tap that the loaded test machine delays may count as a long press).
      await b.click(...Object.values(await centreOf(b, 'button[title^="Zoom out"]')));
      assert.ok(Math.abs((await state(b)).view.s - zoomed / 1.25) < 1e-9, 'zoom out');
      await b.click(...Object.values(await centreOf(b, 'button[title^="Zoom in"]')));
      assert.ok(Math.abs((await state(b)).view.s - zoomed) < 1e-9, 'zoom in');
      await b.click(...Object.values(await centreOf(b, 'button[title^="Fit"]')));
      assert.equal((await state(b)).view.s, fit, 'fit');

      const solvable = makePuzzle('touch-solve', ['--columns', '3', '--rows', '2', '--prescrambled']);
      await b.navigate(solvable.page);
      await b.waitFor(`${player}.phase === 'playing'`);
      for (let guard = 0; guard < 12 && (s = await state(b)).phase === 'playing'; ++guard)
        await dragTopmostHome(b, s, (from, to) => b.touchDrag(from, to));
      assert.equal((await state(b)).phase, 'solved');
      await b.waitFor(`${player}.phase === 'complete'`, 5000);
      assert.match(await b.evaluate(`${player}.status.textContent`), /^Solved in 0:\d\d$/, 'the time stays in the bar');
      await b.click(...Object.values(await centreOf(b, '.tessellix-again')));
      s = await state(b);
      assert.equal(s.phase, 'playing');
      for (const p of s.pieces) {
        assert.ok(!p.placed, 'every piece loose again');
        assert.ok(p.x >= s.W || p.x + p.home.w <= 0 || p.y >= s.H || p.y + p.home.h <= 0, 'scattered off the board');
      }
      assert.match(await b.evaluate(`${player}.status.textContent`), /^0:0\d · placed 0 of 6$/);
    } finally {
      await b.page('Emulation.setTouchEmulationEnabled', { enabled: false });
      await b.page('Emulation.setDeviceMetricsOverride', { width: 1000, height: 800, deviceScaleFactor: 1, mobile: false });
    }
  });
  await t.test('a phone held upright: the table fills the screen, every piece starts in sight, touch words, ' +
    'edges and start over by buttons a screen reader names, the title follows the game', async () => {
    await b.page('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
    await b.page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
    try {
      const { page } = makePuzzle('upright', ['--columns', '3', '--rows', '2']);
      await b.navigate(page);
      await b.waitFor(`${player}.phase === 'preview'`);
      assert.equal(await b.evaluate(`${player}.status.textContent`), 'Tap the picture to begin');
      assert.equal(await b.evaluate('document.title'), 'Tessellix Puzzle - Tap to Begin');
      await b.click(...Object.values(await centreOf(b, 'button[title^="Help"]')));
      const help = await b.evaluate(`${player}.help.textContent`);
      for (const words of ['Two fingers', 'Edges', 'start over', 'hold to see the picture'])
        assert.ok(help.includes(words), `"${words}" in the help: ${help}`);
      assert.ok(!/\bF1\b|Wheel|Space/.test(help), `no keys in a touch screen's help: ${help}`);
      await b.click(...Object.values(await centreOf(b, 'button[title^="Help"]')));

      // The buttons by the names a screen reader reads.
      const { root } = await b.page('DOM.getDocument', { depth: 0 });
      const named = async (name) => (await b.page('Accessibility.queryAXTree',
        { nodeId: root.nodeId, accessibleName: name, role: 'button' })).nodes;
      for (const name of ['Edge pieces only (E)', 'Start over: a new scatter, the progress cleared (N)'])
        assert.equal((await named(name)).length, 1, name);

      let s = await state(b);
      await b.touchDrag(s.origin, s.origin, 1);  // a tap
      await b.waitFor(`${player}.phase === 'playing'`);
      assert.equal(await b.evaluate('document.title'), 'Tessellix Puzzle - placed 0 of 6');
      assert.equal(await b.evaluate(`${player}.title.textContent`), 'Tessellix Puzzle');
      // The whole table fills the canvas, and every piece, tabs and all, lies in sight.
      const inSight = () => b.evaluate(`(() => {
        const p = ${player}, g = p.game, probe = p.probe(), c = probe.canvas, t = p.table, out = [];
        const a = probe.toPage(t.x, t.y), z = probe.toPage(t.x + t.w, t.y + t.h);
        for (let q = 0; q < p.cut.count; ++q) {
          const e = g.homeError(q), bd = p.cut.bounds[q];
          const from = probe.toPage(bd.x + e.x, bd.y + e.y), to = probe.toPage(bd.x + e.x + bd.w, bd.y + e.y + bd.h);
          if (from.x < c.left - 0.5 || from.y < c.top - 0.5 || to.x > c.left + c.width + 0.5 || to.y > c.top + c.height + 0.5)
            out.push(q);
        }
        return { out, table: [a.x - c.left, a.y - c.top, z.x - a.x - c.width, z.y - a.y - c.height] };
      })()`);
      let sight = await inSight();
      assert.ok(sight.table.every((v) => Math.abs(v) < 1), `the table fills the canvas: ${sight.table}`);
      assert.deepEqual(sight.out, [], 'pieces partly out of sight');

      const edges = await centreOf(b, 'button[title^="Edge pieces"]');
      await b.click(edges.x, edges.y);
      assert.equal(await b.evaluate(`${player}.edgesOnly`), true);
      assert.equal(await b.evaluate(`${player}.buttons.edges.getAttribute('aria-pressed')`), 'true');
      await b.click(edges.x, edges.y);
      assert.equal(await b.evaluate(`${player}.edgesOnly`), false);

      // Start over asks first: declined, nothing changes; accepted, a new scatter.
      await dragTopmostHome(b, await state(b), (from, to) => b.touchDrag(from, to));
      s = await state(b);
      const placed = s.pieces.filter((p) => p.placed).length;
      assert.ok(placed >= 1);
      await b.waitFor(`document.title === 'Tessellix Puzzle - placed ${placed} of 6'`);
      const startOver = await centreOf(b, 'button[title^="Start over"]');
      for (const accept of [false, true]) {
        const asked = b.waitForEvent('Page.javascriptDialogOpening');
        const clicked = b.click(startOver.x, startOver.y);
        assert.match((await asked).message, /^Start over\?/);
        await b.page('Page.handleJavaScriptDialog', { accept });
        await clicked;
        const after = await state(b);
        if (!accept) assert.deepEqual(after.pieces, s.pieces, 'declined: the game stays');
        else assert.equal(after.pieces.filter((p) => p.placed).length, 0, 'accepted: every piece loose again');
      }
      assert.deepEqual((await inSight()).out, [], 'pieces partly out of sight after starting over');

      for (let guard = 0; guard < 12 && (s = await state(b)).phase === 'playing'; ++guard)
        await dragTopmostHome(b, s, (from, to) => b.touchDrag(from, to));
      assert.equal(s.phase, 'solved');
      assert.match(await b.evaluate('document.title'), /^Tessellix Puzzle - Solved in 0:\d\d$/);
    } finally {
      await b.page('Emulation.setTouchEmulationEnabled', { enabled: false });
      await b.page('Emulation.setDeviceMetricsOverride', { width: 1000, height: 800, deviceScaleFactor: 1, mobile: false });
    }
  });

  await t.test('a phone zoomed in far: after drags among the pieces, the canvas equals a fresh drawing', async () => {
    await b.page('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
    await b.page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
    try {
      const { page } = makePuzzle('stray', ['--columns', '12', '--rows', '8', '--prescrambled'], { width: 960, height: 720 });
      await b.navigate(page);
      await b.waitFor(`${player}.phase === 'playing' && ${player}.renderer.atlas?.ready`);
      // Zoomed in about the topmost piece until a cell is more than half the screen wide: six
      // canvas pixels of the scene for every pixel of the atlas.
      await b.evaluate(`(() => { const p = ${player}, g = p.game, q = g.groups.get(g.order[g.order.length - 1]).pieces[0];
        const h = p.cut.home(q), v = p.view;
        p.zoom(3 / v.s, (g.x[q] + h.w / 2) * v.s + v.ox, (g.y[q] + h.h / 2) * v.s + v.oy); })()`);
      await b.waitFor(`performance.now() - ${player}.zoomedAt > 400 && !${player}.renderer.job && ${player}.canvas.style.transform === ''`);
      // (Canvases take at most two device pixels per CSS pixel.)
      assert.equal(await b.evaluate(`${player}.renderer.scene.k / ${player}.renderer.atlas.k`), 6);
      // Pieces in sight, dragged by touch a little way, over and off their neighbours.
      let moves = 0;
      for (; moves < 8; ++moves) {
        const middles = await middlesInSight(b);
        if (!middles.length) break;
        const { at } = middles[moves % middles.length];
        await b.touchDrag(at, { x: at.x + (moves % 2 ? -37 : 41), y: at.y + (moves % 3 ? 29 : -23) }, 6);
        await b.waitFor(`${player}.renderer.lifted < 0 && !${player}.renderer.job`);
      }
      assert.equal(moves, 8, 'pieces in sight to drag');
      const differ = await freshDifference(b);
      assert.ok(differ < 40, `${differ} pixels differ from a fresh drawing`);
    } finally {
      await b.page('Emulation.setTouchEmulationEnabled', { enabled: false });
      await b.page('Emulation.setDeviceMetricsOverride', { width: 1000, height: 800, deviceScaleFactor: 1, mobile: false });
    }
  });

  await t.test('while a zoom goes on, the last frame is scaled to the view by the compositor and replaced once the zoom settles', async () => {
    const { page } = makePuzzle('composited', ['--columns', '4', '--rows', '2', '--prescrambled']);
    await b.navigate(page);
    await b.waitFor(`${player}.phase === 'playing' && ${player}.renderer.shown && !${player}.renderer.job`);
    // Zoomed about a point off the middle, the settling held back: the canvas keeps its frame.
    await b.evaluate(`(() => { const p = ${player}; p.zoom(1.25 ** 2, p.cssW / 3, p.cssH / 3);
      clearTimeout(p.settleTimer); p.zoomedAt = Infinity; })()`);
    await b.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))');
    assert.match(await b.evaluate(`${player}.canvas.style.transform`), /scale\(1\.56/);
    // Each uncovered piece's middle, where the view has it now, shows the piece's colour.
    const s = await state(b);
    const middles = await middlesInSight(b);
    assert.ok(middles.length >= 2, `${middles.length} pieces in sight`);
    let shot = await b.screenshot();
    for (const { at, home } of middles)
      assert.ok(near(shot.at(at.x, at.y), quadrant(home.x, home.y, s.W, s.H)), `mid-zoom at ${at.x}, ${at.y}: ${shot.at(at.x, at.y)}`);
    // Settled: the scene at the new scale is drawn on the canvas, which is no longer moved.
    await b.evaluate(`(${player}.zoomedAt = 0, ${player}.requestRender())`);
    await b.waitFor(`!${player}.renderer.job && ${player}.canvas.style.transform === ''`);
    shot = await b.screenshot();
    for (const { at, home } of middles)
      assert.ok(near(shot.at(at.x, at.y), quadrant(home.x, home.y, s.W, s.H)), `settled at ${at.x}, ${at.y}: ${shot.at(at.x, at.y)}`);
  });

  await t.test('a picture larger than the atlas holds is let go once its copy at the atlas\'s size is made; zoomed in, ' +
    'the pieces on screen are drawn from a finer copy, which goes once they are', async () => {
    // Stripes 2 pixels wide: the atlas (a million pixels of a 4.3 MP picture) blurs them, a finer copy keeps them.
    const stripes = (x) => ((x >> 1) & 1 ? [235, 235, 235] : [20, 20, 20]);
    const { dir, page } = makePuzzle('finer', ['--columns', '4', '--rows', '2', '--prescrambled'],
      { width: 2400, height: 1800, colour: stripes });
    const server = await serve(dir);
    // Every bitmap the page decodes, kept aside; by file://, no fetch, as browsers that do not fetch files.
    const { identifier } = await b.page('Page.addScriptToEvaluateOnNewDocument', { source: `window.decoded = [];
      const decode = createImageBitmap; window.createImageBitmap = (...a) => decode(...a).then((m) => (decoded.push(m), m));
      if (location.protocol === 'file:') window.fetch = () => Promise.reject(new TypeError('files are not fetched'));` });
    try {
      // Over HTTP the picture is fetched and decoded as a bitmap; by file:// it is loaded as an image.
      for (const [how, address, bitmaps] of [['over HTTP', server.url('Cat.html'), 1], ['by file://', page, 0]]) {
        await b.navigate(address);
        await b.evaluate('localStorage.clear()');
        await b.navigate(address);
        await b.waitFor(`${player}.phase === 'playing' && ${player}.renderer.atlas?.ready && !${player}.renderer.job && ` +
          `${player}.picture instanceof HTMLCanvasElement`);
        const kept = await b.evaluate(`[${player}.picture.width, ${player}.picture.height, ...decoded.map((m) => m.width)]`);
        assert.ok(kept[0] * kept[1] <= 1.01e6 && kept[0] > 1100, `${how}: the copy, a million pixels: ${kept}`);
        assert.deepEqual(kept.slice(2), Array(bitmaps).fill(0), `${how}: the decoded picture is closed`);
        // Zoomed in to the largest scale about the topmost piece.
        await b.evaluate(`(() => { const p = ${player}, g = p.game, q = g.groups.get(g.order[g.order.length - 1]).pieces[0];
          const h = p.cut.home(q), v = p.view;
          p.zoom(100, (g.x[q] + h.w / 2) * v.s + v.ox, (g.y[q] + h.h / 2) * v.s + v.oy); })()`);
        await b.waitFor(`performance.now() - ${player}.zoomedAt > 400 && ${player}.renderer.detail && ${player}.renderer.detailShown && ` +
          `!${player}.renderer.job && ${player}.canvas.style.transform === ''`, 20000);
        // A line across the middle of the topmost piece: as the canvas shows it, and as the atlas alone draws it.
        const seen = await b.evaluate(`(() => { const p = ${player}, r = p.renderer, g = p.game, d = r.detail;
          const q = g.groups.get(g.order[g.order.length - 1]).pieces[0], h = p.cut.home(q), v = p.view, k = p.dpr;
          const x = Math.round(((g.x[q] + h.w / 2) * v.s + v.ox) * k), y = Math.round(((g.y[q] + h.h / 2) * v.s + v.oy) * k);
          // The share of the line's pixels that show the stripe of the picture's pixel they stand for.
          const e = g.homeError(q);
          const spread = (ctx) => { const line = ctx.getImageData(x - 100, y, 200, 1).data; let right = 0;
            for (let i = 0; i < 200; ++i) {
              const px = Math.floor(((x - 100 + i + 0.5) / k - v.ox) / v.s - e.x), want = (px >> 1) & 1 ? 235 : 20;
              if (Math.abs(line[4 * i] - want) < 60) ++right;
            }
            return right / 200; };
          const atlasOnly = document.createElement('canvas');
          atlasOnly.width = p.canvas.width; atlasOnly.height = p.canvas.height;
          const ctx = atlasOnly.getContext('2d');
          r.modelTransform(ctx);
          r.atlas.draw(ctx, q, e.x, e.y);
          return { shown: spread(p.canvas.getContext('2d')), atlas: spread(ctx), detailK: d.k, atlasK: r.atlas.k,
            has: d.slots.has(q), decoded: decoded.map((m) => m.width) }; })()`);
        assert.ok(seen.has && seen.detailK >= 2 * seen.atlasK, `${how}: the finer copy holds the piece at ${seen.detailK} (atlas ${seen.atlasK})`);
        assert.ok(seen.shown > 0.75, `${how}: the stripes are shown: ${seen.shown} of the line's pixels right`);
        assert.ok(seen.atlas < seen.shown - 0.3, `${how}: finer than the atlas draws them: ${seen.atlas} of its pixels right`);
        assert.deepEqual(seen.decoded, Array(bitmaps + 1).fill(0), `${how}: one more decode, closed once its pieces are cut from it`);
      }
    } finally {
      await b.page('Page.removeScriptToEvaluateOnNewDocument', { identifier });
      server.close();
    }
  });

  await t.test('an atlas drawn a lot of pieces at a time between frames equals one drawn at once', async () => {
    const { page } = makePuzzle('atlas-steps', ['--columns', '30', '--rows', '20', '--prescrambled']);
    await b.navigate(page);
    await b.waitFor(`${player}.phase === 'playing' && ${player}.renderer.atlas?.ready`);
    const result = await b.evaluate(`(() => {
      const p = ${player}, Atlas = p.renderer.atlas.constructor, k = 2;
      const stepped = new Atlas(p.cut, p.picture, k), whole = new Atlas(p.cut, p.picture, k);
      let steps = 0;
      while (!stepped.build(0)) ++steps;
      whole.finish();
      let differ = 0, painted = 0, most = 0;
      stepped.layers.forEach((layer, i) => {
        const a = layer.getContext('2d').getImageData(0, 0, layer.width, layer.height).data;
        const b = whole.layers[i].getContext('2d').getImageData(0, 0, layer.width, layer.height).data;
        for (let j = 0; j < a.length; ++j) {
          most = Math.max(most, Math.abs(a[j] - b[j]));
          if (Math.abs(a[j] - b[j]) > 32) ++differ;
        }
        for (let j = 3; j < a.length; j += 4) if (a[j]) ++painted;
      });
      return { steps, differ, most, painted, pixels: stepped.layers[0].width * stepped.layers[0].height };
    })()`);
    assert.ok(result.steps >= 8, `${result.steps} steps`);
    assert.ok(result.painted > 0.9 * result.pixels, `the four layers cover the picture: ${result.painted} of ${result.pixels}`);
    // Filled apart, the edges may be smoothed a step differently.
    assert.equal(result.differ, 0, `${result.differ} values differ by more than 32; the most: ${result.most}`);
  });

  await t.test('frames composited from the cached scene and the lifted group equal a fresh drawing', async () => {
    const { page } = makePuzzle('caches', ['--columns', '8', '--rows', '6', '--prescrambled'], { width: 480, height: 360 });
    await b.navigate(page);
    await b.waitFor(`${player}.phase === 'playing'`);
    const compare = () => freshDifference(b);
    let s = await state(b);
    const c = (await b.evaluate(`${player}.probe()`)).canvas;
    for (let i = 0; i < 3; ++i)
      await b.page('Input.dispatchMouseEvent', { type: 'mouseWheel', x: c.left + c.width / 3, y: c.top + c.height / 3, deltaX: 0, deltaY: -100 });
    // Mid-zoom the scene is stretched; settled, it is drawn anew at the new scale.
    await b.waitFor(`performance.now() - ${player}.zoomedAt > 400 && !${player}.renderer.job`);
    { const differ = await compare(); assert.ok(differ < 40, `after a zoom: ${differ} pixels differ`); }
    const empty = await b.evaluate(`(() => { const p = ${player}, r = p.canvas.getBoundingClientRect();
      for (let y = 20; y < r.height; y += 9) for (let x = 20; x < r.width; x += 9)
        if (p.game.pieceAt(p.toModel(x, y)) < 0) return { x: r.left + x, y: r.top + y }; })()`);
    await b.drag(empty, { x: empty.x - 250, y: empty.y - 150 }, 10);
    await b.waitFor(`!${player}.renderer.job`);
    { const differ = await compare(); assert.ok(differ < 40, `after a pan: ${differ} pixels differ`); }
    // Back to the whole table, a loose piece taken by its cell's middle.
    await b.key('0', 'Digit0');
    await b.waitFor(`performance.now() - ${player}.zoomedAt > 400 && !${player}.renderer.job`);
    const { from, group } = await b.evaluate(`(() => { const p = ${player}, g = p.game, r = p.canvas.getBoundingClientRect();
      for (let q = 0; q < p.cut.count; ++q) {
        const h = p.cut.home(q), m = { x: g.x[q] + h.w / 2, y: g.y[q] + h.h / 2 }, at = p.probe().toPage(m.x, m.y);
        if (!g.group(q).placed && at.x > r.left + 40 && at.y > r.top + 40 && at.x < r.right - 40 && at.y < r.bottom - 40 &&
            g.pieceAt(m) === q) return { from: at, group: g.groupOf[q] };
      } })()`);
    await b.mouse('mouseMoved', from.x, from.y, 0);
    await b.mouse('mousePressed', from.x, from.y, 1);
    await b.mouse('mouseMoved', from.x + 37, from.y + 23, 1);
    await b.evaluate('new Promise(requestAnimationFrame)');
    assert.equal(await b.evaluate(`${player}.renderer.lifted`), group, 'the group is lifted');
    { const differ = await compare(); assert.ok(differ < 40, `while a group is dragged: ${differ} pixels differ`); }
    // Dropped, it goes back into the scene, which is drawn anew only around it.
    await b.mouse('mouseReleased', from.x + 37, from.y + 23, 0);
    await b.waitFor(`${player}.renderer.lifted < 0 && !${player}.renderer.job`);
    { const differ = await compare(); assert.ok(differ < 40, `after the group is dropped: ${differ} pixels differ`); }
  });
});
