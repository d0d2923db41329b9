// The puzzle model of puzzle.js, loaded as a CommonJS module (no DOM).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const m = require(path.join(__dirname, '../../companions/web/puzzle.js'));

const polygonArea = (points) => {
  let a = 0;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) a += points[j].x * points[i].y - points[i].x * points[j].y;
  return a / 2;
};

test('SplitMix64 and FNV-1a give the published values', () => {
  const r = new m.Random(0n);
  assert.equal(r.next(), 0xE220A8397B1DCDAFn);
  assert.equal(r.next(), 0x6E789E6AA1B965F4n);
  assert.equal(m.hex16(m.fnv1a64('')), 'cbf29ce484222325');
  assert.equal(m.hex16(m.fnv1a64('a')), 'af63dc4c8601ec8c');
  const u = new m.Random(7n);
  for (let i = 0; i < 1000; ++i) {
    const x = u.unit();
    assert.ok(x >= 0 && x < 1);
  }
});

test('SplitMix64 in 32-bit halves draws as the 64-bit generator does, carries and all', () => {
  const MASK = (1n << 64n) - 1n;
  const reference = (seed) => {
    let state = BigInt.asUintN(64, seed);
    return () => {
      let z = (state = (state + 0x9E3779B97F4A7C15n) & MASK);
      z = ((z ^ (z >> 30n)) * 0xBF58476D1CE4E5B9n) & MASK;
      z = ((z ^ (z >> 27n)) * 0x94D049BB133111EBn) & MASK;
      return z ^ (z >> 31n);
    };
  };
  for (const seed of [0n, 7n, 0xFFFFFFFFn, 0x80B5C38A7F4A7C15n, MASK, 0xCBF29CE484222325n]) {
    const halves = new m.Random(seed), next = reference(seed), units = new m.Random(seed), again = reference(seed);
    for (let i = 0; i < 5000; ++i) {
      assert.equal(halves.next(), next(), `seed ${seed}, draw ${i}`);
      assert.equal(units.unit(), Number(again() >> 11n) * 2 ** -53, `seed ${seed}, unit ${i}`);
    }
  }
});

test('the cut tiles the board: neighbours share their edge, tab against blank, border flat', () => {
  for (const [W, H, cols, rows] of [[400, 300, 4, 3], [641, 479, 7, 5], [1250, 1000, 50, 40], [90, 500, 1, 6]]) {
    const cut = m.makeCut(W, H, cols, rows, 99n);
    let area = 0;
    for (let p = 0; p < cut.count; ++p) {
      const c = p % cols, r = Math.floor(p / cols);
      area += polygonArea(cut.outline(p));
      const b = cut.bounds[p];
      assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.w <= W && b.y + b.h <= H, `piece ${p} stays on the picture`);
      for (const [side, onBorder] of [['top', r === 0], ['left', c === 0], ['bottom', r === rows - 1], ['right', c === cols - 1]])
        if (onBorder) assert.equal(cut.edge(p, side), 'flat');
      if (c < cols - 1) {
        assert.deepEqual(cut.sidePoints(p, 'right'), cut.sidePoints(p + 1, 'left').reverse());
        assert.notEqual(cut.edge(p, 'right'), cut.edge(p + 1, 'left'));
        assert.notEqual(cut.edge(p, 'right'), 'flat');
      }
      if (r < rows - 1) {
        assert.deepEqual(cut.sidePoints(p, 'bottom'), cut.sidePoints(p + cols, 'top').reverse());
        assert.notEqual(cut.edge(p, 'bottom'), cut.edge(p + cols, 'top'));
      }
    }
    assert.ok(Math.abs(area - W * H) < 1e-6 * W * H, `pieces cover ${area} of ${W * H}`);
  }
});

test('a side drawn as its cubic curves goes through every point of its outline, clockwise', () => {
  const bezier = (c, t) => {
    const u = 1 - t, w = [u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t];
    return { x: c.reduce((sum, q, i) => sum + w[i] * q.x, 0), y: c.reduce((sum, q, i) => sum + w[i] * q.y, 0) };
  };
  for (const [W, H, cols, rows] of [[641, 479, 7, 5], [1250, 1000, 50, 40], [40, 40, 4, 4]]) {
    const cut = m.makeCut(W, H, cols, rows, 3n);
    let curved = 0;
    for (let p = 0; p < cut.count; ++p)
      for (const side of ['top', 'right', 'bottom', 'left']) {
        const points = cut.sidePoints(p, side), cubics = cut.sideCubics(p, side);
        if (!cubics.length) {
          assert.equal(points.length, 2, `piece ${p} ${side}: a side without curves is straight`);
          continue;
        }
        ++curved;
        const steps = (points.length - 1) / 3;
        const drawn = cubics.flatMap((c) => Array.from({ length: steps }, (_, i) => bezier(c, i / steps)));
        drawn.push(cubics[2][3]);
        assert.equal(drawn.length, points.length);
        drawn.forEach((q, i) => assert.ok(Math.hypot(q.x - points[i].x, q.y - points[i].y) < 1e-9,
          `piece ${p} ${side}, point ${i}: ${JSON.stringify(q)} against ${JSON.stringify(points[i])}`));
      }
    assert.ok(curved > 0);
  }
});

test('one seed gives one cut; another seed another', () => {
  const a = m.makeCut(400, 300, 4, 3, 5n), b = m.makeCut(400, 300, 4, 3, 5n), c = m.makeCut(400, 300, 4, 3, 6n);
  const outlines = (cut) => [...Array(cut.count).keys()].map((p) => cut.outline(p));
  assert.deepEqual(outlines(a), outlines(b));
  assert.notDeepEqual(outlines(a), outlines(c));
});

test('usableGrid keeps cells at least 6 px', () => {
  for (const [w, h, c, r, want] of [[400, 300, 50, 40, [50, 40]], [30, 12, 50, 40, [5, 2]], [3, 3, 4, 3, [1, 1]]])
    assert.deepEqual(m.usableGrid(w, h, c, r), { columns: want[0], rows: want[1] });
});

test('hit testing follows the true shape: a tab belongs to the piece that carries it', () => {
  const cut = m.makeCut(400, 300, 2, 1, 3n);
  const game = new m.Game(cut);
  const tabOwner = cut.edge(0, 'right') === 'tab' ? 0 : 1;
  // The middle of the shared edge lies inside the tab's neck.
  const neck = { x: 200 + (tabOwner === 0 ? 3 : -3), y: 150 };
  assert.equal(game.pieceAt(neck), tabOwner);
  assert.equal(game.pieceAt({ x: 1000, y: 1000 }), -1);
  assert.equal(game.pieceAt({ x: 50, y: 150 }, () => false), -1, 'hidden pieces are not hit');
});

test('params: names ignore case, the first wins, counts are clamped, errors are named', () => {
  const s = m.readSettings([['Picture', 'Cat.jpg'], ['COLUMNS', '007'], ['rows', '99'], ['rows', '2'], ['goto', ''],
    ['title', 'A "quoted" & <title>'], ['thumb', '0'], ['prescramble', ' 1 '], ['sound', 'x.wav'], ['loop', '1']]);
  assert.deepEqual(s, { picture: 'Cat.jpg', columns: 7, rows: 40, thumbnails: false, prescramble: true, completion: '',
    title: 'A "quoted" & <title>', sound: 'x.wav', loopSound: true, opening: '' });
  const d = m.readSettings([['picture', 'a.gif'], ['columns', '0'], ['rows', '-3']]);
  assert.equal(d.columns, 1);
  assert.equal(d.rows, 1);
  assert.equal(d.thumbnails, true);
  assert.equal(d.prescramble, false);
  assert.throws(() => m.readSettings([['columns', '4'], ['rows', '3']]), /names no picture/);
  assert.throws(() => m.readSettings([['picture', 'a.gif'], ['columns', 'four'], ['rows', '3']]), /"columns" setting is not a number/);
  assert.throws(() => m.readSettings([['picture', 'a.gif'], ['columns', '4']]), /"rows" setting/);
});

test('a file is looked for by the value as it stands, then by its file name beside the page', () => {
  for (const [value, want] of [
    ['C:\\pics\\done.jpg', ['C%3A%5Cpics%5Cdone.jpg', 'done.jpg']],
    ['\\\\server\\share\\done.jpg', ['%5C%5Cserver%5Cshare%5Cdone.jpg', 'done.jpg']],
    ['/home/me/done.jpg', ['/home/me/done.jpg', 'done.jpg']],
    ['done.jpg', ['done.jpg']],
    ['my pics/a b#1.jpg', ['my%20pics/a%20b%231.jpg', 'a%20b%231.jpg']],
    // "%", ":" and "\\" are characters of a name, never decoded or taken for a drive or folder
    ['50%.jpg', ['50%25.jpg']],
    ['Gran%20Canaria.jpg', ['Gran%2520Canaria.jpg']],
    ['%E2%82%AC.jpg', ['%25E2%2582%25AC.jpg']],
    ['a:b.jpg', ['a%3Ab.jpg', 'b.jpg']],
    ['a\\b.jpg', ['a%5Cb.jpg', 'b.jpg']],
    ['?x.jpg', ['%3Fx.jpg']],
  ]) assert.deepEqual(m.assetCandidates(value), want, value);
});

test('web addresses are told from files and get a scheme', () => {
  for (const [text, web, address] of [['WWW.Example.com', true, 'http://WWW.Example.com'], ['https://x.org/a', true, 'https://x.org/a'],
    ['go to http://x.org', true, 'http://x.org'], ['C:\\done.jpg', false, null]]) {
    assert.equal(m.isWebAddress(text), web, text);
    if (address) assert.equal(m.browserAddress(text), address);
  }
});

test('the table: 2.5 x the board, the view aspect, a ring of at least 1.5 cells', () => {
  const t = m.tableRect(400, 300, 4 / 3, 40, 30);
  assert.ok(Math.abs(t.w * t.h - 2.5 * 400 * 300) < 1e-6);
  assert.ok(Math.abs(t.w / t.h - 4 / 3) < 1e-9);
  assert.ok(Math.abs(t.x + t.w / 2 - 200) < 1e-9 && Math.abs(t.y + t.h / 2 - 150) < 1e-9, 'centred on the board');
  const one = m.tableRect(400, 300, 4 / 3, 400, 300);  // a single piece
  assert.ok(Math.abs(one.w - 1600) < 1e-9 && Math.abs(one.h - 1200) < 1e-9);
  // Grown for the ring on one axis, the table keeps the view's aspect: a very
  // wide view, and a phone held upright with a few large pieces.
  for (const [aspect, cw, ch] of [[20, 40, 30], [390 / 760, 80, 90]]) {
    const grown = m.tableRect(400, 300, aspect, cw, ch);
    assert.ok(grown.w >= 400 + 3 * cw - 1e-9 && grown.h >= 300 + 3 * ch - 1e-9, `a ring of 1.5 cells at ${aspect}`);
    assert.ok(Math.abs(grown.w / grown.h - aspect) < 1e-9, `the view's aspect ${aspect}: ${grown.w} x ${grown.h}`);
  }
  // Snapping: within max(10 screen pixels, a fifth of a piece as drawn), at every zoom.
  for (const [cw, ch, scale, want] of [[10, 12, 1, 10], [100, 60, 1, 12], [100, 60, 0.5, 20], [100, 60, 4, 12],
    [30, 30, 0.25, 40]]) assert.equal(m.snapTolerance(cw, ch, scale), want, `${cw} x ${ch} at ${scale}`);
});

// A game with every piece loose and far apart, so only what a test moves can snap.
function looseGame(cols, rows, W = cols * 100, H = rows * 100) {
  const game = new m.Game(m.makeCut(W, H, cols, rows, 11n));
  for (let p = 0; p < game.cut.count; ++p) {
    game.x[p] = 5000 + p * 1000;
    game.y[p] = 5000;
  }
  return game;
}
const putNear = (game, p, q, dx, dy) => {  // P placed relative to Q as at home, off by (dx, dy)
  const hp = game.cut.home(p), hq = game.cut.home(q);
  game.moveGroup(game.groupOf[p], game.x[q] + hp.x - hq.x + dx - game.x[p], game.y[q] + hp.y - hq.y + dy - game.y[p]);
};

test('a dropped piece joins a true neighbour within the tolerance, exactly, and not beyond it', () => {
  const tol = 20;  // 0.2 x 100
  for (const [dx, dy, joins] of [[12, -15, true], [tol, 0, true], [tol + 0.5, 0, false], [15, 15, false]]) {
    const game = looseGame(3, 2);
    putNear(game, 1, 0, dx, dy);
    const out = game.drop(game.grab(1));
    assert.equal(out.joined, joins ? 1 : 0, `${dx},${dy}`);
    assert.equal(game.groupOf[0] === game.groupOf[1], joins);
    if (joins) assert.deepEqual(game.errorAgainst(1, 0), { x: 0, y: 0 });
    assert.equal(out.placed, false);
  }
  const game = looseGame(3, 2);
  putNear(game, 2, 0, 0, 0);  // in line but not a neighbour of 0
  assert.equal(game.drop(game.grab(2)).joined, 0);
});

test('groups join transitively and move as one', () => {
  const game = looseGame(3, 1);
  putNear(game, 1, 0, 3, 3);
  game.drop(game.grab(1));  // A-B
  putNear(game, 2, 1, -4, 2);
  const id = game.drop(game.grab(2)).group;  // then B-C
  assert.deepEqual([0, 1, 2].map((p) => game.groupOf[p]), [id, id, id]);
  assert.equal(game.groups.size, 1);
  const before = [0, 1, 2].map((p) => [game.x[p], game.y[p]]);
  game.moveGroup(game.grab(0), 30, -7);
  assert.deepEqual([0, 1, 2].map((p) => [game.x[p], game.y[p]]), before.map(([x, y]) => [x + 30, y - 7]));
  // A group dropped between two pieces it fits joins both at once.
  const two = looseGame(3, 1);
  putNear(two, 0, 1, 2, 0);
  putNear(two, 2, 1, -1, 1);
  assert.equal(two.drop(two.grab(1)).joined, 2);
  assert.equal(two.groups.size, 1);
});

test('a group near home snaps home and is placed; placed groups cannot be taken; a join to a placed group places', () => {
  const game = looseGame(2, 2);
  const home1 = game.cut.home(1);
  game.x[1] = home1.x + 10;
  game.y[1] = home1.y - 11;
  const out = game.drop(game.grab(1));
  assert.equal(out.placed, true);
  assert.deepEqual([game.x[1], game.y[1]], [home1.x, home1.y]);
  assert.equal(game.grab(1), -1);
  assert.equal(game.pieceAt({ x: home1.x + 50, y: home1.y + 50 }), -1, 'placed pieces are under the table for the pointer');
  putNear(game, 3, 1, 5, 5);
  assert.equal(game.drop(game.grab(3)).placed, true);
  assert.deepEqual(game.homeError(3), { x: 0, y: 0 });
  putNear(game, 0, 1, 0, 0);
  game.drop(game.grab(0));
  assert.equal(game.complete(), false);
  putNear(game, 2, 3, 0, 0);
  game.drop(game.grab(2));
  assert.equal(game.complete(), true);
});

test('draw order: grabbing brings a group to the front; the topmost piece is hit first', () => {
  const game = looseGame(3, 1);
  for (const p of [0, 1, 2]) { game.x[p] = 1000; game.y[p] = 1000; }  // a heap: all cells on one spot
  const middle = { x: 1050, y: 1050 };
  game.order = [0, 1, 2];
  assert.equal(game.pieceAt(middle), 2);
  game.grab(0);
  assert.deepEqual(game.order, [1, 2, 0]);
  assert.equal(game.pieceAt(middle), 0);
});

test('a scatter puts every piece, tabs and all, on the table and off the board when there is room', () => {
  for (const [cols, rows, aspect] of [[20, 15, 4 / 3], [50, 40, 1], [2, 2, 3], [3, 2, 390 / 760]]) {
    const cut = m.makeCut(cols * 20, rows * 20, cols, rows, 1n);
    const game = new m.Game(cut);
    const table = m.tableRect(cut.width, cut.height, aspect, 20, 20);
    game.scatter(new m.Random(42n), table);
    for (let p = 0; p < cut.count; ++p) {
      const e = game.homeError(p), b = cut.bounds[p], x = b.x + e.x, y = b.y + e.y;
      assert.ok(x >= table.x - 1e-9 && y >= table.y - 1e-9 && x + b.w <= table.x + table.w + 1e-9 &&
        y + b.h <= table.y + table.h + 1e-9, `piece ${p} of ${cols} x ${rows} sticks out of the table`);
      assert.ok(x >= cut.width || x + b.w <= 0 || y >= cut.height || y + b.h <= 0, `piece ${p} lies on the board`);
    }
    assert.equal(game.placedCount(), 0);
    assert.equal(new Set(game.order).size, cut.count);
  }
});

test('groups off the table (another window, another screen) come back onto it, the least way', () => {
  const game = looseGame(3, 1);  // cells of 100 x 100
  const table = { x: -200, y: -100, w: 700, h: 300 };
  putNear(game, 1, 0, 0, 0);
  game.drop(game.grab(1));  // pieces 0 and 1: one group, 200 wide
  game.moveGroup(game.groupOf[0], -5000 - game.x[0] - 250, -game.y[0] + 150);  // left of the table, low
  game.x[2] = 120;  // inside: stays
  game.y[2] = -50;
  game.keepInside(table);
  assert.deepEqual([game.x[0], game.y[0], game.x[1], game.y[1]], [-200, 100, -100, 100]);
  assert.deepEqual([game.x[2], game.y[2]], [120, -50]);
});

test('save and restore round trip', () => {
  const game = looseGame(3, 2);
  putNear(game, 1, 0, 1, 1);
  game.drop(game.grab(1));
  const h = game.cut.home(5);
  game.x[5] = h.x + 1;
  game.y[5] = h.y;
  game.drop(game.grab(5));
  game.grab(3);
  const save = JSON.parse(JSON.stringify(game.toSave(83000)));
  const again = new m.Game(m.makeCut(300, 200, 3, 2, 11n));
  assert.equal(again.restore(save), 83000);
  assert.deepEqual([...again.x], [...game.x]);
  assert.deepEqual([...again.y], [...game.y]);
  assert.deepEqual([...again.groupOf], [...game.groupOf]);
  assert.deepEqual(again.order, game.order);
  assert.equal(again.placedCount(), 1);
  assert.equal(again.grab(5), -1);
});

test('a damaged or foreign save is refused and changes nothing', () => {
  const game = looseGame(2, 1);
  const good = () => JSON.parse(JSON.stringify(game.toSave(1000)));
  const cases = [
    ['not an object', () => 'x'],
    ['another version', () => ({ ...good(), version: 2 })],
    ['another puzzle', () => ({ ...good(), columns: 3 })],
    ['another picture size', () => ({ ...good(), width: 201 })],
    ['missing piece', () => { const s = good(); s.pieces.pop(); return s; }],
    ['bad position', () => { const s = good(); s.pieces[0][1] = null; return s; }],
    ['group out of range', () => { const s = good(); s.pieces[0][0] = 7; return s; }],
    ['partly placed group', () => { const s = good(); s.pieces[1][0] = 0; s.pieces[1][3] = 1; return s; }],
    ['negative time', () => ({ ...good(), elapsed: -1 })],
    ['placed flag not 0 or 1', () => { const s = good(); s.pieces[0][3] = 'yes'; return s; }],
  ];
  for (const [name, make] of cases) {
    const fresh = new m.Game(m.makeCut(200, 100, 2, 1, 11n));
    const before = JSON.stringify(fresh.toSave(0));
    assert.throws(() => fresh.restore(make()), Error, name);
    assert.equal(JSON.stringify(fresh.toSave(0)), before, name);
  }
});

test('the view: fit shows the table, zoom keeps the point under the pointer, limits hold', () => {
  const table = { x: -100, y: -50, w: 800, h: 400 };
  const fit = m.fitView(table, 400, 400);
  assert.equal(fit.s, 0.5);
  assert.deepEqual([table.x * fit.s + fit.ox, (table.x + table.w) * fit.s + fit.ox], [0, 400]);
  const limits = m.scaleLimits(table, 400, 400, 25);
  assert.deepEqual(limits, { min: 0.5, max: 160 / 25 });
  assert.equal(m.scaleLimits(table, 400, 400, 100).max, 4);
  const z = m.zoomAbout(fit, 1.25, 100, 80, limits);
  assert.equal(z.s, 0.625);
  assert.ok(Math.abs((100 - fit.ox) / fit.s - (100 - z.ox) / z.s) < 1e-9);
  assert.ok(Math.abs((80 - fit.oy) / fit.s - (80 - z.oy) / z.s) < 1e-9);
  assert.equal(m.zoomAbout(fit, 0.5, 0, 0, limits).s, 0.5, 'never smaller than fit');
  assert.equal(m.zoomAbout({ ...fit, s: 6 }, 1.25, 0, 0, limits).s, 6.4, 'never larger than the limit');
  const panned = m.clampView({ s: 2, ox: 1e6, oy: -1e6 }, table, 400, 400);
  assert.deepEqual([panned.ox, panned.oy], [200, 400 - 350 * 2]);
});

test('two fingers: the point under their midpoint follows it, the scale their distance, within the limits', () => {
  const limits = { min: 0.5, max: 4 };
  const start = { view: { s: 1, ox: 10, oy: 20 }, mid: { x: 100, y: 100 }, distance: 50 };
  const v = m.pinchView(start, { mid: { x: 130, y: 90 }, distance: 100 }, limits);
  assert.equal(v.s, 2);
  // Model point (90, 80) was under the first midpoint; it is under the new one.
  assert.deepEqual([90 * v.s + v.ox, 80 * v.s + v.oy], [130, 90]);
  assert.equal(m.pinchView(start, { mid: start.mid, distance: 1000 }, limits).s, 4);
  assert.equal(m.pinchView(start, { mid: start.mid, distance: 1 }, limits).s, 0.5);
  assert.deepEqual(m.pinchView(start, { mid: { x: 105, y: 100 }, distance: 50 }, limits), { s: 1, ox: 15, oy: 20 }, 'a pan');
});

test('the page is sent only to http and https addresses', () => {
  for (const [text, want] of [['www.example.com/done', 'http://www.example.com/done'], ['HTTPS://x.org/a', 'https://x.org/a'],
    ['javascript:alert("www.")', null], ['javascript:x//http://a.org/', 'http://a.org/'],
    ['data:text/html,<p>www.</p>', null], ['JavaScript:alert(1)//https://', null], ['done.jpg', null], ['', null]])
    assert.equal(m.completionAddress(text), want, text);
});

test('the cut seed: picture, columns, rows and the applet size, nothing else', () => {
  const a = m.cutSeed('Фото_été.jpg', 4, 3, '640', '480');
  assert.equal(a, m.fnv1a64('Фото_été.jpg\n4\n3\n640\n480'));
  for (const other of [['Фото_été.JPG', 4, 3, '640', '480'], ['Фото_été.jpg', 5, 3, '640', '480'],
    ['Фото_été.jpg', 4, 3, '641', '480'], ['Фото_été.jpg', 4, 3, '640', '']])
    assert.notEqual(m.cutSeed(...other), a, other.join());
});

test('the solved text', () => {
  for (const [ms, text] of [[0, '0:00'], [59999, '0:59'], [61000, '1:01'], [3725000, '62:05']])
    assert.equal(m.formatSolved(ms), 'Solved in ' + text);
});

test('the puzzle key follows the params and the picture address', () => {
  const pairs = [['picture', 'Cat.jpg'], ['columns', '4']];
  const a = m.puzzleKey(pairs, 'file:///a/Cat.jpg');
  assert.equal(a, m.puzzleKey([['PICTURE', 'Cat.jpg'], ['columns', '4']], 'file:///a/Cat.jpg'));
  assert.notEqual(a, m.puzzleKey([['picture', 'Cat.jpg'], ['columns', '5']], 'file:///a/Cat.jpg'));
  assert.notEqual(a, m.puzzleKey(pairs, 'file:///b/Cat.jpg'));
});

// The rules of play that the native game and this model share, case by case
// (tests/shared/play_cases.json; native_cut.test.js plays them natively).
const { cases: playCases, playCase, webModel } = require('../shared/play_cases');
test('puzzle.js plays every shared play case', async (t) => {
  for (const kase of playCases) await t.test(kase.name, () => playCase(webModel(m), kase));
});
