// A small Marionette client for headless Firefox: the browser listens on a
// port of its own choosing (written to MarionetteActivePort in its profile),
// and each message is its JSON text's length, a colon and the text. The
// commands are WebDriver's: navigate, run a script, act, take a screenshot.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { scratchFolder } = require('./scratch');

const FIREFOX = process.env.TX_FIREFOX || '/usr/bin/firefox-esr';

class Firefox {
  static available() { return fs.existsSync(FIREFOX); }

  static async launch({ width = 1000, height = 800 } = {}) {
    const profile = scratchFolder('tx-firefox-');
    fs.writeFileSync(path.join(profile, 'user.js'), [
      'user_pref("marionette.port", 0);',
      'user_pref("browser.shell.checkDefaultBrowser", false);',
      'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
      'user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);',
      'user_pref("app.update.disabledForTesting", true);',
      'user_pref("browser.startup.page", 0);',
    ].join('\n'));
    const child = spawn(FIREFOX, ['--headless', '--marionette', '--no-remote', '--profile', profile,
      `--width=${width}`, `--height=${height}`, 'about:blank'], { stdio: 'ignore' });
    const portFile = path.join(profile, 'MarionetteActivePort');
    const until = Date.now() + 60000;
    while (!fs.existsSync(portFile) || !fs.readFileSync(portFile, 'utf8').trim()) {
      if (Date.now() > until || child.exitCode !== null) throw new Error('Firefox did not open its Marionette port');
      await new Promise((r) => setTimeout(r, 100));
    }
    const port = Number(fs.readFileSync(portFile, 'utf8').trim());
    const ff = new Firefox(child, profile, net.connect(port, '127.0.0.1'));
    await ff.hello;
    await ff.send('WebDriver:NewSession', { capabilities: { alwaysMatch: { acceptInsecureCerts: true } } });
    await ff.send('WebDriver:SetWindowRect', { width, height }).catch(() => {});
    return ff;
  }

  constructor(child, profile, socket) {
    this.child = child;
    this.profile = profile;
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    let buffer = Buffer.alloc(0), greeted;
    this.hello = new Promise((resolve) => { greeted = resolve; });
    socket.on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (;;) {
        const colon = buffer.indexOf(':');
        if (colon < 0) break;
        const length = Number(buffer.subarray(0, colon).toString());
        if (buffer.length < colon + 1 + length) break;
        const message = JSON.parse(buffer.subarray(colon + 1, colon + 1 + length).toString('utf8'));
        buffer = buffer.subarray(colon + 1 + length);
        if (!Array.isArray(message)) { greeted(message); continue; }
        const [, id, error, result] = message;
        const call = this.pending.get(id);
        this.pending.delete(id);
        if (call) error ? call.reject(new Error(`${call.name}: ${error.message || error.error}`)) : call.resolve(result);
      }
    });
    socket.on('error', () => {});
    this.exited = new Promise((resolve) => child.on('exit', resolve));
  }

  send(name, parameters = {}) {
    const id = this.nextId++;
    const text = JSON.stringify([0, id, name, parameters]);
    this.socket.write(`${Buffer.byteLength(text)}:${text}`);
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, name }));
  }

  navigate(url) { return this.send('WebDriver:Navigate', { url }); }
  async evaluate(expression) {
    const { value } = await this.send('WebDriver:ExecuteScript', { script: `return (${expression});`, args: [] });
    return value;
  }
  async waitFor(expression, ms = 20000) {
    const until = Date.now() + ms;
    for (;;) {
      const value = await this.evaluate(expression).catch(() => undefined);
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  // A mouse drag through WebDriver actions, in viewport coordinates.
  drag(from, to, steps = 4) {
    const moves = [...Array(steps).keys()].map((i) => ({ type: 'pointerMove', duration: 20,
      x: Math.round(from.x + (to.x - from.x) * (i + 1) / steps), y: Math.round(from.y + (to.y - from.y) * (i + 1) / steps) }));
    return this.send('WebDriver:PerformActions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', duration: 0, x: Math.round(from.x), y: Math.round(from.y) },
        { type: 'pointerDown', button: 0 }, ...moves, { type: 'pointerUp', button: 0 }] }] });
  }
  async screenshot() {
    const { value } = await this.send('WebDriver:TakeScreenshot', { full: false });
    return Buffer.from(value, 'base64');
  }

  async close() {
    try { await this.send('Marionette:Quit'); } catch (e) { /* already gone */ }
    const killer = setTimeout(() => this.child.kill('SIGKILL'), 10000);
    await this.exited;
    clearTimeout(killer);
    this.socket.destroy();
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

module.exports = { Firefox };
