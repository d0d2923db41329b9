// Where no script runs (a mail app's preview, a browser with scripts off),
// the web page and the one-file page show the title, the picture fitted to
// the screen and where the puzzle plays; once the puzzle starts, that view
// is gone. Headless Chromium, on a desktop window and a phone's screen.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { Browser, writeBmp } = require('./support/browser');
const { scratchFolder } = require('./support/scratch');
const { suiteNeeds } = require('./support/suite');

const { cli, skip } = suiteNeeds('no-script tests', !Browser.available() ? 'no chromium' : '');

const QUADRANTS = [[200, 40, 40], [40, 160, 60], [40, 70, 200], [230, 210, 50]];
const near = (got, want, tolerance = 8) => want.every((v, i) => Math.abs(got[i] - v) <= tolerance);
const TITLE = 'Ann\'s <cat> & dog';
const PAGES = [
  { name: 'web page', file: 'Cat.html', says: ['This puzzle plays in a web browser'] },
  { name: 'one-file page', file: 'Cat.puzzle.html',
    says: ['This puzzle plays in a web browser.', 'On a phone, save the attachment and open it in the browser.'] },
];
const SCREENS = [
  { name: 'desktop', width: 1000, height: 800, deviceScaleFactor: 1, mobile: false },
  { name: 'phone', width: 390, height: 844, deviceScaleFactor: 3, mobile: true },
];

// The view as laid out: whether it is shown, its picture's box, and the
// text in sight.
const view = (b) => b.evaluate(`(() => {
  const v = document.querySelector('.tessellix-noscript'), img = v && v.querySelector('img');
  const r = img ? img.getBoundingClientRect() : null;
  return { shown: !!v && v.getClientRects().length > 0, text: document.body.innerText,
    img: r && { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height },
    viewport: { width: innerWidth, height: innerHeight }, players: document.querySelectorAll('.tessellix').length };
})()`);

// A puzzle in a folder of its own, its picture of a size of its own: each
// run meets pictures no earlier page left in the browser's memory.
function makePuzzle(width) {
  const dir = scratchFolder('tx-noscript-'), height = width * 3 / 4;
  writeBmp(path.join(dir, 'Cat.bmp'), width, height, (x, y) => QUADRANTS[(x < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2)]);
  execFileSync(cli, ['make', '--picture', path.join(dir, 'Cat.bmp'), '--build', 'both', '--for', 'linux', '--title', TITLE],
    { stdio: 'pipe', env: { ...process.env, XDG_CACHE_HOME: path.join(dir, 'cache') } });
  return dir;
}

test('the view shown where no script runs', { skip }, async (t) => {
  const b = await Browser.launch();
  t.after(() => b.close());

  for (const [i, screen] of SCREENS.entries()) {
    const dir = makePuzzle(640 - 40 * i);
    await b.page('Emulation.setDeviceMetricsOverride', { width: screen.width, height: screen.height,
      deviceScaleFactor: screen.deviceScaleFactor, mobile: screen.mobile });
    for (const page of PAGES) {
      const url = pathToFileURL(path.join(dir, page.file)).href;
      await t.test(`${page.name}, ${screen.name}: scripts on, the puzzle takes the view's place`, async () => {
        await b.navigate(url);
        await b.waitFor(`Tessellix.players[0].phase === 'preview'`);
        const v = await view(b);
        assert.equal(v.players, 1);
        assert.ok(!v.shown, 'the view is gone');
        assert.ok(!v.text.includes('plays in a web browser'), v.text);
        // The web page's view was never parsed, so its picture was not fetched a second time.
        if (page.file === 'Cat.html') assert.equal(await b.evaluate(`document.querySelector('.tessellix-noscript')`), null);
      });
      await t.test(`${page.name}, ${screen.name}: scripts off, the title, the picture fitted and where to play`, async () => {
        await b.page('Emulation.setScriptExecutionDisabled', { value: true });
        try {
          await b.navigate(url);
          await b.waitFor(`document.querySelector('.tessellix-noscript img')?.naturalWidth > 0`);
          const v = await view(b);
          assert.equal(v.players, 0, 'no player: no script ran');
          assert.ok(v.shown, 'the view is shown');
          assert.ok(v.text.includes(TITLE), `the title: ${v.text}`);
          for (const sentence of page.says) assert.ok(v.text.includes(sentence), `"${sentence}" in: ${v.text}`);
          // Fitted: wholly in sight, as wide as the screen or as tall as its share of it, the picture's shape kept.
          const { img, viewport } = v;
          assert.ok(img.left >= -0.5 && img.top >= -0.5 && img.right <= viewport.width + 0.5 && img.bottom <= viewport.height + 0.5,
            `in sight: ${JSON.stringify(img)} in ${JSON.stringify(viewport)}`);
          assert.ok(img.width >= viewport.width - 40 || img.height >= viewport.height * 0.65, `fills the screen: ${JSON.stringify(img)}`);
          assert.ok(Math.abs(img.width / img.height - 4 / 3) < 0.01, `shape: ${img.width} x ${img.height}`);
          const shot = await b.screenshot(), scale = screen.deviceScaleFactor;
          [[0.25, 0.25], [0.75, 0.25], [0.25, 0.75], [0.75, 0.75]].forEach(([fx, fy], i) => {
            const got = shot.at((img.left + fx * img.width) * scale, (img.top + fy * img.height) * scale);
            assert.ok(near(got, QUADRANTS[i]), `quadrant ${i}: ${got}`);
          });
        } finally {
          await b.page('Emulation.setScriptExecutionDisabled', { value: false });
        }
      });
    }
  }
});
