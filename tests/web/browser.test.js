// puzzle.js in headless Chromium, on pages made by `tessellix-cli make --build web`.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const http = require('node:http');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { Browser, writeBmp } = require('./support/browser');

const root = path.join(__dirname, '../..');
const cli = process.env.TX_CLI || path.join(root, 'build/program/tessellix-cli');
const required = process.env.TX_REQUIRE_BROWSER === '1';
const missing = !Browser.available() ? 'no chromium' : !fs.existsSync(cli) ? `no ${cli}` : '';
if (missing && required) throw new Error(`browser tests cannot run: ${missing}`);
const skip = missing ? `browser tests skipped: ${missing}` : false;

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

function makePuzzle(name, flags = [], { width = 240, height = 180 } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `tx-web-${name}-`));
  const picture = path.join(dir, 'Cat.bmp');
  writeBmp(picture, width, height, (x, y) => quadrant(x, y, width, height));
  execFileSync(cli, ['make', '--picture', picture, '--build', 'web', ...flags],
    { stdio: 'pipe', env: { ...process.env, XDG_CACHE_HOME: path.join(dir, 'cache') } });
  return { dir, page: pathToFileURL(path.join(dir, 'Cat.html')).href };
}

const near = (got, want, tolerance = 6) => want.every((v, i) => Math.abs(got[i] - v) <= tolerance);
const player = 'Tessellix.players[0]';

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

  await t.test('scripted drags solve the puzzle; completion shows the completion picture; progress is kept meanwhile', async () => {
    const { dir } = makePuzzle('solve-setup');
    writeBmp(path.join(dir, 'done.bmp'), 60, 40, () => DONE);
    // The completion picture named by a path on "the maker's disk": found beside the page by its name.
    const elsewhere = fs.mkdtempSync(path.join(os.tmpdir(), 'tx-web-maker-'));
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
    await new Promise((r) => setTimeout(r, 1300));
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
    assert.equal(await b.evaluate(`localStorage.getItem(${player}.storageKey)`), null, 'a solved puzzle keeps no save');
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
    assert.match(await b.evaluate(`${player}.help.textContent`), /start over/);
    await b.page('Emulation.setTouchEmulationEnabled', { enabled: false });
  });

  await t.test('the opening picture comes first; the sound, found beside the page, starts on the first click', async () => {
    const elsewhere = fs.mkdtempSync(path.join(os.tmpdir(), 'tx-web-maker-'));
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

  await t.test('from a web server: a path of the maker\'s disk is looked up beside the page', async () => {
    const elsewhere = fs.mkdtempSync(path.join(os.tmpdir(), 'tx-web-maker-'));
    writeBmp(path.join(elsewhere, 'start.bmp'), 30, 20, () => DONE);
    const { dir } = makePuzzle('served', ['--opening', path.join(elsewhere, 'start.bmp')]);
    fs.rmSync(elsewhere, { recursive: true });
    const asked = [];
    const server = http.createServer((request, response) => {
      asked.push(request.url);
      const file = path.join(dir, decodeURIComponent(new URL(request.url, 'http://x').pathname));
      if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) return response.writeHead(404).end();
      response.writeHead(200).end(fs.readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    try {
      await b.navigate(`http://127.0.0.1:${server.address().port}/Cat.html`);
      await b.waitFor(`${player}.phase === 'opening'`);
      assert.ok(asked.includes(pathToFileURL(path.join(elsewhere, 'start.bmp')).pathname), 'the typed path was tried first');
      assert.ok(asked.includes('/start.bmp'), `then the file beside the page: ${asked}`);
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
    await b.evaluate(`localStorage.setItem(${player}.storageKey, '{"version":1,"pieces":[[0,')`);
    await b.navigate(page);
    await b.waitFor(`${player}.phase === 'preview'`);
    assert.ok(b.console.some((line) => line.startsWith('Tessellix: the saved progress is ignored')), b.console.join('\n'));
  });

  await t.test('a page whose picture is missing says so', async () => {
    const { dir, page } = makePuzzle('missing');
    fs.rmSync(path.join(dir, 'Cat.bmp'));
    await b.navigate(page);
    const text = await b.waitFor(`document.querySelector('.tessellix-message')?.textContent`);
    assert.equal(text, 'The puzzle picture "Cat.bmp" could not be loaded.');
  });
});
