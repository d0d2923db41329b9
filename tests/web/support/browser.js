// A small DevTools-protocol client for headless Chromium, talking over
// --remote-debugging-pipe: messages are JSON texts ended by a NUL byte,
// written to the browser's file descriptor 3 and read from its 4. No
// WebSocket and no npm package is needed.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { scratchFolder } = require('./scratch');

const CHROMIUM = process.env.TX_CHROMIUM || '/usr/bin/chromium';

class Browser {
  static available() { return fs.existsSync(CHROMIUM); }

  // `fileAccess`: a page opened by file:// may read the files beside it, as
  // the web page puzzle needs; without it, only the page itself.
  static async launch({ width = 1000, height = 800, scale = 1, fileAccess = true } = {}) {
    const profile = scratchFolder('tx-chromium-');
    const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-default-browser-check', '--mute-audio',
      '--remote-debugging-pipe', `--user-data-dir=${profile}`, `--window-size=${width},${height}`, 'about:blank'];
    if (fileAccess) args.unshift('--allow-file-access-from-files');
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = spawn(CHROMIUM, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    const { targetInfos } = await browser.send('Target.getTargets');
    const page = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await browser.send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
    browser.session = sessionId;
    await browser.page('Page.enable');
    await browser.page('Runtime.enable');
    await browser.page('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: false });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.console = [];
    let buffer = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end; (end = buffer.indexOf(0)) >= 0;) {
        this.receive(JSON.parse(buffer.subarray(0, end).toString('utf8')));
        buffer = buffer.subarray(end + 1);
      }
    });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    child.stdio[3].on('error', () => {});  // a write after the end: the pending call is rejected below
    this.exited.then(() => {
      this.ended = true;
      for (const { reject, method } of this.pending.values()) reject(new Error(`${method}: the browser has ended`));
      this.pending.clear();
    });
    child.stderr.on('data', () => {});  // drained; headless Chromium is chatty
  }

  receive(message) {
    if (message.id && this.pending.has(message.id)) {
      const { resolve, reject, method } = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error) reject(new Error(`${method}: ${message.error.message}`));
      else resolve(message.result);
      return;
    }
    if (message.method === 'Runtime.consoleAPICalled')
      this.console.push(message.params.args.map((a) => a.value ?? a.description).join(' '));
    for (const listener of this.listeners.slice()) listener(message);
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    if (this.ended) return Promise.reject(new Error(`${method}: the browser has ended`));
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }
  page(method, params) { return this.send(method, params, this.session); }

  // The next event of a kind that passes the test, or an error after `ms`.
  waitForEvent(method, test = () => true, ms = 10000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => { remove(); reject(new Error(`no ${method} within ${ms} ms`)); }, ms);
      const listener = (m) => {
        if (m.method === method && test(m.params)) { clearTimeout(timer); remove(); resolve(m.params); }
      };
      const remove = () => { this.listeners = this.listeners.filter((l) => l !== listener); };
      this.listeners.push(listener);
    });
  }

  async navigate(url) {
    const loaded = this.waitForEvent('Page.loadEventFired');
    await this.page('Page.navigate', { url });
    await loaded;
  }

  async evaluate(expression) {
    const { result, exceptionDetails } = await this.page('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    return result.value;
  }

  // Polls an expression until it is truthy; returns its value.
  async waitFor(expression, ms = 10000) {
    const until = Date.now() + ms;
    for (;;) {
      const value = await this.evaluate(expression).catch(() => undefined);
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
      await new Promise((r) => setTimeout(r, 25));
    }
  }

  mouse(type, x, y, buttons = 0) {
    return this.page('Input.dispatchMouseEvent',
      { type, x, y, button: type === 'mouseMoved' ? (buttons ? 'left' : 'none') : 'left', buttons, clickCount: 1 });
  }
  async click(x, y) {
    await this.mouse('mousePressed', x, y, 1);
    await this.mouse('mouseReleased', x, y, 0);
  }
  async drag(from, to, steps = 4) {
    await this.mouse('mouseMoved', from.x, from.y, 0);
    await this.mouse('mousePressed', from.x, from.y, 1);
    for (let i = 1; i <= steps; ++i)
      await this.mouse('mouseMoved', from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps, 1);
    await this.mouse('mouseReleased', to.x, to.y, 0);
  }
  async touchDrag(from, to, steps = 4) {
    const point = (p) => [{ x: p.x, y: p.y, id: 1, radiusX: 2, radiusY: 2, force: 1 }];
    await this.page('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from) });
    for (let i = 1; i <= steps; ++i)
      await this.page('Input.dispatchTouchEvent', { type: 'touchMove',
        touchPoints: point({ x: from.x + (to.x - from.x) * i / steps, y: from.y + (to.y - from.y) * i / steps }) });
    await this.page('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
  key(key, code, type = 'keyDown', extra = {}) {
    return this.page('Input.dispatchKeyEvent', { type, key, code, ...extra });
  }

  // The page as an RGBA bitmap: { width, height, at(x, y) -> [r, g, b, a] }.
  async screenshot() {
    const { data } = await this.page('Page.captureScreenshot', { format: 'png' });
    return decodePng(Buffer.from(data, 'base64'));
  }

  async close() {
    try { await this.send('Browser.close'); } catch (e) { /* already gone */ }
    const killer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(killer);
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// 8-bit, non-interlaced PNGs of colour type 2 (RGB) or 6 (RGBA): what
// Chromium writes for screenshots.
function decodePng(png) {
  let width = 0, height = 0, type = 0;
  const idat = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at), kind = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error('unexpected PNG format');
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const channels = type === 6 ? 4 : 3, stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  const paeth = (a, b, c) => {
    const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  };
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      pixels[y * stride + x] = (line[x] + predictor) & 255;
    }
  }
  return {
    width, height,
    at(x, y) {
      const i = Math.round(y) * stride + Math.round(x) * channels;
      return [pixels[i], pixels[i + 1], pixels[i + 2], channels === 4 ? pixels[i + 3] : 255];
    },
  };
}

// A 24-bit BMP whose pixel (x, y) has the colour colour(x, y) = [r, g, b].
function writeBmp(file, width, height, colour) {
  const stride = (width * 3 + 3) & ~3, size = 54 + stride * height;
  const bmp = Buffer.alloc(size);
  bmp.write('BM', 0, 'latin1');
  bmp.writeUInt32LE(size, 2);
  bmp.writeUInt32LE(54, 10);
  bmp.writeUInt32LE(40, 14);
  bmp.writeInt32LE(width, 18);
  bmp.writeInt32LE(height, 22);
  bmp.writeUInt16LE(1, 26);
  bmp.writeUInt16LE(24, 28);
  bmp.writeUInt32LE(stride * height, 34);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const [r, g, b] = colour(x, y), at = 54 + (height - 1 - y) * stride + x * 3;
      bmp[at] = b;
      bmp[at + 1] = g;
      bmp[at + 2] = r;
    }
  fs.writeFileSync(file, bmp);
}

module.exports = { Browser, decodePng, writeBmp };
