// The web player's figures in headless Chromium on a phone (390 x 844 CSS
// pixels, 3 device pixels to one, touch), the CPU throttled 4 x (standing
// for a mid-range phone), on a 24 MP JPEG cut into 50 x 40 pieces, and the
// same picture cut into 10 x 8. Each figure is measured for today's
// puzzle.js (the one of an earlier commit, checked out from git into a
// temporary folder and played on the page as that maker wrote it) and for
// the new one, in turns in the same run, and printed beside its goal:
//   - load to the picture shown: the frame that draws it, once its pixels
//     are there (a canvas only records what is drawn on it, and decodes and
//     rasterises when the frame is painted: the first frame after the player
//     has drawn reads a pixel back, which does that work then);
//   - tap to the first play frame drawn, the tap given as soon as the
//     picture is shown and the player takes taps; load to the first play
//     frame, less the bench's own delay between those and its tap (so: a
//     friend who taps the moment the picture can be tapped); at 10 x 8, the
//     picture shown to the first play frame;
//   - pan frames (one finger on the table), pinch-zoom frames (every frame
//     drawn while two fingers zoom, the redraws when the zoom settles
//     included) and frames while a 100-piece group is dragged by a finger;
//     every frame reads a pixel back, so that its time is the whole cost of
//     drawing it. Beside them, the longest task of the page's thread while
//     the view zooms (the Long Tasks API reports those over 50 ms).
// And the memory each player holds in play on that phone: in a browser of
// its own for each, once the first play frame is drawn and again zoomed in
// six notches, after a garbage collection:
//   - the pixels of every canvas the page has drawn on, every ImageBitmap
//     and every <img> it made that are still alive, at 4 bytes a pixel
//     (the page's objects are counted through wrapped constructors);
//   - the proportional set size of the page's renderer process and of the
//     GPU process (which composites, without a GPU, in memory), from
//     /proc/PID/smaps_rollup, and the page's JavaScript heap.
// Run: node bench/web_bench.js BUILD_DIR [--base REV] [--runs N] [--rates 4] [--parts frames,memory] [--sites today,new]
//   REV: the commit whose puzzle.js is "today" (default 1d7ef31, before the
//   first play frame was drawn without waiting for the piece atlas).
// Never a timed unit test; the machine's load is printed beside the figures.
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { Browser } = require('../tests/web/support/browser');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args.splice(at, 2)[1] : fallback;
};
const base = option('--base', '1d7ef31');
const runs = Number(option('--runs', '3'));
const rates = option('--rates', '4').split(',').map(Number);
const parts = option('--parts', 'frames,memory').split(',');
const sites = option('--sites', 'today,new').split(',');
const build = path.resolve(args[0] || path.join(__dirname, '../build'));
const root = path.join(__dirname, '..');
const cli = path.join(build, 'program/tessellix-cli');
const player = 'Tessellix.players[0]';
const PHONE = { width: 390, height: 844, scale: 3 };
const MB = 2 ** 20;
// The goals: times in ms at 4 x, memory in bytes.
const GOALS = { tap: 400, load: 2500, small: 800, pan: 16, zoom: 16, drag: 6, renderer: 220 * MB, pixels: 64 * MB };

// A photograph-like 6000 x 4000 JPEG (a plasma fractal), made once and kept in the build folder.
function bigJpeg() {
  const file = path.join(build, 'bench/web-24mp.jpg');
  if (!fs.existsSync(file)) {
    console.log('making a 6000 x 4000 JPEG with ImageMagick (once; kept as build/bench/web-24mp.jpg) ...');
    fs.mkdirSync(path.dirname(file), { recursive: true });
    execFileSync('convert', ['-size', '6000x4000', '-seed', '7', 'plasma:fractal', '-blur', '0x2', '-quality', '90', file]);
  }
  return file;
}

// Two sites, today's pages and player and the new ones, each with the
// picture cut 50 x 40 (Big.html) and 10 x 8 (Small.html).
function makeSites(dir) {
  const jpeg = bigJpeg();
  const made = path.join(dir, 'made');
  fs.mkdirSync(made);
  fs.copyFileSync(jpeg, path.join(made, 'Big.jpg'));
  const make = (page, columns, rows) => execFileSync(cli, ['make', '--picture', path.join(made, 'Big.jpg'), '--build', 'web',
    '--columns', String(columns), '--rows', String(rows), '--save-to', path.join(made, page)],
  { stdio: 'pipe', env: { ...process.env, XDG_CACHE_HOME: path.join(dir, 'cache') } });
  make('Big.html', 50, 40);
  make('Small.html', 10, 8);
  const pages = ['Big.html', 'Small.html'].map((page) => [page, fs.readFileSync(path.join(made, page), 'utf8')]);
  const site = (name, files) => {
    fs.mkdirSync(path.join(dir, name));
    fs.copyFileSync(jpeg, path.join(dir, name, 'Big.jpg'));
    for (const [file, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name, file), text);
  };
  site('new', { ...Object.fromEntries(pages), 'puzzle.js': fs.readFileSync(path.join(made, 'puzzle.js')) });
  site('today', { ...Object.fromEntries(pages), 'puzzle.js': execFileSync('git', ['-C', root, 'show', `${base}:companions/web/puzzle.js`]) });
}

function serve(dir) {
  const server = http.createServer((request, response) => {
    const file = path.join(dir, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) return response.writeHead(404).end();
    const type = { '.html': 'text/html', '.js': 'text/javascript', '.jpg': 'image/jpeg' }[path.extname(file)];
    response.writeHead(200, { 'content-type': type, 'cache-control': 'no-store' }).end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const sorted = (values) => values.slice().sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
const p95 = (values) => sorted(values)[Math.min(values.length - 1, Math.floor(0.95 * values.length))];

// The first frame after the player has drawn the picture reads a pixel of
// its canvas: then the picture is decoded and its pixels are there. The
// first frame after that in which the player takes a tap (its phase is
// 'preview') is noted too. Every frame the player draws is timed, with a
// pixel read back, and the first play frame after a tap is noted.
const WATCH = `(() => {
  let timed = false;
  const watch = () => {
    const p = window.Tessellix && Tessellix.players[0];
    if (p && !timed && p.renderer) {
      timed = true;
      const draw = Object.getPrototypeOf(p).render.bind(p);
      p.times = []; p.tapAt = 0; p.playFrameAt = 0; p.longTasks = [];
      new PerformanceObserver((list) => { for (const e of list.getEntries()) p.longTasks.push(e.duration); }).observe({ type: 'longtask' });
      addEventListener('pointerdown', () => { if (!p.tapAt) p.tapAt = performance.now(); }, true);
      p.render = () => { const t = performance.now(); draw(); p.canvas.getContext('2d').getImageData(0, 0, 1, 1);
        const now = performance.now(); p.times.push(now - t);
        if (p.phase === 'playing' && p.tapAt && !p.playFrameAt) p.playFrameAt = now; };
    }
    if (p && p.shownAt && !window.paintedAt) {
      p.canvas.getContext('2d').getImageData(0, 0, 1, 1);
      window.paintedAt = performance.now();
    }
    if (window.paintedAt && p.phase === 'preview') { window.readyAt = performance.now(); return; }
    requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch); })()`;

// A 24 MP page may take long to load on a loaded machine.
async function navigate(b, url) {
  const loaded = b.waitForEvent('Page.loadEventFired', () => true, 180000);
  await b.page('Page.navigate', { url });
  await loaded;
}

// The phone: its screen, touch, and the page's own watch from its first script on.
async function phone() {
  const b = await Browser.launch({ width: PHONE.width, height: PHONE.height, scale: PHONE.scale });
  await b.page('Emulation.setDeviceMetricsOverride',
    { width: PHONE.width, height: PHONE.height, deviceScaleFactor: PHONE.scale, mobile: true });
  await b.page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  return b;
}

const frame = (b) => b.evaluate('new Promise(requestAnimationFrame)');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const touch = (b, type, points) => b.page('Input.dispatchTouchEvent', { type,
  touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i + 1, radiusX: 2, radiusY: 2, force: 1 })) });
const tap = async (b, at) => { await touch(b, 'touchStart', [at]); await touch(b, 'touchEnd', []); };
const frameTimes = async (b, act) => {
  await b.evaluate(`${player}.times = []`);
  await act();
  return b.evaluate(`${player}.times`);
};
// Polls often: the time between the page being ready and the bench's tap is taken off the load figure.
async function waitFor(b, expression, ms) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await b.evaluate(expression).catch(() => undefined);
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
    await pause(5);
  }
}

// The picture shown, and a tap on it as soon as the player takes one: the times to the first play frame.
async function loadAndTap(b, url) {
  await navigate(b, url);
  await waitFor(b, 'window.readyAt', 180000);
  const view = await b.evaluate(`(() => { const r = ${player}.canvas.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  await tap(b, view);
  await waitFor(b, `${player}.playFrameAt`, 60000);
  const t = await b.evaluate(`({ shown: paintedAt, ready: readyAt, tap: ${player}.tapAt, play: ${player}.playFrameAt })`);
  return { view, shown: t.shown, tap: t.play - t.tap, load: t.play - (t.tap - t.ready), afterShown: t.play - (t.tap - t.ready) - t.shown };
}

// The next load starts from the whole picture again, not from this game:
// nothing is saved when the page goes (both players save only in play).
const forget = (b) => b.evaluate(`(clearTimeout(${player}.saveTimer), ${player}.phase = 'failed', localStorage.clear())`);

async function measurePlayer(b, url, smallUrl) {
  const small = await loadAndTap(b, smallUrl);
  await forget(b);
  const out = await loadAndTap(b, url);
  out.small = small.afterShown;
  const { view } = out;
  await pause(500);  // what is left of the atlas, built between frames

  // Zoom: two fingers spread about the middle, and closed again.
  const fingers = (d) => [{ x: view.x - d / 2, y: view.y }, { x: view.x + d / 2, y: view.y }];
  const pinch = async (from, to) => {
    await touch(b, 'touchStart', fingers(from));
    for (let i = 1; i <= 12; ++i) { await touch(b, 'touchMove', fingers(from + (to - from) * i / 12)); await frame(b); }
    await touch(b, 'touchEnd', []);
    await pause(300);
    await frame(b);
    await frame(b);
  };
  await b.evaluate(`${player}.longTasks = []`);
  out.zoom = await frameTimes(b, async () => { await pinch(80, 240); await pinch(240, 80); });
  out.zoomTask = await b.evaluate(`Math.max(0, ...${player}.longTasks)`);

  // Pan: zoomed in twice as far, then the table dragged by a finger on an empty spot.
  await pinch(60, 120);
  await pause(400);
  await frame(b);
  const empty = await b.evaluate(`(() => { const p = ${player}, r = p.canvas.getBoundingClientRect();
    for (let y = 40; y < r.height; y += 7) for (let x = 40; x < r.width / 2; x += 7) {
      if (p.game.pieceAt(p.toModel(x, y)) < 0) return { x: r.left + x, y: r.top + y };
    }
    return null; })()`);
  if (!empty) throw new Error(`${url}: no empty spot to pan by`);
  out.pan = await frameTimes(b, async () => {
    await touch(b, 'touchStart', [empty]);
    for (let i = 1; i <= 60; ++i) {
      await touch(b, 'touchMove', [{ x: empty.x + 2 * i, y: empty.y + 3 * i }]);
      await frame(b);
    }
    await touch(b, 'touchEnd', []);
  });

  // A 10 x 10 block of pieces joined into one group, on top, dragged in 80 steps.
  await b.evaluate(`${player}.fit()`);
  await pause(400);
  const from = await b.evaluate(`(() => { const p = ${player}, g = p.game, c = p.cut.columns;
    let id = -1;
    for (let r = 0; r < 10; ++r) for (let k = 0; k < 10; ++k) {
      const q = r * c + k, h = p.cut.home(q);
      g.x[q] = h.x + p.table.x + 0.03 * p.table.w; g.y[q] = h.y + p.table.y + 0.03 * p.table.h;  // near the table's corner
      id = id < 0 ? g.groupOf[q] : g.join(id, g.groupOf[q]);
    }
    g.grab(g.groups.get(id).pieces[0]);
    p.renderer?.invalidate();
    p.render();
    const q = g.groups.get(id).pieces[0], h = p.cut.home(q);
    return p.probe().toPage(g.x[q] + h.w / 2, g.y[q] + h.h / 2); })()`);
  await pause(300);
  out.drag = await frameTimes(b, async () => {
    await touch(b, 'touchStart', [from]);
    for (let i = 1; i <= 80; ++i) {
      await touch(b, 'touchMove', [{ x: from.x + i, y: from.y + 2 * (i % 20) }]);
      await frame(b);
    }
    await touch(b, 'touchEnd', []);
  });
  const group = await b.evaluate(`Math.max(...[...${player}.game.groups.values()].map((g) => g.pieces.length))`);
  if (group < 100) throw new Error(`${url}: the dragged group has ${group} pieces`);
  for (const figure of ['zoom', 'pan', 'drag']) if (!out[figure].length) throw new Error(`${url}: no frame drawn for ${figure}`);
  await forget(b);
  return out;
}

// Every canvas the page makes, and every ImageBitmap and <img>, held
// weakly; __pixels() counts the bytes of those still alive (a canvas once a
// context was asked of it: only then has it pixels).
const PIXELS = `(() => {
  const made = [], track = (kind, object) => { made.push({ kind, ref: new WeakRef(object) }); return object; };
  const create = Document.prototype.createElement;
  Document.prototype.createElement = function (tag, ...rest) {
    const e = create.call(this, tag, ...rest);
    return String(tag).toLowerCase() === 'canvas' ? track('canvas', e) : e;
  };
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...a) { this.drawnOn = true; return getContext.apply(this, a); };
  const bitmap = window.createImageBitmap;
  window.createImageBitmap = (...a) => bitmap(...a).then((b) => track('bitmap', b));
  const Img = window.Image;
  window.Image = function (...a) { return track('img', new Img(...a)); };
  window.__pixels = () => {
    const bytes = { canvas: 0, bitmap: 0, img: 0 };
    for (const { kind, ref } of made) {
      const e = ref.deref();
      if (!e) continue;
      bytes[kind] += 4 * (kind === 'canvas' ? (e.drawnOn ? e.width * e.height : 0) :
        kind === 'img' ? e.naturalWidth * e.naturalHeight : e.width * e.height);
    }
    return bytes;
  };
})()`;

// Proportional set size (bytes) of the browser's processes of a type.
async function processMemory(b, type) {
  const { processInfo } = await b.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === type).map((p) => {
    try {
      return 1024 * Number(/^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${p.id}/smaps_rollup`, 'utf8'))[1]);
    } catch (e) {
      return 0;
    }
  });
}

async function measureMemory(url) {
  const b = await phone();
  try {
    await b.page('Page.addScriptToEvaluateOnNewDocument', { source: PIXELS });
    await navigate(b, url);
    await b.waitFor(`${player}.phase === 'preview'`, 180000);
    const view = await b.evaluate(`(() => { const r = ${player}.canvas.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    await tap(b, view);
    await b.waitFor(`${player}.phase === 'playing'`, 60000);
    const sample = async () => {
      await pause(2500);  // the atlas and the scene, built between frames
      await b.page('HeapProfiler.collectGarbage');
      const pixels = await b.evaluate('__pixels()');
      const heap = (await b.page('Runtime.getHeapUsage')).usedSize;
      return { ...pixels, pixels: pixels.canvas + pixels.bitmap + pixels.img, heap,
        renderer: Math.max(...await processMemory(b, 'renderer')), gpu: (await processMemory(b, 'GPU')).reduce((a, v) => a + v, 0) };
    };
    const fit = await sample();
    for (let i = 0; i < 6; ++i) {
      await b.evaluate(`${player}.zoom(1.25)`);
      await frame(b);
    }
    const zoomed = await sample();
    await forget(b);
    return { fit, zoomed };
  } finally {
    await b.close();
  }
}

const load = () => os.loadavg().map((v) => v.toFixed(2)).join(' ');
const cell = (v, unit) => (v === undefined ? '-' : `${v.toFixed(1)} ${unit}`).padStart(11);
const verdict = (value, goal) => (value === undefined ? '' : value <= goal ? 'met' : 'NOT met');

function printMemory(memory) {
  console.log(`\nmemory in play, phone ${PHONE.width} x ${PHONE.height} at DPR ${PHONE.scale}, 50 x 40; MB (2^20 bytes) ` +
    `after a garbage collection, median of ${runs} runs`);
  console.log(`${''.padEnd(56)}${'today'.padStart(11)}${'new'.padStart(11)}   goal`);
  const rows = [
    ['pixels of canvases, bitmaps, <img>', 'pixels', GOALS.pixels],
    ['  of which canvases', 'canvas', null],
    ['renderer process (PSS)', 'renderer', GOALS.renderer],
    ['GPU process (PSS)', 'gpu', null],
    ['JavaScript heap', 'heap', null],
  ];
  for (const when of ['fit', 'zoomed'])
    for (const [name, key, goal] of rows) {
      const figure = (site) => (memory[site].length ? median(memory[site].map((s) => s[when][key])) / MB : undefined);
      const label = `${name}, ${when === 'fit' ? 'whole table' : 'zoomed in 6 notches'}`;
      const goalText = goal === null ? '' : `<= ${goal / MB} MB: ${verdict(figure('new'), goal / MB)}`;
      console.log(`${label.padEnd(56)}${cell(figure('today'), 'MB')}${cell(figure('new'), 'MB')}   ${goalText}`);
    }
}

function printFrames(results, rate) {
  console.log(`\nphone ${PHONE.width} x ${PHONE.height} at DPR ${PHONE.scale}, touch; CPU throttled ${rate} x; ` +
    `24 MP JPEG (6000 x 4000), 50 x 40 pieces unless said; ${runs} runs of each in turns`);
  console.log(`${''.padEnd(56)}${'today'.padStart(11)}${'new'.padStart(11)}   goal${rate === 4 ? '' : ' (at 4 x)'}`);
  const rows = [
    ['load to picture shown, median', (x) => median(x.map((o) => o.shown)), null],
    ['tap to first play frame, median', (x) => median(x.map((o) => o.tap)), GOALS.tap],
    ['load to first play frame, median', (x) => median(x.map((o) => o.load)), GOALS.load],
    ['10 x 8: picture shown to play frame, median', (x) => median(x.map((o) => o.small)), GOALS.small],
    ['pan frame, p95', (x) => p95(x.flatMap((o) => o.pan)), GOALS.pan],
    ['pan frame, median', (x) => median(x.flatMap((o) => o.pan)), null],
    ['pinch-zoom frame, p95', (x) => p95(x.flatMap((o) => o.zoom)), GOALS.zoom],
    ['pinch-zoom frame, median', (x) => median(x.flatMap((o) => o.zoom)), null],
    ['zooming: longest task, median', (x) => median(x.map((o) => o.zoomTask)), null],
    ['100-piece group drag frame, p95', (x) => p95(x.flatMap((o) => o.drag)), GOALS.drag],
    ['100-piece group drag frame, median', (x) => median(x.flatMap((o) => o.drag)), null],
  ];
  for (const [name, figure, goal] of rows) {
    const value = (site) => (results[site].length ? figure(results[site]) : undefined);
    const goalText = goal === null ? '' : `<= ${goal} ms${rate === 4 ? `: ${verdict(value('new'), goal)}` : ''}`;
    console.log(`${name.padEnd(56)}${cell(value('today'), 'ms')}${cell(value('new'), 'ms')}   ${goalText}`);
  }
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tx-web-bench-'));
  let server;
  try {
    makeSites(dir);
    server = await serve(dir);
    const url = (site, page = 'Big.html') => `http://127.0.0.1:${server.address().port}/${site}/${page}`;
    const sizes = { today: execFileSync('git', ['-C', root, 'show', `${base}:companions/web/puzzle.js`]).length,
      new: fs.statSync(path.join(dir, 'new/puzzle.js')).size };
    console.log(`puzzle.js: today (${base}) ${sizes.today} bytes, new ${sizes.new} bytes; ${os.cpus().length} cores`);
    const loads = [load()];
    const all = ['today', 'new'];
    if (parts.includes('frames')) {
      const b = await phone();
      try {
        await b.page('Page.addScriptToEvaluateOnNewDocument', { source: WATCH });
        for (const rate of rates) {
          await b.page('Emulation.setCPUThrottlingRate', { rate });
          const results = Object.fromEntries(all.map((site) => [site, []]));
          for (let run = 0; run < runs; ++run)  // in turns, so that a change of load falls on both alike
            for (const site of sites) {
              process.stderr.write(`  ${rate} x, run ${run + 1}: ${site}\n`);
              results[site].push(await measurePlayer(b, url(site), url(site, 'Small.html')));
            }
          printFrames(results, rate);
          loads.push(load());
        }
      } finally {
        await b.close();
      }
    }
    if (parts.includes('memory')) {
      const memory = Object.fromEntries(all.map((site) => [site, []]));
      for (let run = 0; run < runs; ++run)
        for (const site of sites) {
          process.stderr.write(`  memory, run ${run + 1}: ${site}\n`);
          memory[site].push(await measureMemory(url(site)));
        }
      printMemory(memory);
      loads.push(load());
    }
    console.log(`\nload average (1, 5, 15 min): ${loads.join('; then ')} (before, then after each table)`);
    console.log('(load figures: from the start of loading to the frame that shows the decoded picture, its pixels there;');
    console.log(' longest task: of the page\'s thread while zooming and settling, 0 when none passed 50 ms)');
  } finally {
    if (server) server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
