/*
 * puzzle.js: plays a Tessellix web page puzzle in the browser.
 *
 * The page carries an <applet code="puzzle.class"> tag with one <param> per
 * setting. This script finds each such tag, reads its params and puts a
 * canvas puzzle in its place; the tag itself stays untouched in the file, so
 * every other reader of the page still finds its params.
 *
 * The first half is the model (random numbers, the cut, the table, groups and
 * snapping, the view transform, the save format); it needs no DOM, and node
 * loads this same file as a CommonJS module to test it. The second half is the
 * player: canvas drawing, pointer and key input, sound, and progress kept in
 * localStorage.
 *
 * Coordinates of the model are picture pixels ("model pixels"): the board,
 * where the picture goes, is (0,0)-(W,H); a piece's position is where the
 * top-left corner of its cell lies now.
 *
 *    table: 2.5 x the board's area, the view's aspect
 *   +---------------------------------------------+
 *   |   scattered pieces lie in the ring          |
 *   |        (0,0)+-------------------+           |
 *   |             | board, outlined   |           |
 *   |             | faintly; groups   |           |
 *   |             | snap home here    |           |
 *   |             +-------------------+(W,H)      |
 *   +---------------------------------------------+
 *
 * A dropped group joins each true neighbour that lies within a fifth of a
 * cell of where it belongs relative to it, wherever on the table, and a
 * group that lies that close to home is placed: it moves no more.
 */
(function (root) {
'use strict';

// ---------------------------------------------------------------- numbers

const MASK64 = (1n << 64n) - 1n;

// SplitMix64, the generator of the native player: a seed gives the same
// tab choices and scatter on every machine.
class Random {
  constructor(seed) { this.state = BigInt.asUintN(64, BigInt(seed)); }
  next() {
    let z = (this.state = (this.state + 0x9E3779B97F4A7C15n) & MASK64);
    z = ((z ^ (z >> 30n)) * 0xBF58476D1CE4E5B9n) & MASK64;
    z = ((z ^ (z >> 27n)) * 0x94D049BB133111EBn) & MASK64;
    return z ^ (z >> 31n);
  }
  unit() { return Number(this.next() >> 11n) * 2 ** -53; }  // [0, 1)
  jitter(spread) { return (this.unit() * 2 - 1) * spread; }  // [-spread, spread)
  coin() { return (this.next() & 1n) === 1n; }
}

// 64-bit FNV-1a over the UTF-8 bytes of a text.
function fnv1a64(text, hash = 0xCBF29CE484222325n) {
  for (const byte of new TextEncoder().encode(text)) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001B3n) & MASK64;
  }
  return hash;
}
const hex16 = (hash) => hash.toString(16).padStart(16, '0');

// ---------------------------------------------------------------- the cut

const SIDES = ['top', 'right', 'bottom', 'left'];

function cubic(p0, p1, p2, p3, t) {
  const u = 1 - t, a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return { x: a * p0.x + b * p1.x + c * p2.x + d * p3.x, y: a * p0.y + b * p1.y + c * p2.y + d * p3.y };
}

// One edge between two cells: straight on the border, else the classic tab
// (a shoulder, a narrow neck and a round head, three cubic curves) that
// bulges into one neighbour. Its size follows the smaller side of the cells
// it joins. The random draws come in the native player's order, so one
// seed gives one cut in both players.
function makeCurve(from, to, horizontal, scale, random, flat) {
  if (flat || scale < 2) return { points: [from, to], bulge: 0 };
  const bulge = random.coin() ? 1 : -1;
  const t = 0.09 + random.jitter(0.01);
  const a = random.jitter(0.03), b = random.jitter(0.03), c = random.jitter(0.02);
  const d = random.jitter(0.02), e = random.jitter(0.03);
  const length = horizontal ? to.x - from.x : to.y - from.y;
  const middle = length / 2;
  const at = (along, across) => {
    const offset = across * scale * bulge;
    return horizontal ? { x: from.x + along, y: from.y + offset } : { x: from.x + offset, y: from.y + along };
  };
  const tab = (u, v) => at(middle + u * scale, v);
  const p = [at(0, 0), at(0.2 * length, a), tab(b + d, -t + c), tab(-t + b, t + c),
    tab(-2 * t + b - d, 3 * t + c), tab(2 * t + b - d, 3 * t + c), tab(t + b, t + c),
    tab(b + d, -t + c), at(0.8 * length, e), at(length, 0)];
  const steps = Math.min(16, Math.max(4, Math.trunc(scale / 4)));
  const points = [from];
  for (let segment = 0; segment < 3; ++segment)
    for (let i = 1; i <= steps; ++i)
      points.push(cubic(p[segment * 3], p[segment * 3 + 1], p[segment * 3 + 2], p[segment * 3 + 3], i / steps));
  points[points.length - 1] = to;  // the corner exactly, whatever the rounding
  return { points, bulge };
}

// Counts that leave every cell at least `minimum` pixels wide and high, so
// every piece of a small picture can be seen and taken hold of.
function usableGrid(width, height, columns, rows, minimum = 6) {
  const clamp = (v, hi) => Math.min(Math.max(v, 1), Math.max(1, hi));
  return { columns: clamp(Math.min(columns, Math.trunc(width / Math.max(1, minimum))), columns),
           rows: clamp(Math.min(rows, Math.trunc(height / Math.max(1, minimum))), rows) };
}

// The cut of a W x H picture into columns x rows pieces. Both pieces along
// an edge use the very same points, so they interlock.
function makeCut(width, height, columns, rows, seed) {
  columns = Math.max(1, columns);
  rows = Math.max(1, rows);
  const xs = [], ys = [];
  for (let c = 0; c <= columns; ++c) xs.push(Math.round(c * width / columns));
  for (let r = 0; r <= rows; ++r) ys.push(Math.round(r * height / rows));
  const cellWidth = (c) => xs[c + 1] - xs[c], cellHeight = (r) => ys[r + 1] - ys[r];
  const random = new Random(seed);
  // Edges are made in a fixed order so that a seed always gives the same cut.
  const horizontal = [], vertical = [];
  for (let r = 0; r <= rows; ++r)
    for (let c = 0; c < columns; ++c) {
      const border = r === 0 || r === rows;
      const scale = border ? 0 : Math.min(cellWidth(c), cellHeight(r - 1), cellHeight(r));
      horizontal.push(makeCurve({ x: xs[c], y: ys[r] }, { x: xs[c + 1], y: ys[r] }, true, scale, random, border));
    }
  for (let r = 0; r < rows; ++r)
    for (let c = 0; c <= columns; ++c) {
      const border = c === 0 || c === columns;
      const scale = border ? 0 : Math.min(cellHeight(r), cellWidth(c - 1), cellWidth(c));
      vertical.push(makeCurve({ x: xs[c], y: ys[r] }, { x: xs[c], y: ys[r + 1] }, false, scale, random, border));
    }
  const curve = (piece, side) => {
    const c = piece % columns, r = Math.trunc(piece / columns);
    switch (side) {
      case 'top': return horizontal[r * columns + c];
      case 'bottom': return horizontal[(r + 1) * columns + c];
      case 'left': return vertical[r * (columns + 1) + c];
      default: return vertical[r * (columns + 1) + c + 1];
    }
  };
  // Curves run left to right and top to bottom; going clockwise, the
  // bottom side runs right to left and the left side bottom to top.
  const sidePoints = (piece, side) => {
    const points = curve(piece, side).points.slice();
    return side === 'bottom' || side === 'left' ? points.reverse() : points;
  };
  const cut = {
    width, height, columns, rows, xs, ys,
    count: columns * rows,
    outlines: [], bounds: [],
    home(piece) {
      const c = piece % columns, r = Math.trunc(piece / columns);
      return { x: xs[c], y: ys[r], w: xs[c + 1] - xs[c], h: ys[r + 1] - ys[r] };
    },
    // How a side looks from inside the piece: "flat", "tab" or "blank".
    edge(piece, side) {
      const bulge = curve(piece, side).bulge;
      if (bulge === 0) return 'flat';
      const outward = side === 'bottom' || side === 'right' ? bulge > 0 : bulge < 0;
      return outward ? 'tab' : 'blank';
    },
    sidePoints,
  };
  for (let piece = 0; piece < cut.count; ++piece) {
    const outline = [];
    for (const side of SIDES) outline.push(...sidePoints(piece, side).slice(0, -1));
    let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
    for (const p of outline) {
      left = Math.min(left, p.x); right = Math.max(right, p.x);
      top = Math.min(top, p.y); bottom = Math.max(bottom, p.y);
    }
    const x0 = Math.floor(left), y0 = Math.floor(top);
    cut.bounds.push({ x: x0, y: y0, w: Math.ceil(right) - x0, h: Math.ceil(bottom) - y0 });
    cut.outlines.push(outline);
  }
  return cut;
}

// Even-odd test of a point against a closed outline.
function insideOutline(outline, p) {
  let inside = false;
  for (let i = 0, j = outline.length - 1; i < outline.length; j = i++) {
    const a = outline[i], b = outline[j];
    if ((a.y > p.y) !== (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// ---------------------------------------------------------------- settings

const MAX_COLUMNS = 50, MAX_ROWS = 40;

function isWebAddress(text) {
  const lower = String(text).toLowerCase();
  return lower.includes('http://') || lower.includes('https://') || lower.includes('www.');
}

// A web address as the browser should get it: one without a scheme
// ("www.example.com") is given "http://".
function browserAddress(address) {
  const lower = address.toLowerCase();
  if (lower.startsWith('http://') || lower.startsWith('https://')) return address;
  let at = lower.indexOf('http://');
  if (at < 0) at = lower.indexOf('https://');
  return at >= 0 ? address.slice(at) : 'http://' + address;
}

function count(params, name, max) {
  const text = (params.get(name) ?? '').trim();
  if (!/^[+-]?\d+$/.test(text)) throw new Error(`the puzzle's "${name}" setting is not a number: "${text}"`);
  return Math.min(Math.max(Number(text), 1), max);
}

// The settings from the params, given as [name, value] pairs in page order.
// Names ignore letter case and the first param of a name wins, as in the
// native player. Throws when the picture is not named or a count is no number.
function readSettings(pairs) {
  const params = new Map();
  for (const [name, value] of pairs) {
    const key = String(name).toLowerCase();
    if (!params.has(key)) params.set(key, String(value ?? ''));
  }
  const text = (name) => params.get(name) ?? '';
  const picture = text('picture');
  if (!picture) throw new Error('the puzzle names no picture');
  return {
    picture,
    columns: count(params, 'columns', MAX_COLUMNS),
    rows: count(params, 'rows', MAX_ROWS),
    thumbnails: text('thumb').trim() !== '0',
    prescramble: text('prescramble').trim() === '1',
    completion: text('goto'),
    title: text('title'),
    sound: text('sound'),
    loopSound: text('loop').trim() === '1',
    opening: text('opening'),
  };
}

// Where to look for a file that a param names, in order. The maker writes
// opening, completion and sound as typed, often a path on the maker's own
// disk (C:\pics\done.jpg, /home/me/done.jpg); the maker also copies the file
// beside the page, so its file name beside the page is always a candidate.
// A drive or backslash path is never a web path, and is not tried as one.
function assetCandidates(value) {
  const name = value.slice(Math.max(value.lastIndexOf('/'), value.lastIndexOf('\\'), value.lastIndexOf(':')) + 1);
  const dosPath = /^[a-zA-Z]:/.test(value) || value.includes('\\');
  const candidates = dosPath ? [] : [value];
  if (name && !candidates.includes(name)) candidates.push(name);
  return candidates.map((c) => c.split('/').map((part) => part && encodeURIComponent(decodeSafely(part))).join('/'));
}
function decodeSafely(text) { try { return decodeURIComponent(text); } catch (e) { return text; } }

// ---------------------------------------------------------------- the table

// The table is centred on the board with the view's aspect and 2.5 times the
// board's area, so the ring around the board holds every piece; on an axis
// where that ring would be narrower than 1.5 cells, the table grows.
function tableRect(width, height, viewAspect, cellWidth, cellHeight) {
  const area = 2.5 * width * height;
  let w = Math.sqrt(area * viewAspect), h = Math.sqrt(area / viewAspect);
  w = Math.max(w, width + 3 * cellWidth);
  h = Math.max(h, height + 3 * cellHeight);
  return { x: (width - w) / 2, y: (height - h) / 2, w, h };
}

const snapTolerance = (cellWidth, cellHeight) => Math.max(4, 0.2 * Math.min(cellWidth, cellHeight));

// ---------------------------------------------------------------- the game

// Where every piece lies, which pieces hang together (groups), which are
// placed, and which lies on top. Groups are lists of pieces; a group's id is
// the id of one of its pieces.
class Game {
  constructor(cut) {
    this.cut = cut;
    const cell = cut.home(0);
    this.tolerance = snapTolerance(cell.w, cell.h);
    this.reset();
  }

  // Every piece at home, loose and on its own.
  reset() {
    const n = this.cut.count;
    this.x = new Float64Array(n);
    this.y = new Float64Array(n);
    this.groupOf = new Int32Array(n);
    this.groups = new Map();
    for (let p = 0; p < n; ++p) {
      const home = this.cut.home(p);
      this.x[p] = home.x;
      this.y[p] = home.y;
      this.groupOf[p] = p;
      this.groups.set(p, { id: p, pieces: [p], placed: false });
    }
    this.order = [...this.groups.keys()];  // loose groups, bottom first
  }

  group(piece) { return this.groups.get(this.groupOf[piece]); }
  placedCount() {
    let n = 0;
    for (const g of this.groups.values()) if (g.placed) n += g.pieces.length;
    return n;
  }
  complete() { return this.placedCount() === this.cut.count; }
  isEdgePiece(p) {
    const c = p % this.cut.columns, r = Math.trunc(p / this.cut.columns);
    return c === 0 || r === 0 || c === this.cut.columns - 1 || r === this.cut.rows - 1;
  }
  // Position error of a piece against its home.
  homeError(p) {
    const home = this.cut.home(p);
    return { x: this.x[p] - home.x, y: this.y[p] - home.y };
  }

  // Starts over: every piece loose and alone, each cell at a uniform random
  // spot inside the table and off the board, where there is room after 50
  // tries, anywhere on the table otherwise.
  scatter(random, table) {
    this.reset();
    const { width: W, height: H } = this.cut;
    for (let p = 0; p < this.cut.count; ++p) {
      const cell = this.cut.home(p);
      const spanX = Math.max(0, table.w - cell.w), spanY = Math.max(0, table.h - cell.h);
      let x = 0, y = 0;
      for (let attempt = 0; attempt < 50; ++attempt) {
        x = table.x + random.unit() * spanX;
        y = table.y + random.unit() * spanY;
        const onBoard = x < W && x + cell.w > 0 && y < H && y + cell.h > 0;
        if (!onBoard) break;
      }
      this.x[p] = x;
      this.y[p] = y;
    }
    // A random stacking order, like pieces tipped out of a box.
    for (let i = this.order.length - 1; i > 0; --i) {
      const j = Math.floor(random.unit() * (i + 1));
      [this.order[i], this.order[j]] = [this.order[j], this.order[i]];
    }
  }

  // The topmost visible loose piece whose true shape holds the model point.
  pieceAt(point, visible = () => true) {
    for (let i = this.order.length - 1; i >= 0; --i) {
      for (const p of this.groups.get(this.order[i]).pieces) {
        if (!visible(p)) continue;
        const err = this.homeError(p), b = this.cut.bounds[p];
        const atHome = { x: point.x - err.x, y: point.y - err.y };
        if (atHome.x < b.x || atHome.y < b.y || atHome.x > b.x + b.w || atHome.y > b.y + b.h) continue;
        if (insideOutline(this.cut.outlines[p], atHome)) return p;
      }
    }
    return -1;
  }

  // Brings the loose group of the piece to the front; returns its id.
  grab(piece) {
    const id = this.groupOf[piece];
    const at = this.order.indexOf(id);
    if (at < 0) return -1;  // placed groups cannot be taken
    this.order.splice(at, 1);
    this.order.push(id);
    return id;
  }

  moveGroup(id, dx, dy) {
    for (const p of this.groups.get(id).pieces) {
      this.x[p] += dx;
      this.y[p] += dy;
    }
  }

  // Drops a group: it joins every true neighbour that lies within the
  // tolerance of where it belongs relative to it (moving so that the two fit
  // exactly), transitively, and then snaps home if it is near enough.
  // Returns what happened: { joined: number of joins, placed: bool }.
  drop(id) {
    let joined = 0;
    for (let found = true; found;) {
      found = false;
      const group = this.groups.get(id);
      for (const p of group.pieces) {
        for (const q of this.neighbours(p)) {
          if (this.groupOf[q] === id) continue;
          const e = this.errorAgainst(p, q);
          if (Math.hypot(e.x, e.y) > this.tolerance) continue;
          this.moveGroup(id, -e.x, -e.y);
          id = this.join(id, this.groupOf[q]);
          ++joined;
          found = true;
          break;
        }
        if (found) break;
      }
    }
    const group = this.groups.get(id);
    const err = this.homeError(group.pieces[0]);
    if (group.placed || Math.hypot(err.x, err.y) <= this.tolerance) this.place(id);
    return { joined, placed: this.groups.get(id).placed, group: id };
  }

  neighbours(p) {
    const { columns, rows } = this.cut;
    const c = p % columns, r = Math.trunc(p / columns), out = [];
    if (r > 0) out.push(p - columns);
    if (c < columns - 1) out.push(p + 1);
    if (r < rows - 1) out.push(p + columns);
    if (c > 0) out.push(p - 1);
    return out;
  }

  // P's position error relative to Q: zero when P lies exactly against Q.
  errorAgainst(p, q) {
    const hp = this.cut.home(p), hq = this.cut.home(q);
    return { x: (this.x[p] - this.x[q]) - (hp.x - hq.x), y: (this.y[p] - this.y[q]) - (hp.y - hq.y) };
  }

  // Joins the dragged group into another; the result keeps the dragged
  // group's place in the drawing order and is placed if either was.
  join(dragged, other) {
    const a = this.groups.get(dragged), b = this.groups.get(other);
    for (const p of b.pieces) {
      this.groupOf[p] = dragged;
      a.pieces.push(p);
    }
    a.placed = a.placed || b.placed;
    this.groups.delete(other);
    const at = this.order.indexOf(other);
    if (at >= 0) this.order.splice(at, 1);
    return dragged;
  }

  // Moves the group exactly home; it becomes placed and leaves the loose order.
  place(id) {
    const group = this.groups.get(id);
    for (const p of group.pieces) {
      const home = this.cut.home(p);
      this.x[p] = home.x;
      this.y[p] = home.y;
    }
    group.placed = true;
    const at = this.order.indexOf(id);
    if (at >= 0) this.order.splice(at, 1);
  }

  // Moves every loose group that sticks out of the table (saved on another
  // screen, or the window has changed) the least way back onto it.
  keepInside(table) {
    for (const id of this.order) {
      let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
      for (const p of this.groups.get(id).pieces) {
        const cell = this.cut.home(p);
        left = Math.min(left, this.x[p]); right = Math.max(right, this.x[p] + cell.w);
        top = Math.min(top, this.y[p]); bottom = Math.max(bottom, this.y[p] + cell.h);
      }
      // The least shift that brings [low, high] into [start, end]; when it
      // is longer than that, its start goes onto the start.
      const shift = (low, high, start, end) =>
        low < start || high - low > end - start ? start - low : high > end ? end - high : 0;
      this.moveGroup(id, shift(left, right, table.x, table.x + table.w), shift(top, bottom, table.y, table.y + table.h));
    }
  }

  // -------------------------------------------------- save and restore
  // For each piece: [group id, x, y, placed 0/1]; the loose order, bottom first.
  toSave(elapsedMs) {
    const pieces = [];
    for (let p = 0; p < this.cut.count; ++p)
      pieces.push([this.groupOf[p], this.x[p], this.y[p], this.group(p).placed ? 1 : 0]);
    return { version: 1, columns: this.cut.columns, rows: this.cut.rows, width: this.cut.width,
             height: this.cut.height, elapsed: Math.round(elapsedMs), order: this.order.slice(), pieces };
  }

  // Restores a save of this same cut; throws (changing nothing) when it is
  // damaged or belongs to another puzzle. Returns the elapsed play time.
  restore(save) {
    const fail = (why) => { throw new Error(why); };
    const n = this.cut.count;
    if (!save || typeof save !== 'object' || save.version !== 1) fail('unknown save format');
    if (save.columns !== this.cut.columns || save.rows !== this.cut.rows ||
        save.width !== this.cut.width || save.height !== this.cut.height) fail('the save is of another puzzle');
    if (!Array.isArray(save.pieces) || save.pieces.length !== n) fail('wrong number of pieces');
    if (!Number.isFinite(save.elapsed) || save.elapsed < 0) fail('bad play time');
    const groups = new Map();
    save.pieces.forEach((entry, p) => {
      if (!Array.isArray(entry) || entry.length !== 4) fail(`piece ${p} is damaged`);
      const [id, x, y, placed] = entry;
      if (!Number.isInteger(id) || id < 0 || id >= n || !Number.isFinite(x) || !Number.isFinite(y) ||
          Math.abs(x) > 1e7 || Math.abs(y) > 1e7 || (placed !== 0 && placed !== 1)) fail(`piece ${p} is damaged`);
      if (!groups.has(id)) groups.set(id, { id, pieces: [], placed: placed === 1 });
      const group = groups.get(id);
      if (group.placed !== (placed === 1)) fail(`group ${id} is partly placed`);
      group.pieces.push(p);
    });
    const order = Array.isArray(save.order) ? save.order.filter((id) => groups.has(id) && !groups.get(id).placed) : [];
    for (const [id, group] of groups) if (!group.placed && !order.includes(id)) order.push(id);
    if (new Set(order).size !== order.length) fail('damaged order');

    save.pieces.forEach(([id, x, y], p) => {
      this.groupOf[p] = id;
      this.x[p] = x;
      this.y[p] = y;
    });
    this.groups = groups;
    this.order = order;
    for (const group of groups.values()) if (group.placed) this.place(group.id);
    return save.elapsed;
  }
}

// ---------------------------------------------------------------- the view

// Screen = model * s + offset (CSS pixels of the canvas). The smallest scale
// shows the whole table; the largest is 4, or where a cell is 160 px wide.
function fitView(table, viewWidth, viewHeight) {
  const s = Math.min(viewWidth / table.w, viewHeight / table.h);
  return { s, ox: (viewWidth - table.w * s) / 2 - table.x * s, oy: (viewHeight - table.h * s) / 2 - table.y * s };
}

function scaleLimits(table, viewWidth, viewHeight, cellWidth) {
  const min = fitView(table, viewWidth, viewHeight).s;
  return { min, max: Math.max(min, 4, 160 / cellWidth) };
}

// Keeps the table in sight: centred on an axis where it fits, else with no
// empty margin beyond its edges.
function clampView(view, table, viewWidth, viewHeight) {
  const axis = (offset, start, length, size) => {
    const shown = length * view.s;
    if (shown <= size) return (size - shown) / 2 - start * view.s;
    return Math.min(-start * view.s, Math.max(size - (start + length) * view.s, offset));
  };
  return { s: view.s, ox: axis(view.ox, table.x, table.w, viewWidth), oy: axis(view.oy, table.y, table.h, viewHeight) };
}

// Zooms by `factor` about a screen point, which keeps the model point under it.
function zoomAbout(view, factor, sx, sy, limits) {
  const s = Math.min(limits.max, Math.max(limits.min, view.s * factor));
  const mx = (sx - view.ox) / view.s, my = (sy - view.oy) / view.s;
  return { s, ox: sx - mx * s, oy: sy - my * s };
}

function formatSolved(ms) {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  return `Solved in ${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

// The key of a puzzle's saved progress and the seed of its cut: a hash of
// the page's param values and the picture's address.
function puzzleKey(pairs, pictureUrl) {
  const text = pairs.map(([name, value]) => `${String(name).toLowerCase()}=${value}`).join('\n') + '\n' + pictureUrl;
  return fnv1a64(text);
}

const HELP_LINES = [
  ['Drag', 'move a piece or group; drag the table to pan'],
  ['Wheel', 'zoom about the pointer'],
  ['+ or =', 'zoom in'],
  ['-', 'zoom out'],
  ['0', 'fit the whole table'],
  ['T or Space', 'show the picture while held', 'thumb'],
  ['E', 'edge pieces only (on / off)'],
  ['N', 'start over (new scatter, progress cleared)'],
  ['F1 or ?', 'this help (on / off)'],
];

const model = {
  Random, fnv1a64, hex16, makeCut, usableGrid, insideOutline, isWebAddress, browserAddress, readSettings,
  assetCandidates, tableRect, snapTolerance, Game, fitView, scaleLimits, clampView, zoomAbout, formatSolved,
  puzzleKey, HELP_LINES,
};

if (typeof module === 'object' && module.exports) {
  module.exports = model;
  return;
}

// ================================================================ the player

const SOLVED_PAUSE_MS = 2500;
const SAVE_DELAY_MS = 1000;
const SCATTER_STREAM = 0x5CA77E4ED5EEDn;
const COLORS = { outside: '#2e3430', table: '#56675b', board: 'rgba(255,255,255,0.28)', text: '#fff' };
const WHEEL_NOTCH = { 0: 100, 1: 3, 2: 1 };  // deltaY per notch by deltaMode

const note = (text) => console.warn('Tessellix: ' + text);

// A page that travels as one file (the page for e-mail) carries its
// pictures and sound inside itself: each is an element whose
// data-tessellix-file attribute holds the file's name and whose href holds
// its contents as a data: address. A file so carried is used in place of
// the file of that name beside the page, which is then never asked for.
function addressOf(candidate, base) {
  const href = new URL(candidate, base).href;
  for (const carried of document.querySelectorAll('[data-tessellix-file]')) {
    if (new URL(encodeURIComponent(carried.getAttribute('data-tessellix-file')), base).href === href)
      return carried.getAttribute('href');
  }
  return href;
}

function loadImage(candidates, base) {
  return new Promise((resolve, reject) => {
    const next = (i) => {
      if (i >= candidates.length) return reject(new Error('not found'));
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => next(i + 1);
      img.src = addressOf(candidates[i], base);
    };
    next(0);
  });
}

function element(tag, props, style) {
  const e = document.createElement(tag);
  Object.assign(e, props || {});
  Object.assign(e.style, style || {});
  return e;
}

class Player {
  constructor(applet) {
    this.applet = applet;
    this.pairs = [...applet.querySelectorAll('param')].map((p) => [p.getAttribute('name') || '', p.getAttribute('value') || '']);
    this.phase = 'loading';
    this.box = element('div', { className: 'tessellix' },
      { display: 'inline-block', position: 'relative', textAlign: 'center', maxWidth: '100%' });
    applet.style.display = 'none';
    applet.parentNode.insertBefore(this.box, applet.nextSibling);
    try {
      this.settings = readSettings(this.pairs);
    } catch (e) {
      this.showMessage('This puzzle cannot be played: ' + e.message + '.');
      return;
    }
    this.build();
    this.load();
  }

  showMessage(text) {
    const message = element('p', { className: 'tessellix-message', textContent: text },
      { padding: '1em', border: '1px solid #b00', color: '#b00', background: '#fff8f8', font: '16px sans-serif' });
    this.box.replaceChildren(message);
    this.phase = 'failed';
  }

  build() {
    const s = this.settings;
    if (s.title) {
      this.box.append(element('div', { className: 'tessellix-title', textContent: s.title },
        { font: 'bold 18px sans-serif', margin: '4px' }));
      if (!Player.titled) document.title = s.title;
      Player.titled = true;
    }
    const bar = element('div', {}, { margin: '4px' });
    if (s.thumbnails) {
      this.previewButton = element('button', { type: 'button', textContent: 'Preview', title: 'Hold to see the picture (T or Space)' });
      const show = (on) => (e) => { e.preventDefault(); this.setThumbnail(on); };
      this.previewButton.addEventListener('pointerdown', show(true));
      for (const type of ['pointerup', 'pointerleave', 'pointercancel']) this.previewButton.addEventListener(type, show(false));
      bar.append(this.previewButton, ' ');
    }
    const helpButton = element('button', { type: 'button', textContent: 'Help (F1)' });
    helpButton.addEventListener('click', () => this.toggleHelp());
    bar.append(helpButton);
    this.canvas = element('canvas', { tabIndex: 0 }, { display: 'block', touchAction: 'none', outline: 'none', margin: '0 auto' });
    this.help = element('div', { className: 'tessellix-help' }, {
      display: 'none', position: 'absolute', left: '50%', top: '50%', transform: 'translate(-50%,-50%)',
      background: 'rgba(0,0,0,0.82)', color: '#fff', padding: '12px 18px', font: '14px sans-serif',
      textAlign: 'left', borderRadius: '6px', whiteSpace: 'nowrap' });
    const rows = HELP_LINES.filter((line) => line[2] !== 'thumb' || s.thumbnails)
      .map(([key, what]) => `<tr><td style="padding-right:1em"><b>${key}</b></td><td>${what}</td></tr>`);
    this.help.innerHTML = `<table>${rows.join('')}</table>`;
    this.box.append(bar, this.canvas, this.help);
    this.ctx = this.canvas.getContext('2d');
    this.cache = document.createElement('canvas');
    this.bindInput();
    addEventListener('resize', () => this.layout());
  }

  async load() {
    const s = this.settings, base = document.baseURI;
    this.pictureUrl = new URL(assetCandidates(s.picture)[0], base).href;
    try {
      this.picture = await loadImage([this.pictureUrl], base);
    } catch (e) {
      this.showMessage(`The puzzle picture "${s.picture}" could not be loaded.`);
      return;
    }
    const key = puzzleKey(this.pairs, this.pictureUrl);
    this.storageKey = 'tessellix:' + hex16(key);
    this.seed = key;
    if (s.opening) this.opening = await loadImage(assetCandidates(s.opening), base).catch(() => note(`the opening picture "${s.opening}" is left out`));
    if (s.completion && !isWebAddress(s.completion))  // needed only at the end: not waited for
      loadImage(assetCandidates(s.completion), base).then((img) => { this.completion = img; },
        () => note(`the completion picture "${s.completion}" is left out`));
    if (s.sound) this.makeSound(assetCandidates(s.sound), base);

    const W = this.picture.naturalWidth, H = this.picture.naturalHeight;
    const grid = usableGrid(W, H, s.columns, s.rows);
    this.cut = makeCut(W, H, grid.columns, grid.rows, this.seed);
    this.game = new Game(this.cut);
    this.cell = this.cut.home(0);
    this.spriteScale = Math.min(2, Math.sqrt(4e6 / (W * H)));
    this.elapsedBefore = 0;
    this.startedAt = 0;
    this.edgesOnly = false;
    this.layout();

    if (this.restoreSaved()) {
      this.game.keepInside(this.table);  // saved with another window's table
      this.phase = 'playing';
      this.checkComplete();
    } else if (this.opening) {
      this.phase = 'opening';
    } else if (s.prescramble) {
      this.scatter(this.seed ^ SCATTER_STREAM);
      this.phase = 'playing';
    } else {
      this.phase = 'preview';
    }
    this.render();
  }

  makeSound(candidates, base) {
    const audio = element('audio', { preload: 'auto', loop: this.settings.loopSound });
    let i = 0;
    audio.addEventListener('error', () => {
      if (++i < candidates.length) audio.src = addressOf(candidates[i], base);
      else note(`the sound "${this.settings.sound}" is left out`);
    });
    audio.src = addressOf(candidates[0], base);
    this.box.append(audio);
    this.audio = audio;
  }

  // Browsers start sound only on a gesture: the first click starts it.
  startSound() {
    if (!this.audio || this.soundStarted) return;
    this.soundStarted = true;
    this.audio.play().catch((e) => note('the sound cannot play: ' + e.message));
  }

  // ---------------------------------------------- size and view
  // The canvas shows the whole table with the board at its natural size,
  // shrunk to the window on narrow screens, sharp at any device pixel ratio.
  layout() {
    if (!this.cut) return;
    const W = this.cut.width, H = this.cut.height;
    const room = Math.max(160, (this.box.parentElement?.clientWidth || innerWidth) - 8);
    const roomHigh = Math.max(160, innerHeight - 90);
    const natural = tableRect(W, H, W / H, this.cell.w, this.cell.h);
    const scale = Math.min(1, room / natural.w, roomHigh / natural.h);
    const cssW = Math.max(1, Math.round(natural.w * scale)), cssH = Math.max(1, Math.round(natural.h * scale));
    // Phones resize the window as their address bar comes and goes: keep the view then.
    if (cssW === this.cssW && cssH === this.cssH && this.dpr === (window.devicePixelRatio || 1)) return;
    this.dpr = window.devicePixelRatio || 1;
    this.cssW = cssW;
    this.cssH = cssH;
    this.canvas.style.width = cssW + 'px';
    this.canvas.style.height = cssH + 'px';
    this.canvas.width = this.cache.width = Math.round(cssW * this.dpr);
    this.canvas.height = this.cache.height = Math.round(cssH * this.dpr);
    this.table = tableRect(W, H, cssW / cssH, this.cell.w, this.cell.h);
    this.limits = scaleLimits(this.table, cssW, cssH, this.cell.w);
    this.view = fitView(this.table, cssW, cssH);
    this.game.keepInside(this.table);
    this.render();
  }

  setView(view) {
    this.view = clampView(view, this.table, this.cssW, this.cssH);
    this.render();
  }
  zoom(factor, sx, sy) { this.setView(zoomAbout(this.view, factor, sx, sy, this.limits)); }
  toModel(sx, sy) { return { x: (sx - this.view.ox) / this.view.s, y: (sy - this.view.oy) / this.view.s }; }

  // ---------------------------------------------- play
  scatter(seed) {
    this.game.scatter(new Random(seed), this.table);
    this.changed();
  }

  begin() {
    this.startSound();
    if (!this.startedAt) this.startedAt = performance.now();
  }
  elapsed() { return this.elapsedBefore + (this.startedAt ? performance.now() - this.startedAt : 0); }

  startOver() {
    this.elapsedBefore = 0;
    this.startedAt = performance.now();
    this.scatter(BigInt(Math.floor(Math.random() * 2 ** 52)));
    try { localStorage.removeItem(this.storageKey); } catch (e) { /* storage may be off */ }
    this.render();
  }

  visible(p) { return !this.edgesOnly || this.game.isEdgePiece(p); }

  checkComplete() {
    if (!this.game.complete()) return;
    this.phase = 'solved';
    this.solvedText = formatSolved(this.elapsed());
    clearTimeout(this.saveTimer);
    try { localStorage.removeItem(this.storageKey); } catch (e) { /* storage may be off */ }
    this.render();
    setTimeout(() => {
      const goto = this.settings.completion;
      if (goto && isWebAddress(goto)) {
        window.location.href = browserAddress(goto);
        return;
      }
      this.phase = 'complete';
      this.render();
    }, SOLVED_PAUSE_MS);
  }

  // ---------------------------------------------- progress kept
  changed() {
    clearTimeout(this.saveTimer);
    this.saveTimer = setTimeout(() => this.save(), SAVE_DELAY_MS);
  }

  save() {
    clearTimeout(this.saveTimer);
    if (this.phase !== 'playing') return;
    try {
      localStorage.setItem(this.storageKey, JSON.stringify(this.game.toSave(this.elapsed())));
    } catch (e) {
      note('progress cannot be kept: ' + e.message);
    }
  }

  restoreSaved() {
    let text = null;
    try { text = localStorage.getItem(this.storageKey); } catch (e) { return false; }
    if (!text) return false;
    try {
      this.elapsedBefore = this.game.restore(JSON.parse(text));
      this.startedAt = performance.now();
      return true;
    } catch (e) {
      note('the saved progress is ignored: ' + e.message);
      this.game.reset();
      return false;
    }
  }

  // ---------------------------------------------- input
  bindInput() {
    const c = this.canvas;
    c.addEventListener('pointerdown', (e) => this.pointerDown(e));
    c.addEventListener('pointermove', (e) => this.pointerMove(e));
    for (const type of ['pointerup', 'pointercancel']) c.addEventListener(type, (e) => this.pointerUp(e));
    c.addEventListener('wheel', (e) => this.wheel(e), { passive: false });
    c.addEventListener('contextmenu', (e) => e.preventDefault());
    c.addEventListener('keydown', (e) => this.key(e, true));
    c.addEventListener('keyup', (e) => this.key(e, false));
    // Keys pressed with nothing focused go to the puzzle last played.
    if (!Player.active) {
      Player.active = this;
      for (const [type, down] of [['keydown', true], ['keyup', false]])
        document.addEventListener(type, (e) => {
          if (e.target === document.body || e.target === document.documentElement) Player.active.key(e, down);
        });
    }
    addEventListener('pagehide', () => this.save());
    document.addEventListener('visibilitychange', () => { if (document.hidden) this.save(); });
  }

  screenPoint(e) {
    const r = this.canvas.getBoundingClientRect();
    return { x: (e.clientX - r.left) * this.cssW / r.width, y: (e.clientY - r.top) * this.cssH / r.height };
  }

  pointerDown(e) {
    Player.active = this;
    this.canvas.focus({ preventScroll: true });
    if (this.drag || !e.isPrimary) return;
    e.preventDefault();
    // A click ends the opening picture, then the whole picture scatters.
    if (this.phase === 'opening' && !this.settings.prescramble) {
      this.startSound();
      this.phase = 'preview';
      return this.render();
    }
    if (this.phase === 'opening' || this.phase === 'preview') {
      this.scatter(this.seed ^ SCATTER_STREAM);
      this.begin();
      this.phase = 'playing';
      return this.render();
    }
    if (this.phase !== 'playing') return;
    this.begin();
    const at = this.screenPoint(e);
    const piece = this.game.pieceAt(this.toModel(at.x, at.y), (p) => this.visible(p));
    this.canvas.setPointerCapture(e.pointerId);
    if (piece < 0) {
      this.drag = { pointer: e.pointerId, pan: true, last: at };
      return;
    }
    const group = this.game.grab(piece);
    this.drag = { pointer: e.pointerId, group, last: at };
    this.renderCache(group);
    this.render();
  }

  pointerMove(e) {
    const d = this.drag;
    if (!d || e.pointerId !== d.pointer) return;
    // A piece dragged out of the canvas stays at its edge, within reach.
    const raw = this.screenPoint(e);
    const at = { x: Math.min(Math.max(raw.x, 0), this.cssW), y: Math.min(Math.max(raw.y, 0), this.cssH) };
    const dx = at.x - d.last.x, dy = at.y - d.last.y;
    d.last = at;
    if (d.pan) {
      this.view = clampView({ s: this.view.s, ox: this.view.ox + dx, oy: this.view.oy + dy }, this.table, this.cssW, this.cssH);
    } else {
      this.game.moveGroup(d.group, dx / this.view.s, dy / this.view.s);
    }
    this.requestRender();
  }

  pointerUp(e) {
    const d = this.drag;
    if (!d || e.pointerId !== d.pointer) return;
    if (e.type === 'pointerup') this.pointerMove(e);  // a cancelled pointer has no place to go
    this.drag = null;
    if (!d.pan) {
      this.game.drop(d.group);
      this.changed();
      this.checkComplete();
    }
    this.render();
  }

  wheel(e) {
    if (this.phase !== 'playing') return;
    e.preventDefault();
    this.wheelSum = (this.wheelSum || 0) + e.deltaY / (WHEEL_NOTCH[e.deltaMode] || 100);
    const notches = Math.trunc(this.wheelSum);
    if (!notches) return;
    this.wheelSum -= notches;
    const at = this.screenPoint(e);
    this.zoom(1.25 ** -notches, at.x, at.y);
  }

  key(e, down) {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const k = e.key;
    const held = k === ' ' || k === 't' || k === 'T';
    if (held) {
      if (this.settings.thumbnails) this.setThumbnail(down);
    } else if (!down) {
      return;
    } else if (k === 'F1' || k === '?') {
      this.toggleHelp();
    } else if (this.phase !== 'playing') {
      return;
    } else if (k === '+' || k === '=') {
      this.zoom(1.25, this.cssW / 2, this.cssH / 2);
    } else if (k === '-') {
      this.zoom(1 / 1.25, this.cssW / 2, this.cssH / 2);
    } else if (k === '0') {
      this.setView(fitView(this.table, this.cssW, this.cssH));
    } else if (k === 'e' || k === 'E') {
      this.edgesOnly = !this.edgesOnly;
      this.render();
    } else if (k === 'n' || k === 'N') {
      this.startOver();
    } else {
      return;
    }
    e.preventDefault();
  }

  setThumbnail(on) {
    if (!this.settings.thumbnails || this.thumbnail === on) return;
    this.thumbnail = on;
    this.render();
  }

  toggleHelp() {
    this.help.style.display = this.help.style.display === 'none' ? 'block' : 'none';
  }

  // ---------------------------------------------- drawing
  requestRender() {
    if (this.frameRequested) return;
    this.frameRequested = true;
    requestAnimationFrame(() => {
      this.frameRequested = false;
      this.render();
    });
  }

  // Every piece as it looks on the table, the picture inside its outline
  // with a faint edge, drawn once into one atlas canvas in slots of equal
  // size: one source image draws far faster than thousands of small ones.
  makeAtlas() {
    const k = this.spriteScale, n = this.cut.count, size = (b) => [Math.ceil(b.w * k) + 2, Math.ceil(b.h * k) + 2];
    let slotW = 1, slotH = 1;
    for (const b of this.cut.bounds) {
      slotW = Math.max(slotW, size(b)[0]);
      slotH = Math.max(slotH, size(b)[1]);
    }
    const perRow = Math.max(1, Math.floor(4096 / slotW));
    const canvas = element('canvas', { width: Math.min(n, perRow) * slotW, height: Math.ceil(n / perRow) * slotH });
    const ctx = canvas.getContext('2d');
    ctx.lineWidth = 1 / k;
    ctx.strokeStyle = 'rgba(0,0,0,0.45)';
    const slots = this.cut.bounds.map((b, p) => {
      const x = (p % perRow) * slotW, y = Math.floor(p / perRow) * slotH, path = new Path2D();
      for (const q of this.cut.outlines[p]) path.lineTo(q.x, q.y);
      path.closePath();
      ctx.setTransform(k, 0, 0, k, x + 1 - b.x * k, y + 1 - b.y * k);
      ctx.save();
      ctx.clip(path);
      ctx.drawImage(this.picture, b.x, b.y, b.w, b.h, b.x, b.y, b.w, b.h);
      ctx.restore();
      ctx.stroke(path);
      return [x, y, ...size(b)];
    });
    this.atlas = { canvas, slots };
  }

  drawPiece(ctx, p) {
    if (!this.atlas) this.makeAtlas();
    const b = this.cut.bounds[p], err = this.game.homeError(p), k = this.spriteScale;
    const [x, y, w, h] = this.atlas.slots[p];
    ctx.drawImage(this.atlas.canvas, x, y, w, h, b.x + err.x - 1 / k, b.y + err.y - 1 / k, w / k, h / k);
  }

  modelTransform(ctx) {
    const { s, ox, oy } = this.view, r = this.dpr;
    ctx.setTransform(r * s, 0, 0, r * s, r * ox, r * oy);
  }

  // Table, board outline, placed pieces, then loose groups bottom to top;
  // all but the group `skip`; only the empty table when `pieces` is false.
  drawTable(ctx, skip, pieces = true) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = COLORS.outside;
    ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
    this.modelTransform(ctx);
    const t = this.table;
    ctx.fillStyle = COLORS.table;
    ctx.fillRect(t.x, t.y, t.w, t.h);
    ctx.lineWidth = 1 / this.view.s;
    ctx.strokeStyle = COLORS.board;
    ctx.strokeRect(0, 0, this.cut.width, this.cut.height);
    if (!pieces) return;
    for (const group of this.game.groups.values())
      if (group.placed) for (const p of group.pieces) this.drawPiece(ctx, p);
    for (const id of this.game.order) {
      if (id === skip) continue;
      for (const p of this.game.groups.get(id).pieces) if (this.visible(p)) this.drawPiece(ctx, p);
    }
  }

  // While a group is dragged, everything else is drawn once into a cache.
  renderCache(group) {
    this.drawTable(this.cache.getContext('2d'), group);
    this.cacheView = { ...this.view };
  }

  render() {
    const ctx = this.ctx;
    if (!ctx || !this.cut) return;
    const started = performance.now();
    const d = this.drag;
    if (this.phase === 'playing' && d && !d.pan && this.cacheView?.s === this.view.s &&
        this.cacheView.ox === this.view.ox && this.cacheView.oy === this.view.oy) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(this.cache, 0, 0);
      this.modelTransform(ctx);
      for (const p of this.game.groups.get(d.group).pieces) if (this.visible(p)) this.drawPiece(ctx, p);
    } else if (this.phase === 'playing') {
      this.drawTable(ctx, -1);
    } else if (this.phase === 'opening') {
      this.drawFitted(this.opening);
    } else if (this.phase === 'complete' && this.completion) {
      this.drawFitted(this.completion);
    } else {
      this.drawTable(ctx, -1, false);
      ctx.drawImage(this.picture, 0, 0);
    }
    if (this.phase === 'solved') this.drawBanner(this.solvedText);
    if (this.thumbnail && this.phase === 'playing') this.drawThumbnail();
    this.lastFrameMs = performance.now() - started;
    this.shownAt = this.shownAt || performance.now();  // since the page began to load
  }

  drawFitted(img) {
    const ctx = this.ctx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = COLORS.outside;
    ctx.fillRect(0, 0, this.canvas.width, this.canvas.height);
    const k = Math.min(this.canvas.width / img.naturalWidth, this.canvas.height / img.naturalHeight);
    const w = img.naturalWidth * k, h = img.naturalHeight * k;
    ctx.drawImage(img, (this.canvas.width - w) / 2, (this.canvas.height - h) / 2, w, h);
  }

  drawBanner(text) {
    const ctx = this.ctx, r = this.dpr;
    ctx.setTransform(r, 0, 0, r, 0, 0);
    ctx.font = 'bold 28px sans-serif';
    const w = ctx.measureText(text).width + 40;
    ctx.fillStyle = 'rgba(0,0,0,0.6)';
    ctx.fillRect((this.cssW - w) / 2, this.cssH / 2 - 30, w, 60);
    ctx.fillStyle = COLORS.text;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(text, this.cssW / 2, this.cssH / 2);
  }

  // The picture in the top-right corner, a third of the view at most.
  drawThumbnail() {
    const ctx = this.ctx, r = this.dpr, img = this.picture;
    const k = Math.min(this.cssW / 3 / img.naturalWidth, this.cssH / 3 / img.naturalHeight);
    const w = img.naturalWidth * k, h = img.naturalHeight * k, x = this.cssW - w - 8, y = 8;
    ctx.setTransform(r, 0, 0, r, 0, 0);
    ctx.fillStyle = '#fff';
    ctx.fillRect(x - 2, y - 2, w + 4, h + 4);
    ctx.drawImage(img, x, y, w, h);
  }

  // For tests and measurements: where things are, in CSS pixels of the page.
  probe() {
    const r = this.canvas.getBoundingClientRect();
    const toPage = (mx, my) => ({ x: r.left + (mx * this.view.s + this.view.ox) * r.width / this.cssW,
                                  y: r.top + (my * this.view.s + this.view.oy) * r.height / this.cssH });
    return { phase: this.phase, view: { ...this.view }, canvas: { left: r.left, top: r.top, width: r.width, height: r.height },
             columns: this.cut?.columns, rows: this.cut?.rows, lastFrameMs: this.lastFrameMs, toPage };
  }
}

function start() {
  // Pages made before phones had no viewport line; without one a phone lays
  // the page out for a desktop width and the puzzle comes out tiny.
  if (!document.querySelector('meta[name="viewport"]'))
    (document.head || document.documentElement).append(element('meta', { name: 'viewport', content: 'width=device-width, initial-scale=1' }));
  const applets = [...document.querySelectorAll('applet')]
    .filter((a) => (a.getAttribute('code') || '').trim().toLowerCase() === 'puzzle.class');
  root.Tessellix = { model, players: applets.map((a) => new Player(a)) };
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
})(typeof window === 'object' ? window : globalThis);
