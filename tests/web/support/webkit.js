// A small WebDriver client for WebKit: Debian's webkit2gtk-driver
// (WebKitWebDriver) starts WebKitGTK's MiniBrowser and drives it, and the
// client speaks to the driver in plain HTTP with JSON bodies. MiniBrowser
// is a windowed browser, so it gets an Xvfb display of its own: Xvfb
// picks a free display number and writes it to -displayfd once it accepts
// connections. The driver listens on a port the system chooses (port 0),
// found among its listening sockets. Display, driver and browser share a
// process group each run, so that nothing outlives the test, even one that
// fails half way.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { scratchFolder } = require('./scratch');

const DRIVER = process.env.TX_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const MINIBROWSER_DIRS = ['/usr/lib/x86_64-linux-gnu', '/usr/lib/aarch64-linux-gnu', '/usr/lib']
  .flatMap((lib) => ['webkit2gtk-4.1', 'webkit2gtk-4.0', 'webkitgtk-6.0'].map((v) => path.join(lib, v, 'MiniBrowser')));
const MINIBROWSER = process.env.TX_MINIBROWSER || MINIBROWSER_DIRS.find((f) => fs.existsSync(f));
const XVFB = '/usr/bin/Xvfb';

const until = (ms) => { const end = Date.now() + ms; return () => Date.now() > end; };
const tick = () => new Promise((r) => setTimeout(r, 50));

// Process groups started here; killed when node ends, however it ends.
const groups = new Set();
process.on('exit', () => {
  for (const pid of groups) try { process.kill(-pid, 'SIGKILL'); } catch (e) { /* gone */ }
});
function startGroup(file, args, options) {
  const child = spawn(file, args, { ...options, detached: true });
  groups.add(child.pid);
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(signal || code)));
  return child;
}
async function endGroup(child, ms = 10000) {
  if (!child) return;
  const pid = child.pid;
  try { process.kill(-pid, 'SIGTERM'); } catch (e) { /* gone */ }
  const killer = setTimeout(() => { try { process.kill(-pid, 'SIGKILL'); } catch (e) { /* gone */ } }, ms);
  await child.exited;
  clearTimeout(killer);
  // The browser's helpers may still be ending in the group.
  try { process.kill(-pid, 'SIGKILL'); } catch (e) { /* all gone */ }
  groups.delete(pid);
}

// An Xvfb display: resolves to its number once the server accepts clients.
async function startDisplay(folder) {
  const log = fs.openSync(path.join(folder, 'xvfb.log'), 'w');
  const server = startGroup(XVFB, ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', log, log, 'pipe'] });
  fs.closeSync(log);
  let text = '';
  const number = await new Promise((resolve) => {
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.stdio[3].on('end', () => resolve(text.trim()));
  });
  if (!/^\d+$/.test(number)) {
    await endGroup(server);
    throw new Error(`Xvfb did not start: ${fs.readFileSync(path.join(folder, 'xvfb.log'), 'utf8')}`);
  }
  return { server, display: `:${number}` };
}

// The TCP port a process listens on: its socket inodes matched against the
// kernel's table of listening sockets (state 0A).
function listeningPort(pid) {
  const inodes = new Set();
  let fds = [];
  try { fds = fs.readdirSync(`/proc/${pid}/fd`); } catch (e) { return 0; }  // it has ended
  for (const fd of fds) {
    try {
      const m = /^socket:\[(\d+)\]$/.exec(fs.readlinkSync(`/proc/${pid}/fd/${fd}`));
      if (m) inodes.add(m[1]);
    } catch (e) { /* closed meanwhile */ }
  }
  for (const table of ['tcp', 'tcp6']) {
    let lines = [];
    try { lines = fs.readFileSync(`/proc/${pid}/net/${table}`, 'utf8').split('\n').slice(1); } catch (e) { return 0; }
    for (const line of lines) {
      const f = line.trim().split(/\s+/);
      if (f.length > 9 && f[3] === '0A' && inodes.has(f[9])) return parseInt(f[1].split(':').pop(), 16);
    }
  }
  return 0;
}

class WebKit {
  static available() { return fs.existsSync(DRIVER) && !!MINIBROWSER && fs.existsSync(XVFB); }
  static missing() {
    return !fs.existsSync(DRIVER) ? `no ${DRIVER} (webkit2gtk-driver)` : !MINIBROWSER ? 'no MiniBrowser of WebKitGTK'
      : !fs.existsSync(XVFB) ? 'no Xvfb' : '';
  }

  static async launch({ width = 1000, height = 800 } = {}) {
    const home = scratchFolder('tx-webkit-');
    const wk = new WebKit(home);
    try {
      const { server, display } = await startDisplay(home);
      wk.xvfb = server;
      const log = fs.openSync(path.join(home, 'driver.log'), 'w');
      // The browser's data, cache and settings stay in the private folder.
      const env = { ...process.env, DISPLAY: display, HOME: home, XDG_DATA_HOME: path.join(home, 'data'),
        XDG_CACHE_HOME: path.join(home, 'cache'), XDG_CONFIG_HOME: path.join(home, 'config'), NO_AT_BRIDGE: '1' };
      wk.driver = startGroup(DRIVER, ['--port=0'], { stdio: ['ignore', log, log], env });
      fs.closeSync(log);
      const late = until(30000);
      let port = 0;
      while (!(port = listeningPort(wk.driver.pid))) {
        const ended = wk.driver.exitCode;
        if (ended !== null) throw new Error(`WebKitWebDriver ended (exit status ${ended}) before it listened`);
        if (late()) throw new Error('WebKitWebDriver did not open its port');
        await tick();
      }
      wk.base = `http://127.0.0.1:${port}`;
      const { sessionId } = await wk.call('POST', '/session', { capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } } }, 60000);
      wk.session = `/session/${sessionId}`;
      await wk.command('POST', '/window/rect', { x: 0, y: 0, width, height });
      return wk;
    } catch (e) {
      const logFile = path.join(home, 'driver.log');
      const log = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '';
      await wk.close();
      throw new Error(`${e.message}${log ? `\nWebKitWebDriver said:\n${log}` : ''}`);
    }
  }

  constructor(home) { this.home = home; }

  // One WebDriver call; its error (not found, script error, …) as a thrown Error.
  async call(method, route, body, ms = 30000) {
    const response = await fetch(this.base + route, { method, signal: AbortSignal.timeout(ms),
      headers: body ? { 'Content-Type': 'application/json' } : {}, body: body ? JSON.stringify(body) : undefined });
    const text = await response.text();
    let value;
    try {
      ({ value } = JSON.parse(text));
    } catch (e) {
      throw new Error(`${method} ${route}: ${response.status} ${text}`);
    }
    if (!response.ok) throw new Error(`${method} ${route}: ${value?.error}: ${value?.message}`);
    return value;
  }
  command(method, route, body, ms) { return this.call(method, this.session + route, body, ms); }

  navigate(url) { return this.command('POST', '/url', { url }, 60000); }
  reload() { return this.command('POST', '/refresh', {}, 60000); }
  evaluate(expression) {
    return this.command('POST', '/execute/sync', { script: `return (${expression});`, args: [] });
  }
  async waitFor(expression, ms = 20000) {
    const late = until(ms);
    for (;;) {
      const value = await this.evaluate(expression).catch(() => undefined);
      if (value) return value;
      if (late()) throw new Error(`timed out waiting for ${expression}`);
      await tick();
    }
  }
  // Mouse actions in viewport coordinates; the input source is released after.
  async pointer(actions) {
    await this.command('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse',
      parameters: { pointerType: 'mouse' }, actions }] });
    await this.command('DELETE', '/actions');
  }
  click(x, y) {
    return this.pointer([{ type: 'pointerMove', duration: 0, x: Math.round(x), y: Math.round(y) },
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
  }
  drag(from, to, steps = 4) {
    const along = (a, b, i) => Math.round(a + (b - a) * (i + 1) / steps);
    const moves = [...Array(steps).keys()].map((i) => ({ type: 'pointerMove', duration: 20,
      x: along(from.x, to.x, i), y: along(from.y, to.y, i) }));
    return this.pointer([{ type: 'pointerMove', duration: 0, x: Math.round(from.x), y: Math.round(from.y) },
      { type: 'pointerDown', button: 0 }, ...moves, { type: 'pointerUp', button: 0 }]);
  }
  // WebKit's screenshot is of the frame last put on the screen, which may be
  // older than what the page has just drawn: two frames on, it is on screen.
  nextFrames() {
    return this.command('POST', '/execute/async', { args: [], script: `const done = arguments[arguments.length - 1];
      requestAnimationFrame(() => requestAnimationFrame(() => done(true)));` });
  }
  async screenshot() {
    await this.nextFrames();
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }

  async close() {
    if (this.session) await this.command('DELETE', '').catch(() => {});
    this.session = null;
    await endGroup(this.driver);
    await endGroup(this.xvfb);
    this.driver = this.xvfb = null;
    fs.rmSync(this.home, { recursive: true, force: true });
  }
}

module.exports = { WebKit };
