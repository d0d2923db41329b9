// The web player's figures in headless Chromium, on a 24 MP JPEG cut into
// 50 x 40 pieces, at normal speed and with the CPU throttled 4 x (standing
// for a mid-range phone). Each figure is measured for today's puzzle.js (the
// one of an earlier commit, checked out from git into a temporary folder and
// played on the page as that maker wrote it) and for the new one, in turns
// in the same run, beside a plain <img> page of the same JPEG:
//   - load to the picture shown: the frame that draws it, once its pixels
//     are there (a canvas only records what is drawn on it, and decodes and
//     rasterises when the frame is painted: the first frame after the player
//     has drawn reads a pixel back, which does that work then); for the
//     <img> page, the frame after its picture is decoded;
//   - click to the first play frame drawn;
//   - pan frames and zoom-notch frames (every frame drawn while the view
//     moves, the redraws when a zoom settles included), and frames while a
//     100-piece group is dragged; every frame reads a pixel back, so that
//     its time is the whole cost of drawing it. Beside them, the longest
//     task of the page's thread while the view zooms (the Long Tasks API
//     reports those over 50 ms): between frames, it holds the next frame back.
//     While a zoom goes on, the
//     new player draws nothing and the compositor scales the canvas's last
//     frame (on its own thread, out of the page's throttled one): those
//     frames cost the page only a style change, and are counted as such.
// And the memory each player holds in play, at the bench's desktop size and
// on a phone (390 x 844 CSS pixels at 3 device pixels per CSS pixel): in a
// browser of its own for each, once the first play frame is drawn and
// again zoomed in six notches, after a garbage collection:
//   - the pixels of every canvas the page has drawn on, every ImageBitmap
//     and every <img> it made that are still alive, at 4 bytes a pixel
//     (the page's objects are counted through wrapped constructors);
//   - the proportional set size of the page's renderer process and of the
//     GPU process (which composites, without a GPU, in memory), from
//     /proc/PID/smaps_rollup, and the page's JavaScript heap.
// Run: node bench/web_bench.js BUILD_DIR [--base REV] [--runs N] [--parts frames,memory]
//   REV: the commit whose puzzle.js is "today" (default 714946f, the last
//   one before the player drew from cached bitmaps).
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
const base = option('--base', '714946f');
const runs = Number(option('--runs', '3'));
const rates = option('--rates', '1,4').split(',').map(Number);
const parts = option('--parts', 'frames,memory').split(',');
const build = path.resolve(args[0] || path.join(__dirname, '../build'));
const root = path.join(__dirname, '..');
const cli = path.join(build, 'program/tessellix-cli');
const player = 'Tessellix.players[0]';
const VIEW = { width: 1280, height: 1000 };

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

// Three sites: the <img> page, today's page and player, the new ones.
function makeSites(dir) {
  const jpeg = bigJpeg();
  const made = path.join(dir, 'made');
  fs.mkdirSync(made);
  fs.copyFileSync(jpeg, path.join(made, 'Big.jpg'));
  execFileSync(cli, ['make', '--picture', path.join(made, 'Big.jpg'), '--build', 'web', '--columns', '50', '--rows', '40'],
    { stdio: 'pipe', env: { ...process.env, XDG_CACHE_HOME: path.join(dir, 'cache') } });
  const page = fs.readFileSync(path.join(made, 'Big.html'), 'utf8');
  const site = (name, files) => {
    fs.mkdirSync(path.join(dir, name));
    fs.copyFileSync(jpeg, path.join(dir, name, 'Big.jpg'));
    for (const [file, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name, file), text);
  };
  site('new', { 'Big.html': page, 'puzzle.js': fs.readFileSync(path.join(made, 'puzzle.js')) });
  site('today', {
    // The page as the maker wrote it then: no document type, character set or viewport line.
    'Big.html': page.replace(/^<!DOCTYPE html>\r\n/, '').replace(/<meta[^>]*>\r\n/g, ''),
    'puzzle.js': execFileSync('git', ['-C', root, 'show', `${base}:companions/web/puzzle.js`]),
  });
  // The plain page notes the frame in which its decoded picture is first shown.
  site('img', { 'Big.html': '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body style="margin:0">' +
    '<img src="Big.jpg" style="max-width:100vw;max-height:100vh">' +
    '<script>document.querySelector("img").decode().then(() => requestAnimationFrame(() => { window.shownAt = performance.now(); }));' +
    '</script></body></html>' });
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
// its canvas: then the picture is decoded and its pixels are there.
const PAINTED = `(() => { const poll = () => { const p = window.Tessellix && Tessellix.players[0];
  if (p && p.shownAt) { p.canvas.getContext('2d').getImageData(0, 0, 1, 1); window.paintedAt = performance.now(); return; }
  requestAnimationFrame(poll); }; requestAnimationFrame(poll); })()`;

// Every frame the player draws is timed, with a pixel read back; the first
// play frame after a click is noted.
const TIMING = `(() => { const p = ${player}, draw = Object.getPrototypeOf(p).render.bind(p);
  p.times = []; p.clickAt = 0; p.playFrameAt = 0; p.longTasks = [];
  new PerformanceObserver((list) => { for (const e of list.getEntries()) p.longTasks.push(e.duration); }).observe({ type: 'longtask' });
  addEventListener('pointerdown', () => { p.clickAt = performance.now(); }, true);
  p.render = () => { const t = performance.now(); draw(); p.canvas.getContext('2d').getImageData(0, 0, 1, 1);
    const now = performance.now(); p.times.push(now - t);
    if (p.phase === 'playing' && p.clickAt && !p.playFrameAt) p.playFrameAt = now; }; })()`;

// A 24 MP page may take long to load on a loaded machine.
async function navigate(b, url) {
  const loaded = b.waitForEvent('Page.loadEventFired', () => true, 180000);
  await b.page('Page.navigate', { url });
  await loaded;
}

const frame = (b) => b.evaluate('new Promise(requestAnimationFrame)');
const frameTimes = async (b, act) => {
  await b.evaluate(`${player}.times = []`);
  await act();
  return b.evaluate(`${player}.times`);
};

async function measurePlayer(b, url) {
  const out = {};
  await navigate(b, url);
  await b.waitFor(`${player}.phase === 'preview'`, 180000);
  out.shown = await b.waitFor('window.paintedAt', 60000);
  await b.evaluate(TIMING);
  const view = await b.evaluate(`(() => { const r = ${player}.canvas.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  await b.click(view.x, view.y);
  await b.waitFor(`${player}.playFrameAt`, 60000);
  out.click = await b.evaluate(`${player}.playFrameAt - ${player}.clickAt`);
  await new Promise((r) => setTimeout(r, 500));  // what is left of the atlas, built between frames

  // Zoom: notches in and out about the middle, as a wheel turned steadily.
  const wheel = (deltaY) => b.page('Input.dispatchMouseEvent', { type: 'mouseWheel', x: view.x, y: view.y, deltaX: 0, deltaY });
  await b.evaluate(`${player}.longTasks = []`);
  out.zoom = await frameTimes(b, async () => {
    for (const deltaY of [-100, 100]) {
      for (let i = 0; i < 8; ++i) { await wheel(deltaY); await frame(b); await frame(b); }
      await new Promise((r) => setTimeout(r, 300));
      await frame(b);
    }
  });

  out.zoomTask = await b.evaluate(`Math.max(0, ...${player}.longTasks)`);

  // Pan: three notches in, then the table dragged by an empty spot.
  for (let i = 0; i < 3; ++i) await wheel(-100);
  await new Promise((r) => setTimeout(r, 400));
  await frame(b);
  const empty = await b.evaluate(`(() => { const p = ${player}, r = p.canvas.getBoundingClientRect();
    for (let y = 40; y < r.height; y += 7) for (let x = 40; x < r.width / 2; x += 7) {
      if (p.game.pieceAt(p.toModel(x, y)) < 0) return { x: r.left + x, y: r.top + y };
    }
    return null; })()`);
  out.pan = await frameTimes(b, async () => {
    await b.mouse('mouseMoved', empty.x, empty.y, 0);
    await b.mouse('mousePressed', empty.x, empty.y, 1);
    for (let i = 1; i <= 100; ++i) {
      await b.mouse('mouseMoved', empty.x + 3 * i, empty.y + 2 * i, 1);
      await frame(b);
    }
    await b.mouse('mouseReleased', empty.x + 300, empty.y + 200, 0);
  });

  // A 10 x 10 block of pieces joined into one group, on top, dragged in 120 steps.
  await b.key('0', 'Digit0');
  await new Promise((r) => setTimeout(r, 400));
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
  out.drag = await frameTimes(b, async () => {
    await b.mouse('mouseMoved', from.x, from.y, 0);
    await b.mouse('mousePressed', from.x, from.y, 1);
    for (let i = 1; i <= 120; ++i) {
      await b.mouse('mouseMoved', from.x + i, from.y + (i % 20), 1);
      await frame(b);
    }
    await b.mouse('mouseReleased', from.x + 120, from.y, 0);
  });
  const group = await b.evaluate(`Math.max(...[...${player}.game.groups.values()].map((g) => g.pieces.length))`);
  if (group < 100) throw new Error(`${url}: the dragged group has ${group} pieces`);
  for (const figure of ['zoom', 'pan', 'drag']) if (!out[figure].length) throw new Error(`${url}: no frame drawn for ${figure}`);
  // The next load starts from the whole picture again, not from this game:
  // nothing is saved when the page goes (both players save only in play).
  await b.evaluate(`(clearTimeout(${player}.saveTimer), ${player}.phase = 'failed', localStorage.clear())`);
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

async function measureMemory(url, screen) {
  const b = await Browser.launch({ width: screen.width, height: screen.height, scale: screen.scale });
  try {
    await b.page('Emulation.setDeviceMetricsOverride',
      { width: screen.width, height: screen.height, deviceScaleFactor: screen.scale, mobile: screen.scale > 1 });
    await b.page('Page.addScriptToEvaluateOnNewDocument', { source: PIXELS });
    await navigate(b, url);
    await b.waitFor(`${player}.phase === 'preview'`, 180000);
    const view = await b.evaluate(`(() => { const r = ${player}.canvas.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    await b.click(view.x, view.y);
    await b.waitFor(`${player}.phase === 'playing'`, 60000);
    const sample = async () => {
      await new Promise((r) => setTimeout(r, 2500));  // the atlas and the scene, built between frames
      await b.page('HeapProfiler.collectGarbage');
      const pixels = await b.evaluate('__pixels()');
      const heap = (await b.page('Runtime.getHeapUsage')).usedSize;
      return { ...pixels, heap, renderer: Math.max(...await processMemory(b, 'renderer')),
        gpu: (await processMemory(b, 'GPU')).reduce((a, v) => a + v, 0) };
    };
    const fit = await sample();
    for (let i = 0; i < 6; ++i) {
      await b.page('Input.dispatchMouseEvent', { type: 'mouseWheel', x: view.x, y: view.y, deltaX: 0, deltaY: -100 });
      await frame(b);
    }
    const zoomed = await sample();
    await b.evaluate(`(clearTimeout(${player}.saveTimer), ${player}.phase = 'failed', localStorage.clear())`);
    return { fit, zoomed };
  } finally {
    await b.close();
  }
}

function printMemory(results) {
  const mb = (v) => `${(v / 2 ** 20).toFixed(1)}`.padStart(8);
  console.log('\nmemory in play, MB (2^20 bytes), after a garbage collection; median of the runs');
  console.log(`${''.padEnd(40)}${'canvases'.padStart(8)}${'bitmaps'.padStart(8)}${'<img>'.padStart(8)}` +
    `${'JS heap'.padStart(8)}${'renderer'.padStart(9)}${'GPU proc'.padStart(9)}`);
  for (const [screen, sites] of Object.entries(results))
    for (const [site, samples] of Object.entries(sites))
      for (const when of ['fit', 'zoomed']) {
        const figure = (key) => median(samples.map((s) => s[when][key]));
        console.log(`${`${screen}, ${site}, ${when === 'fit' ? 'whole table' : 'zoomed in 6 notches'}`.padEnd(40)}` +
          `${mb(figure('canvas'))}${mb(figure('bitmap'))}${mb(figure('img'))}${mb(figure('heap'))} ${mb(figure('renderer'))} ${mb(figure('gpu'))}`);
      }
  console.log('(canvases, bitmaps, <img>: the pixels the page holds, 4 bytes each; renderer and GPU process: proportional set size)');
}

async function measureImg(b, url) {
  await navigate(b, url);
  return { shown: await b.waitFor('window.shownAt', 180000) };
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tx-web-bench-'));
  let server, b;
  try {
    makeSites(dir);
    server = await serve(dir);
    const url = (site) => `http://127.0.0.1:${server.address().port}/${site}/Big.html`;
    const load = () => os.loadavg().map((v) => v.toFixed(2)).join(' ');
    if (parts.includes('memory')) {
      const loadBefore = load();
      const screens = { desktop: { ...VIEW, scale: 1 }, 'phone DPR 3': { width: 390, height: 844, scale: 3 } };
      const memory = {};
      for (const [name, screen] of Object.entries(screens)) {
        memory[name] = { today: [], new: [] };
        for (let run = 0; run < runs; ++run)
          for (const site of ['today', 'new']) {
            process.stderr.write(`  memory, ${name}, run ${run + 1}: ${site}\n`);
            memory[name][site].push(await measureMemory(url(site), screen));
          }
      }
      printMemory(memory);
      console.log(`load average (1, 5, 15 min): ${loadBefore} before, ${load()} after\n`);
    }
    if (!parts.includes('frames')) return;
    b = await Browser.launch(VIEW);
    await b.page('Page.addScriptToEvaluateOnNewDocument', { source: PAINTED });
    const loadBefore = load();
    const results = {};
    for (const rate of rates) {
      await b.page('Emulation.setCPUThrottlingRate', { rate });
      const r = (results[rate] = { img: [], today: [], new: [] });
      for (let run = 0; run < runs; ++run)  // in turns, so that a change of load falls on all three alike
        for (const site of ['img', 'today', 'new']) {
          process.stderr.write(`  ${rate} x, run ${run + 1}: ${site}\n`);
          r[site].push(site === 'img' ? await measureImg(b, url(site)) : await measurePlayer(b, url(site)));
        }
    }
    const loadAfter = load();

    const sizes = { today: execFileSync('git', ['-C', root, 'show', `${base}:companions/web/puzzle.js`]).length,
      new: fs.statSync(path.join(dir, 'new/puzzle.js')).size };
    console.log(`puzzle.js: today (${base}) ${sizes.today} bytes, new ${sizes.new} bytes`);
    console.log(`24 MP JPEG (6000 x 4000), 50 x 40 pieces, viewport ${VIEW.width} x ${VIEW.height}, ${runs} runs of each in turns`);
    console.log(`load average (1, 5, 15 min): ${loadBefore} before, ${loadAfter} after; ${os.cpus().length} cores\n`);
    const ms = (v) => `${v.toFixed(1)} ms`.padStart(10);
    const rows = [
      ['load to picture shown, median', (x) => median(x.map((o) => o.shown)), null],
      ['click to first play frame, median', (x) => median(x.map((o) => o.click)), 800],
      ['pan frame, p95', (x) => p95(x.flatMap((o) => o.pan)), 16],
      ['pan frame, median', (x) => median(x.flatMap((o) => o.pan)), null],
      ['zoom notch frame, p95', (x) => p95(x.flatMap((o) => o.zoom)), 16],
      ['zoom notch frame, median', (x) => median(x.flatMap((o) => o.zoom)), null],
      ['zooming: longest task, median', (x) => median(x.map((o) => o.zoomTask)), null],
      ['100-piece group drag frame, p95', (x) => p95(x.flatMap((o) => o.drag)), 6],
      ['100-piece group drag frame, median', (x) => median(x.flatMap((o) => o.drag)), null],
    ];
    console.log(`${''.padEnd(36)}${'normal speed'.padStart(20)}${'4 x throttled'.padStart(30)}`);
    console.log(`${''.padEnd(36)}${'today'.padStart(10)}${'new'.padStart(10)}${'today'.padStart(15)}${'new'.padStart(10)}   goal at 4 x`);
    for (const [name, figure, goal] of rows) {
      const cells = [1, 4].flatMap((rate) => ['today', 'new'].map((site) => figure(results[rate][site])));
      const met = goal === null ? '' : `<= ${goal} ms: ${cells[3] <= goal ? 'met' : 'NOT met'}`;
      console.log(`${name.padEnd(36)}${ms(cells[0])}${ms(cells[1])}     ${ms(cells[2])}${ms(cells[3])}   ${met}`);
    }
    for (const rate of [1, 4]) {
      const img = median(results[rate].img.map((o) => o.shown));
      const ratio = (site) => median(results[rate][site].map((o) => o.shown)) / img;
      console.log(`plain <img> page, picture painted at ${rate} x: ${img.toFixed(1)} ms; ` +
        `today ${ratio('today').toFixed(2)} x, new ${ratio('new').toFixed(2)} x` +
        (rate === 4 ? `   goal <= 1.2 x: ${ratio('new') <= 1.2 ? 'met' : 'NOT met'}` : ''));
    }
    console.log('(load figures: from the start of loading to the frame that shows the decoded picture, its pixels there;');
    console.log(' longest task: of the page\'s thread while zooming and settling, 0 when none passed 50 ms)');
  } finally {
    if (b) await b.close();
    if (server) server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
