// @ts-check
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
 * A dropped group joins each true neighbour that lies within the snap
 * tolerance of where it belongs relative to it, wherever on the table, and a
 * group that lies that close to home is placed: it moves no more. The
 * tolerance is max(10 screen pixels, a fifth of a piece as drawn), at every
 * zoom. The rules of play (joins, scatter, start over, what a save must be)
 * are written once, in the native game's opening note
 * (companions/player/model/game.h); tests/shared/play_cases.json holds both
 * players to them.
 *
 * The script assumes nothing of how it came into the page (its own file, or
 * inlined into a page of one file): it reads only the applet tags' params
 * and attributes, and finds every other file relative to the page.
 */
(function (root) {
'use strict';

/**
 * @typedef {{ x: number, y: number }} Point
 * @typedef {{ x: number, y: number, w: number, h: number }} Rect
 * @typedef {{ s: number, ox: number, oy: number }} View  screen = model * s + offset, in CSS pixels
 * @typedef {{ min: number, max: number }} ScaleLimits
 * @typedef {'top' | 'right' | 'bottom' | 'left'} Side
 * @typedef {{ from: Point, to: Point, steps: number, bulge: number, controls?: Point[],
 *   box: { x0: number, y0: number, x1: number, y1: number } }} Curve  controls: the three cubics' ten points
 * @typedef {{ width: number, height: number, columns: number, rows: number, xs: number[], ys: number[],
 *   count: number, outline: (piece: number) => Point[], bounds: Rect[], home: (piece: number) => Rect,
 *   edge: (piece: number, side: Side) => 'flat' | 'tab' | 'blank', sidePoints: (piece: number, side: Side) => Point[],
 *   sideCubics: (piece: number, side: Side) => Point[][] }} Cut
 * @typedef {{ id: number, pieces: number[], placed: boolean }} Group
 * @typedef {{ picture: string, columns: number, rows: number, thumbnails: boolean, prescramble: boolean,
 *   completion: string, title: string, sound: string, loopSound: boolean, opening: string }} Settings
 * @typedef {{ view: View, mid: Point, distance: number }} Fingers
 * @typedef {[id: number, x: number, y: number, placed: number]} SavedPiece  placed: 0 or 1
 * @typedef {{ version: number, columns: number, rows: number, width: number, height: number, elapsed: number,
 *   order: number[], pieces: SavedPiece[] }} Save
 * @typedef {[keys: string, what: string, only?: string]} HelpLine  only: 'thumb', shown with thumbnails only
 */

// ---------------------------------------------------------------- numbers

const MASK64 = (1n << 64n) - 1n;

// SplitMix64, the generator of the native player: a seed gives the same
// tab choices and scatter on every machine. Its 64-bit state is kept as two
// 32-bit halves in plain numbers: a cut of 2,000 pieces draws 30,000 times,
// and as BigInts those draws made garbage that took a phone a third of a second.
class Random {
  /** @param {bigint | number} seed */
  constructor(seed) {
    const state = BigInt.asUintN(64, BigInt(seed));
    this.hi = Number(state >> 32n);
    this.lo = Number(state & 0xFFFFFFFFn);
    this.outHi = 0;  // the last number drawn
    this.outLo = 0;
  }
  // Draws the next number, left in `outHi` and `outLo` as its two halves
  // (no object made).
  step() {
    const lo = this.lo + 0x7F4A7C15;
    this.lo = lo >>> 0;
    this.hi = (this.hi + 0x9E3779B9 + (lo > 0xFFFFFFFF ? 1 : 0)) >>> 0;
    let hi = this.hi;
    mul64(hi ^ (hi >>> 30), (this.lo >>> 30 | hi << 2) ^ this.lo, 0xBF58476D, 0x1CE4E5B9);
    hi = product.hi;
    mul64(hi ^ (hi >>> 27), (product.lo >>> 27 | hi << 5) ^ product.lo, 0x94D049BB, 0x133111EB);
    hi = product.hi;
    this.outHi = (hi ^ (hi >>> 31)) >>> 0;
    this.outLo = ((product.lo >>> 31 | hi << 1) ^ product.lo) >>> 0;
  }
  next() {
    this.step();
    return BigInt(this.outHi) << 32n | BigInt(this.outLo);
  }
  unit() {  // [0, 1): the top 53 bits
    this.step();
    return (this.outHi * 2 ** 21 + (this.outLo >>> 11)) * 2 ** -53;
  }
  /** @param {number} spread */
  jitter(spread) { return (this.unit() * 2 - 1) * spread; }  // [-spread, spread)
  coin() { this.step(); return (this.outLo & 1) === 1; }
}

// The low 64 bits of the product of two 64-bit numbers, each given as its
// unsigned 32-bit halves, left in `product`.
const product = { hi: 0, lo: 0 };
/** @param {number} ah @param {number} al @param {number} bh @param {number} bl */
function mul64(ah, al, bh, bl) {
  al >>>= 0; bl >>>= 0;
  // The high half of al * bl, from 16-bit parts (each product fits a double exactly).
  const a1 = al >>> 16, a0 = al & 0xFFFF, b1 = bl >>> 16, b0 = bl & 0xFFFF;
  const a1b0 = a1 * b0, a0b1 = a0 * b1;
  const middle = ((a0 * b0) >>> 16) + (a1b0 & 0xFFFF) + (a0b1 & 0xFFFF);
  const carry = a1 * b1 + Math.floor(a1b0 / 65536) + Math.floor(a0b1 / 65536) + Math.floor(middle / 65536);
  product.hi = (carry + Math.imul(ah, bl) + Math.imul(al, bh)) >>> 0;
  product.lo = Math.imul(al, bl) >>> 0;
}

// 64-bit FNV-1a over the UTF-8 bytes of a text.
/** @param {string} text @param {bigint} [hash] @returns {bigint} */
function fnv1a64(text, hash = 0xCBF29CE484222325n) {
  for (const byte of new TextEncoder().encode(text)) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001B3n) & MASK64;
  }
  return hash;
}
/** @param {bigint} hash */
const hex16 = (hash) => hash.toString(16).padStart(16, '0');

// ---------------------------------------------------------------- the cut

/** @type {Side[]} */
const SIDES = ['top', 'right', 'bottom', 'left'];

// One edge between two cells: straight on the border, else the classic tab
// (a shoulder, a narrow neck and a round head, three cubic curves) that
// bulges into one neighbour. Its size follows the smaller side of the cells
// it joins. The random draws come in the native player's order, so one
// seed gives one cut in both players. The points sampled along it (the
// outline a piece is hit-tested against) are made only when asked for;
// their bounding box is found at once, without making them: a cut of 2,000
// pieces made 200,000 point objects that only a few hit tests ever read.
/**
 * @param {Point} from @param {Point} to @param {boolean} horizontal @param {number} scale
 * @param {Random} random @param {boolean} flat @returns {Curve}
 */
function makeCurve(from, to, horizontal, scale, random, flat) {
  const straight = { from, to, steps: 0, bulge: 0,
    box: { x0: Math.min(from.x, to.x), y0: Math.min(from.y, to.y), x1: Math.max(from.x, to.x), y1: Math.max(from.y, to.y) } };
  if (flat || scale < 2) return straight;
  const bulge = random.coin() ? 1 : -1;
  const t = 0.09 + random.jitter(0.01);
  const a = random.jitter(0.03), b = random.jitter(0.03), c = random.jitter(0.02);
  const d = random.jitter(0.02), e = random.jitter(0.03);
  const length = horizontal ? to.x - from.x : to.y - from.y;
  const middle = length / 2;
  /** @type {(along: number, across: number) => Point} */
  const at = (along, across) => {
    const offset = across * scale * bulge;
    return horizontal ? { x: from.x + along, y: from.y + offset } : { x: from.x + offset, y: from.y + along };
  };
  /** @type {(u: number, v: number) => Point} */
  const tab = (u, v) => at(middle + u * scale, v);
  const p = [at(0, 0), at(0.2 * length, a), tab(b + d, -t + c), tab(-t + b, t + c),
    tab(-2 * t + b - d, 3 * t + c), tab(2 * t + b - d, 3 * t + c), tab(t + b, t + c),
    tab(b + d, -t + c), at(0.8 * length, e), at(length, 0)];
  const steps = Math.min(16, Math.max(4, Math.trunc(scale / 4)));
  /** @type {Curve} */
  const curve = { from, to, steps, bulge, controls: p, box: straight.box };
  const box = { ...straight.box };
  forEachCurvePoint(curve, (x, y) => {
    box.x0 = Math.min(box.x0, x); box.x1 = Math.max(box.x1, x);
    box.y0 = Math.min(box.y0, y); box.y1 = Math.max(box.y1, y);
  });
  curve.box = box;
  p[0] = from;
  p[9] = to;
  return curve;
}

// Every point sampled along a curve but its two ends: `steps` along each
// of its three cubics. (The last one's end is the corner exactly, whatever
// the rounding.)
/** @param {Curve} curve @param {(x: number, y: number) => void} visit */
function forEachCurvePoint(curve, visit) {
  const p = curve.controls, steps = curve.steps;
  if (!p) return;
  for (let segment = 0; segment < 3; ++segment) {
    const p0 = p[segment * 3], p1 = p[segment * 3 + 1], p2 = p[segment * 3 + 2], p3 = p[segment * 3 + 3];
    for (let i = 1; i <= steps; ++i) {
      if (segment === 2 && i === steps) return;
      const t = i / steps, u = 1 - t, a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      visit(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y);
    }
  }
}

// The curve's points from its start to its end.
/** @param {Curve} curve @returns {Point[]} */
function curvePoints(curve) {
  const points = [curve.from];
  forEachCurvePoint(curve, (x, y) => { points.push({ x, y }); });
  points.push(curve.to);
  return points;
}

// Counts that leave every cell at least `minimum` pixels wide and high, so
// every piece of a small picture can be seen and taken hold of.
/**
 * @param {number} width @param {number} height @param {number} columns @param {number} rows @param {number} [minimum]
 * @returns {{ columns: number, rows: number }}
 */
function usableGrid(width, height, columns, rows, minimum = RULES.smallestCell) {
  /** @type {(v: number, hi: number) => number} */
  const clamp = (v, hi) => Math.min(Math.max(v, 1), Math.max(1, hi));
  return { columns: clamp(Math.min(columns, Math.trunc(width / Math.max(1, minimum))), columns),
           rows: clamp(Math.min(rows, Math.trunc(height / Math.max(1, minimum))), rows) };
}

// The cut of a W x H picture into columns x rows pieces. Both pieces along
// an edge use the very same points, so they interlock.
/**
 * @param {number} width @param {number} height @param {number} columns @param {number} rows
 * @param {bigint | number} seed @returns {Cut}
 */
function makeCut(width, height, columns, rows, seed) {
  columns = Math.max(1, columns);
  rows = Math.max(1, rows);
  /** @type {number[]} */
  const xs = [];
  /** @type {number[]} */
  const ys = [];
  for (let c = 0; c <= columns; ++c) xs.push(Math.round(c * width / columns));
  for (let r = 0; r <= rows; ++r) ys.push(Math.round(r * height / rows));
  /** @type {(c: number) => number} */
  const cellWidth = (c) => xs[c + 1] - xs[c];
  /** @type {(r: number) => number} */
  const cellHeight = (r) => ys[r + 1] - ys[r];
  const random = new Random(seed);
  // Edges are made in a fixed order so that a seed always gives the same cut.
  /** @type {Curve[]} */
  const horizontal = [];
  /** @type {Curve[]} */
  const vertical = [];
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
  /** @type {(piece: number, side: Side) => Curve} */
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
  /** @type {(piece: number, side: Side) => Point[]} */
  const sidePoints = (piece, side) => {
    const points = curvePoints(curve(piece, side));
    return side === 'bottom' || side === 'left' ? points.reverse() : points;
  };
  // The same side as the cubic curves its points were taken from, clockwise,
  // each as its four points; none for a straight side. Drawn as curves, a
  // piece is a few path commands at any size instead of a point per step.
  /** @type {(piece: number, side: Side) => Point[][]} */
  const sideCubics = (piece, side) => {
    const p = curve(piece, side).controls;
    if (!p) return [];
    const cubics = [p.slice(0, 4), p.slice(3, 7), p.slice(6, 10)];
    return side === 'bottom' || side === 'left' ? cubics.reverse().map((c) => c.reverse()) : cubics;
  };
  /** @type {Cut} */
  const cut = {
    width, height, columns, rows, xs, ys,
    count: columns * rows,
    bounds: [],
    // A piece's outline, clockwise from its top left corner, made when first asked for.
    outline(piece) {
      let outline = outlines[piece];
      if (!outline) {
        outline = outlines[piece] = [];
        for (const side of SIDES) outline.push(...sidePoints(piece, side).slice(0, -1));
      }
      return outline;
    },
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
    sidePoints, sideCubics,
  };
  /** @type {Point[][]} */
  const outlines = [];
  // A piece's bounds: those of its outline's points, which are its four curves' points.
  for (let piece = 0; piece < cut.count; ++piece) {
    let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
    for (const side of SIDES) {
      const box = curve(piece, side).box;
      left = Math.min(left, box.x0); right = Math.max(right, box.x1);
      top = Math.min(top, box.y0); bottom = Math.max(bottom, box.y1);
    }
    const x0 = Math.floor(left), y0 = Math.floor(top);
    cut.bounds.push({ x: x0, y: y0, w: Math.ceil(right) - x0, h: Math.ceil(bottom) - y0 });
  }
  return cut;
}

// Even-odd test of a point against a closed outline.
/** @param {Point[]} outline @param {Point} p */
function insideOutline(outline, p) {
  let inside = false;
  for (let i = 0, j = outline.length - 1; i < outline.length; j = i++) {
    const a = outline[i], b = outline[j];
    if ((a.y > p.y) !== (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// ---------------------------------------------------------------- settings

// The game rules shared with the maker and the native player
// (src/formats/puzzle_rules.h); the tests compare them with the native ones.
// The scatter's streams are hexadecimal texts of 64-bit numbers.
const RULES = Object.freeze({
  maxColumns: 50, maxRows: 40,
  tableToBoardArea: 2.5, leastRingInCells: 1.5,
  snapScreenPixels: 10, snapPieceFraction: 0.2,
  solvedSeconds: 2.5, saveDelaySeconds: 1.0,
  scatterDraws: 50, scatterStream: '5ca77e4ed5eed', restartStream: '9e3779b97f4a7c15',
  zoomStep: 1.25, leastLargestScale: 4, largestCellOnScreen: 160, smallestCell: 6,
});

// The seed of a game's scatter: its first (restarts 0) and each start over
// after it draw from their own stream of the cut's seed.
/** @param {bigint} cutSeed @param {number} restarts @returns {bigint} */
function scatterSeed(cutSeed, restarts) {
  return cutSeed ^ BigInt('0x' + RULES.scatterStream) ^
    ((BigInt(restarts) * BigInt('0x' + RULES.restartStream)) & MASK64);
}

/** @param {string} text */
function isWebAddress(text) {
  const lower = String(text).toLowerCase();
  return lower.includes('http://') || lower.includes('https://') || lower.includes('www.');
}

// A web address as the browser should get it: from its "http://" or
// "https://" on, and one without a scheme ("www.example.com") is given "http://".
/** @param {string} address */
function browserAddress(address) {
  const lower = address.toLowerCase();
  if (lower.startsWith('http://') || lower.startsWith('https://')) return address;
  let at = lower.indexOf('http://');
  if (at < 0) at = lower.indexOf('https://');
  return at >= 0 ? address.slice(at) : 'http://' + address;
}

// Where the page may go when the puzzle is solved: only an http or https
// address, never one that would run script or show made-up content
// (javascript:, data:). Null when there is no such address.
/** @param {string} completion @returns {string | null} */
function completionAddress(completion) {
  if (!completion || !isWebAddress(completion)) return null;
  let url;
  try { url = new URL(browserAddress(completion)); } catch (e) { return null; }
  return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
}

/** @param {Map<string, string>} params @param {string} name @param {number} max */
function count(params, name, max) {
  const text = (params.get(name) ?? '').trim();
  if (!/^[+-]?\d+$/.test(text)) throw new Error(`the puzzle's "${name}" setting is not a number: "${text}"`);
  return Math.min(Math.max(Number(text), 1), max);
}

// The settings from the params, given as [name, value] pairs in page order.
// Names ignore letter case and the first param of a name wins, as in the
// native player. Throws when the picture is not named or a count is no number.
/** @param {Iterable<[string, string]>} pairs @returns {Settings} */
function readSettings(pairs) {
  /** @type {Map<string, string>} */
  const params = new Map();
  for (const [name, value] of pairs) {
    const key = String(name).toLowerCase();
    if (!params.has(key)) params.set(key, String(value ?? ''));
  }
  /** @type {(name: string) => string} */
  const text = (name) => params.get(name) ?? '';
  const picture = text('picture');
  if (!picture) throw new Error('the puzzle names no picture');
  return {
    picture,
    columns: count(params, 'columns', RULES.maxColumns),
    rows: count(params, 'rows', RULES.maxRows),
    thumbnails: text('thumb').trim() !== '0',
    prescramble: text('prescramble').trim() === '1',
    completion: text('goto'),
    title: text('title'),
    sound: text('sound'),
    loopSound: text('loop').trim() === '1',
    opening: text('opening'),
  };
}

// Where to look for a file that a param names, in order, as the native
// player looks: the value as it stands, then its file name (the text after
// the last "/", "\" or ":") beside the page. The maker writes opening,
// completion and sound as typed, often a path on the maker's own disk
// (C:\pics\done.jpg, /home/me/done.jpg), and copies the file beside the
// page. A value is a file's name, never an address already encoded: "%",
// "\" and ":" are characters of the name ("Gran%20Canaria.jpg" as saved by
// a download tool, "a:b.jpg" and "a\b.jpg" on Linux), and only "/" parts a
// relative path into folders.
/** @param {string} value @returns {string[]} */
function assetCandidates(value) {
  const name = value.slice(Math.max(value.lastIndexOf('/'), value.lastIndexOf('\\'), value.lastIndexOf(':')) + 1);
  const candidates = [value];
  if (name && name !== value) candidates.push(name);
  return candidates.map((c) => c.split('/').map(encodeURIComponent).join('/'));
}

// ---------------------------------------------------------------- the table

// The table is centred on the board with the view's aspect and 2.5 times the
// board's area, so the ring around the board holds every piece; on an axis
// where that ring would be narrower than 1.5 cells, the table grows, and so
// does the other axis, keeping the view's aspect: the whole table fills the
// view (a few large pieces on a phone held upright made a square table, a
// band across the middle of the screen).
/**
 * @param {number} width @param {number} height @param {number} viewAspect @param {number} cellWidth
 * @param {number} cellHeight @returns {Rect}
 */
function tableRect(width, height, viewAspect, cellWidth, cellHeight) {
  const area = RULES.tableToBoardArea * width * height;
  let w = Math.sqrt(area * viewAspect), h = Math.sqrt(area / viewAspect);
  w = Math.max(w, width + 2 * RULES.leastRingInCells * cellWidth);
  h = Math.max(h, height + 2 * RULES.leastRingInCells * cellHeight);
  if (w < h * viewAspect) w = h * viewAspect;
  else h = w / viewAspect;
  return { x: (width - w) / 2, y: (height - h) / 2, w, h };
}

// The snap tolerance in model pixels for cells of the given (average) size
// drawn at `scale` screen pixels per model pixel.
/** @type {(cellWidth: number, cellHeight: number, scale: number) => number} */
const snapTolerance = (cellWidth, cellHeight, scale) =>
  Math.max(RULES.snapScreenPixels / scale, RULES.snapPieceFraction * Math.min(cellWidth, cellHeight));

// ---------------------------------------------------------------- the game

// Where every piece lies, which pieces hang together (groups), which are
// placed, and which lies on top. Groups are lists of pieces; a group's id is
// the id of one of its pieces.
class Game {
  /** @param {Cut} cut */
  constructor(cut) {
    this.cut = cut;
    /** @type {number} the snap tolerance, model pixels */
    this.tolerance;
    /** @type {Float64Array} where each piece's cell lies now */
    this.x;
    /** @type {Float64Array} */
    this.y;
    /** @type {Int32Array} each piece's group id */
    this.groupOf;
    /** @type {Map<number, Group>} */
    this.groups;
    /** @type {number[]} */
    this.order;
    this.setScale(1);
    this.reset();
  }

  // The view's scale decides the snap tolerance (screen pixels per model pixel).
  /** @param {number} scale */
  setScale(scale) {
    this.tolerance = snapTolerance(this.cut.width / this.cut.columns, this.cut.height / this.cut.rows, scale);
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

  /** @param {number} piece */
  group(piece) { return this.groupById(this.groupOf[piece]); }
  // A group that the game holds: an id from groupOf or the order always is one.
  /** @param {number} id @returns {Group} */
  groupById(id) {
    const group = this.groups.get(id);
    if (!group) throw new Error(`the game holds no group ${id}`);
    return group;
  }
  placedCount() {
    let n = 0;
    for (const g of this.groups.values()) if (g.placed) n += g.pieces.length;
    return n;
  }
  complete() { return this.placedCount() === this.cut.count; }
  /** @param {number} p */
  isEdgePiece(p) {
    const c = p % this.cut.columns, r = Math.trunc(p / this.cut.columns);
    return c === 0 || r === 0 || c === this.cut.columns - 1 || r === this.cut.rows - 1;
  }
  // Position error of a piece against its home.
  /** @param {number} p @returns {Point} */
  homeError(p) {
    const home = this.cut.home(p);
    return { x: this.x[p] - home.x, y: this.y[p] - home.y };
  }

  // Starts over: every piece loose and alone, the whole piece (tabs
  // included) at a uniform random spot on the table and off the board, where
  // there is room after RULES.scatterDraws tries, anywhere on the table
  // otherwise; where the table is too small for the piece, its bounds' top
  // left corner lies on the table (the native game's rule, game.h).
  /** @param {Random} random @param {Rect} table */
  scatter(random, table) {
    this.reset();
    const { width: W, height: H } = this.cut;
    for (let p = 0; p < this.cut.count; ++p) {
      const cell = this.cut.home(p), b = this.cut.bounds[p];
      const spanX = Math.max(0, table.w - b.w), spanY = Math.max(0, table.h - b.h);
      let x = 0, y = 0;  // of the bounds' top left corner
      for (let attempt = 0; attempt < RULES.scatterDraws; ++attempt) {
        x = table.x + random.unit() * spanX;
        y = table.y + random.unit() * spanY;
        const onBoard = x < W && x + b.w > 0 && y < H && y + b.h > 0;
        if (!onBoard) break;
      }
      this.x[p] = x + cell.x - b.x;
      this.y[p] = y + cell.y - b.y;
    }
    // A random stacking order, like pieces tipped out of a box.
    for (let i = this.order.length - 1; i > 0; --i) {
      const j = Math.floor(random.unit() * (i + 1));
      [this.order[i], this.order[j]] = [this.order[j], this.order[i]];
    }
  }

  // The topmost visible loose piece whose true shape holds the model point.
  /** @param {Point} point @param {(piece: number) => boolean} [visible] */
  pieceAt(point, visible = () => true) {
    for (let i = this.order.length - 1; i >= 0; --i) {
      for (const p of this.groupById(this.order[i]).pieces) {
        if (!visible(p)) continue;
        const err = this.homeError(p), b = this.cut.bounds[p];
        const atHome = { x: point.x - err.x, y: point.y - err.y };
        if (atHome.x < b.x || atHome.y < b.y || atHome.x > b.x + b.w || atHome.y > b.y + b.h) continue;
        if (insideOutline(this.cut.outline(p), atHome)) return p;
      }
    }
    return -1;
  }

  // Brings the loose group of the piece to the front; returns its id.
  /** @param {number} piece */
  grab(piece) {
    const id = this.groupOf[piece];
    const at = this.order.indexOf(id);
    if (at < 0) return -1;  // placed groups cannot be taken
    this.order.splice(at, 1);
    this.order.push(id);
    return id;
  }

  /** @param {number} id @param {number} dx @param {number} dy */
  moveGroup(id, dx, dy) {
    for (const p of this.groupById(id).pieces) {
      this.x[p] += dx;
      this.y[p] += dy;
    }
  }

  // Drops a group: it joins its true neighbours within the tolerance, one
  // at a time and again after every join, and then snaps home if it is near
  // enough; what is placed never moves. The rule, the order of the joins
  // included, is the native game's (companions/player/model/game.h).
  // Returns what happened: { joined: number of joins, placed: bool }.
  /** @param {number} id @returns {{ joined: number, placed: boolean, group: number }} */
  drop(id) {
    let joined = 0;
    for (let next = this.nextJoin(id); next; next = this.nextJoin(id)) {
      const { p, q } = next, e = this.errorAgainst(p, q), other = this.groupOf[q];
      if (this.groupById(id).placed) this.moveGroup(other, e.x, e.y);
      else this.moveGroup(id, -e.x, -e.y);
      id = this.join(id, other);
      ++joined;
    }
    const group = this.groupById(id);
    const err = this.homeError(group.pieces[0]);
    if (group.placed || Math.hypot(err.x, err.y) <= this.tolerance) this.place(id);
    return { joined, placed: this.groupById(id).placed, group: id };
  }

  // The first piece of another group within the tolerance of where it
  // belongs, looking at the group's pieces in ascending order and at each
  // one's neighbours up, right, down, left.
  /** @param {number} id @returns {{ p: number, q: number } | null} */
  nextJoin(id) {
    const pieces = Int32Array.from(this.groupById(id).pieces).sort();
    for (const p of pieces)
      for (const q of this.neighbours(p)) {
        if (this.groupOf[q] === id) continue;
        const e = this.errorAgainst(p, q);
        if (Math.hypot(e.x, e.y) <= this.tolerance) return { p, q };
      }
    return null;
  }

  /** @param {number} p */
  neighbours(p) {
    const { columns, rows } = this.cut;
    const c = p % columns, r = Math.trunc(p / columns);
    /** @type {number[]} */
    const out = [];
    if (r > 0) out.push(p - columns);
    if (c < columns - 1) out.push(p + 1);
    if (r < rows - 1) out.push(p + columns);
    if (c > 0) out.push(p - 1);
    return out;
  }

  // P's position error relative to Q: zero when P lies exactly against Q.
  /** @param {number} p @param {number} q @returns {Point} */
  errorAgainst(p, q) {
    const hp = this.cut.home(p), hq = this.cut.home(q);
    return { x: (this.x[p] - this.x[q]) - (hp.x - hq.x), y: (this.y[p] - this.y[q]) - (hp.y - hq.y) };
  }

  // Joins the dragged group into another; the result keeps the dragged
  // group's place in the drawing order and is placed if either was.
  /** @param {number} dragged @param {number} other */
  join(dragged, other) {
    const a = this.groupById(dragged), b = this.groupById(other);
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
  /** @param {number} id */
  place(id) {
    const group = this.groupById(id);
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
  /** @param {Rect} table */
  keepInside(table) {
    for (const id of this.order) {
      let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
      for (const p of this.groupById(id).pieces) {
        const cell = this.cut.home(p);
        left = Math.min(left, this.x[p]); right = Math.max(right, this.x[p] + cell.w);
        top = Math.min(top, this.y[p]); bottom = Math.max(bottom, this.y[p] + cell.h);
      }
      // The least shift that brings [low, high] into [start, end]; when it
      // is longer than that, its start goes onto the start.
      /** @type {(low: number, high: number, start: number, end: number) => number} */
      const shift = (low, high, start, end) =>
        low < start || high - low > end - start ? start - low : high > end ? end - high : 0;
      this.moveGroup(id, shift(left, right, table.x, table.x + table.w), shift(top, bottom, table.y, table.y + table.h));
    }
  }

  // -------------------------------------------------- save and restore
  // For each piece: [group id, x, y, placed 0/1]; the loose order, bottom first.
  /** @param {number} elapsedMs @returns {Save} */
  toSave(elapsedMs) {
    /** @type {SavedPiece[]} */
    const pieces = [];
    for (let p = 0; p < this.cut.count; ++p)
      pieces.push([this.groupOf[p], this.x[p], this.y[p], this.group(p).placed ? 1 : 0]);
    return { version: 1, columns: this.cut.columns, rows: this.cut.rows, width: this.cut.width,
             height: this.cut.height, elapsed: Math.round(elapsedMs), order: this.order.slice(), pieces };
  }

  // Restores a save of this same cut; throws (changing nothing) when it is
  // damaged or belongs to another puzzle. Returns the elapsed play time.
  /** @param {unknown} data the save as read from its text @returns {number} */
  restore(data) {
    /** @type {(why: string) => never} */
    const fail = (why) => { throw new Error(why); };
    /** @type {(value: unknown) => value is number} */
    const finiteNumber = (value) => Number.isFinite(value);
    /** @type {(value: unknown) => value is number} */
    const wholeNumber = (value) => Number.isInteger(value);
    const n = this.cut.count;
    if (!data || typeof data !== 'object') fail('unknown save format');
    // What the text holds, each field checked below before it is used.
    const save = /** @type {{ [field: string]: unknown }} */ (data);
    if (save.version !== 1) fail('unknown save format');
    if (save.columns !== this.cut.columns || save.rows !== this.cut.rows ||
        save.width !== this.cut.width || save.height !== this.cut.height) fail('the save is of another puzzle');
    /** @type {unknown[] | null} */
    const pieces = Array.isArray(save.pieces) ? save.pieces : null;
    if (!pieces || pieces.length !== n) fail('wrong number of pieces');
    const elapsed = save.elapsed;
    if (!finiteNumber(elapsed) || elapsed < 0) fail('bad play time');
    /** @type {Map<number, Group>} */
    const groups = new Map();
    /** @type {Map<number, Point>} */
    const offsets = new Map();
    /** @type {Array<[id: number, x: number, y: number]>} */
    const lie = [];  // each piece's group and place, once checked
    // As in the native game (game.h): every group lies as its pieces fit
    // together, all placed or all loose, and a placed group lies at home.
    /** @type {(a: number, b: number) => boolean} */
    const near = (a, b) => Math.abs(a - b) <= 1e-6 * Math.max(1, Math.abs(a));
    pieces.forEach((entry, p) => {
      if (!Array.isArray(entry) || entry.length !== 4) fail(`piece ${p} is damaged`);
      /** @type {unknown[]} */
      const [id, x, y, placed] = entry;
      if (!wholeNumber(id) || id < 0 || id >= n || !finiteNumber(x) || !finiteNumber(y) ||
          Math.abs(x) > 1e7 || Math.abs(y) > 1e7 || (placed !== 0 && placed !== 1)) fail(`piece ${p} is damaged`);
      let group = groups.get(id);
      if (!group) groups.set(id, group = { id, pieces: [], placed: placed === 1 });
      if (group.placed !== (placed === 1)) fail(`group ${id} is partly placed`);
      const home = this.cut.home(p), offset = { x: x - home.x, y: y - home.y };
      let first = offsets.get(id);
      if (!first) offsets.set(id, first = offset);
      if (!near(offset.x, first.x) || !near(offset.y, first.y)) fail(`group ${id} does not lie as its pieces fit`);
      if (group.placed && (!near(offset.x, 0) || !near(offset.y, 0))) fail(`group ${id} is placed away from home`);
      group.pieces.push(p);
      lie.push([id, x, y]);
    });
    /** @type {(id: unknown) => id is number} */
    const looseGroup = (id) => typeof id === 'number' && groups.get(id)?.placed === false;
    /** @type {number[]} */
    const order = Array.isArray(save.order) ? save.order.filter(looseGroup) : [];
    for (const [id, group] of groups) if (!group.placed && !order.includes(id)) order.push(id);
    if (new Set(order).size !== order.length) fail('damaged order');

    lie.forEach(([id, x, y], p) => {
      this.groupOf[p] = id;
      this.x[p] = x;
      this.y[p] = y;
    });
    this.groups = groups;
    this.order = order;
    for (const group of groups.values()) if (group.placed) this.place(group.id);
    return elapsed;
  }
}

// ---------------------------------------------------------------- the view

// Screen = model * s + offset (CSS pixels of the canvas). The smallest scale
// shows the whole table; the largest is RULES.leastLargestScale, or where a
// cell is RULES.largestCellOnScreen px wide.
/** @param {Rect} table @param {number} viewWidth @param {number} viewHeight @returns {View} */
function fitView(table, viewWidth, viewHeight) {
  const s = Math.min(viewWidth / table.w, viewHeight / table.h);
  return { s, ox: (viewWidth - table.w * s) / 2 - table.x * s, oy: (viewHeight - table.h * s) / 2 - table.y * s };
}

/** @param {Rect} table @param {number} viewWidth @param {number} viewHeight @param {number} cellWidth @returns {ScaleLimits} */
function scaleLimits(table, viewWidth, viewHeight, cellWidth) {
  const min = fitView(table, viewWidth, viewHeight).s;
  return { min, max: Math.max(min, RULES.leastLargestScale, RULES.largestCellOnScreen / cellWidth) };
}

// Keeps the table in sight: centred on an axis where it fits, else with no
// empty margin beyond its edges.
/** @param {View} view @param {Rect} table @param {number} viewWidth @param {number} viewHeight @returns {View} */
function clampView(view, table, viewWidth, viewHeight) {
  /** @type {(offset: number, start: number, length: number, size: number) => number} */
  const axis = (offset, start, length, size) => {
    const shown = length * view.s;
    if (shown <= size) return (size - shown) / 2 - start * view.s;
    return Math.min(-start * view.s, Math.max(size - (start + length) * view.s, offset));
  };
  return { s: view.s, ox: axis(view.ox, table.x, table.w, viewWidth), oy: axis(view.oy, table.y, table.h, viewHeight) };
}

// Zooms by `factor` about a screen point, which keeps the model point under it.
/**
 * @param {View} view @param {number} factor @param {number} sx @param {number} sy @param {ScaleLimits} limits
 * @returns {View}
 */
function zoomAbout(view, factor, sx, sy, limits) {
  const s = Math.min(limits.max, Math.max(limits.min, view.s * factor));
  const mx = (sx - view.ox) / view.s, my = (sy - view.oy) / view.s;
  return { s, ox: sx - mx * s, oy: sy - my * s };
}

// Play time as m:ss (minutes keep counting past an hour).
/** @param {number} ms */
function formatClock(ms) {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}
/** @param {number} ms */
const formatSolved = (ms) => `Solved in ${formatClock(ms)}`;

// Two fingers: the model point under their first midpoint stays under their
// midpoint now, and the scale follows their distance.
/** @param {Fingers} start @param {{ mid: Point, distance: number }} now @param {ScaleLimits} limits @returns {View} */
function pinchView(start, now, limits) {
  const s = Math.min(limits.max, Math.max(limits.min, start.view.s * now.distance / Math.max(1, start.distance)));
  const mx = (start.mid.x - start.view.ox) / start.view.s, my = (start.mid.y - start.view.oy) / start.view.s;
  return { s, ox: now.mid.x - mx * s, oy: now.mid.y - my * s };
}

// The seed of the cut, the same as the native player's for the same page:
// the picture param, the columns and rows as read, and the applet's width
// and height attributes (the picture's size as the maker wrote it).
/** @param {string} picture @param {number} columns @param {number} rows @param {string} width @param {string} height */
function cutSeed(picture, columns, rows, width, height) {
  return fnv1a64([picture, columns, rows, width, height].map(String).join('\n'));
}

// The key of a puzzle's saved progress: a hash of the page's param values
// and the picture's address, so two pages of one picture keep two games.
/** @param {Array<[string, string]>} pairs @param {string} pictureUrl */
function puzzleKey(pairs, pictureUrl) {
  const text = pairs.map(([name, value]) => `${String(name).toLowerCase()}=${value}`).join('\n') + '\n' + pictureUrl;
  return fnv1a64(text);
}

/** @type {HelpLine[]} */
const HELP_LINES = [
  ['Drag', 'move a piece or group; drag the table to pan'],
  ['Two fingers', 'pinch to zoom, move to pan'],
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
  RULES, Random, fnv1a64, hex16, makeCut, usableGrid, insideOutline, isWebAddress, browserAddress,
  completionAddress, readSettings, assetCandidates, tableRect, snapTolerance, scatterSeed, Game, fitView, scaleLimits,
  clampView, zoomAbout, formatSolved, formatClock, cutSeed, puzzleKey, pinchView, HELP_LINES,
};

if (typeof module === 'object' && module.exports) {
  module.exports = model;
  return;
}

// ================================================================ the player
//
// Four parts: the Player keeps the phases (opening, preview, playing,
// solved, complete), the settings, the bar and the layout; a ProgressStore
// keeps the game between visits; the Input turns pointers, fingers, the
// wheel and keys into moves; the Renderer draws.

const COLORS = { outside: '#2e3430', table: '#56675b', board: 'rgba(255,255,255,0.28)', text: '#fff',
  bar: '#1d2320', button: '#3b4a40', pressed: '#6d8a75', message: '#b00', messageBack: '#fff8f8' };
/** @type {Record<number, number>} */
const WHEEL_NOTCH = { 0: 100, 1: 3, 2: 1 };  // deltaY per notch by deltaMode
const ZOOM_STEP = RULES.zoomStep;
const ZOOM_SETTLE_MS = 150;  // a zoom this long still is over: pieces are redrawn sharp
const BUTTON_PX = 44;        // the least a fingertip hits surely
const ATLAS_PIXELS = 1e6;    // the most picture pixels a layer of the piece atlas holds (four layers: 16 MB)
// Canvases are drawn at most two device pixels per CSS pixel: on a phone of
// three, a photograph looks the same, and every canvas holds 2.25 x fewer
// pixels, each frame copies that many fewer, and the compositor scales the rest.
const MAX_DPR = 2;
const DETAIL_PIXELS = 2.5e6; // the most pixels of the pieces on screen drawn finer than the atlas (10 MB)
const DETAIL_FINER = 1.4;    // how much finer than the atlas the screen must be for them
const ATLAS_SLICE_MS = 12;   // atlas work between frames
const ATLAS_STEP_PIECES = [8, 50]; // pieces of an atlas layer drawn between two checks of the clock, least and most
const ATLAS_STEP_PIXELS = 1e4; // the atlas pixels of their cells, within those (50 finer pieces held a phone 80 ms)
const SCENE_SLICE_MS = 2;    // scene drawing within a frame that moves the view (its copy of the scene takes a
                             // throttled phone 5 ms: 4 ms more of drawing, and the clock checked late, made 12)
const SCENE_BAND_ROWS = 128; // rows of a scene's table filled between two checks of the clock

/** @param {string} text */
const note = (text) => console.warn('Tessellix: ' + text);
// What a caught error says.
/** @param {unknown} e */
const messageOf = (e) => (e instanceof Error ? e.message : String(e));

// A screen played by touch first (a phone, a tablet): its words are tap and
// hold, and its controls are the bar's buttons, for it has no keys.
// (Asked at every frame: the query is made once.)
/** @type {MediaQueryList | undefined} */
let coarsePointer;
const touchFirst = () => (coarsePointer ??= matchMedia('(pointer: coarse)')).matches;
/** @type {HelpLine[]} */
const TOUCH_HELP_LINES = [
  ['Drag', 'move a piece or group; drag the table to pan'],
  ['Two fingers', 'pinch to zoom, move to pan'],
  ['+ \u2212 Fit', 'zoom in, zoom out, see the whole table'],
  ['Preview', 'hold to see the picture', 'thumb'],
  ['Edges', 'edge pieces only (on / off)'],
  ['\u21BA', 'start over: a new scatter; the progress is cleared'],
  ['?', 'this help (on / off)'],
];
// A title's own prompt, said again as the game goes on.
const BEGIN_PROMPT = /[\s-]*click to begin\s*$/i;

// A page that travels as one file (the page for e-mail) carries its
// pictures and sound inside itself: each is an element whose
// data-tessellix-file attribute holds the file's name and whose href (or,
// for the picture the page shows where no script runs, src) holds its
// contents as a data: address. A file so carried is used in place of
// the file of that name beside the page, which is then never asked for.
/** @returns {string} the address to load `candidate` from: the carried file's data: address, or the file's. */
function addressOf(/** @type {string} */ candidate, /** @type {string} */ base) {
  const href = new URL(candidate, base).href;
  for (const carried of document.querySelectorAll('[data-tessellix-file]')) {
    if (new URL(encodeURIComponent(carried.getAttribute('data-tessellix-file') ?? ''), base).href === href)
      return carried.getAttribute('href') ?? carried.getAttribute('src') ?? href;
  }
  return href;
}

/** @param {string[]} candidates @param {string} base @returns {Promise<HTMLImageElement>} the first candidate that loads, decoded. */
function loadImage(candidates, base) {
  return new Promise((resolve, reject) => {
    /** @param {number} i */
    const next = (i) => {
      if (i >= candidates.length) return reject(new Error('not found'));
      const img = new Image();
      img.decoding = 'async';
      img.onload = () => (img.decode ? img.decode() : Promise.resolve()).catch(() => {}).then(() => resolve(img));
      img.onerror = () => next(i + 1);
      img.src = addressOf(candidates[i], base);
    };
    next(0);
  });
}

// The puzzle's picture, decoded away from the page's thread from its bytes
// (createImageBitmap): a canvas that draws an <img> decodes it again on the
// page's thread, whatever img.decode() did, and a 24 MP photograph takes a
// phone a second there. (Asked for at a smaller size, the browser scaled it
// on the page's thread, a third of a second at 4 x: it is decoded whole, and
// its copy at the atlas's size made from it here in a fraction of that.) The
// bytes are kept (`source`): zoomed in, the pieces on screen are drawn from
// them finer. A picture that cannot be fetched (a page opened as a file) is
// loaded as an image, which is then its source. Also gives the address it
// came from.
/**
 * @typedef {{ picture: ImageBitmap | HTMLImageElement, address: string, source: Blob | HTMLImageElement }} LoadedPicture
 */
/** @param {string} url @param {string} base @returns {Promise<LoadedPicture>} */
async function loadPicture(url, base) {
  const address = addressOf(url, base);
  try {
    const response = await fetch(address);
    if (!response.ok) throw new Error(`${response.status}`);
    const blob = await response.blob();
    return { picture: await createImageBitmap(blob), address, source: blob };
  } catch (e) {
    const img = await loadImage([url], base);
    return { picture: img, address, source: img };
  }
}
/** @param {ImageBitmap | HTMLImageElement | HTMLCanvasElement} picture */
const pictureSize = (picture) => 'naturalWidth' in picture ?
  { width: picture.naturalWidth, height: picture.naturalHeight } : { width: picture.width, height: picture.height };

// The picture at another size, from its decoded pixels, drawn with the
// canvas's high quality filter.
/**
 * @param {ImageBitmap | HTMLImageElement | HTMLCanvasElement} img @param {number} width @param {number} height
 * @returns {Promise<HTMLCanvasElement>}
 */
async function scaledCopy(img, width, height) {
  const canvas = element('canvas', { width: Math.max(1, Math.round(width)), height: Math.max(1, Math.round(height)) });
  const ctx = context2d(canvas);
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
  return canvas;
}

/**
 * @template {keyof HTMLElementTagNameMap} K
 * @param {K} tag @param {object} [props] @param {Partial<CSSStyleDeclaration>} [style]
 * @returns {HTMLElementTagNameMap[K]}
 */
function element(tag, props, style) {
  const e = document.createElement(tag);
  Object.assign(e, props || {});
  Object.assign(e.style, style || {});
  return e;
}

// A canvas's 2D context. A canvas has none only once it has given out
// another kind, which none of these ever does.
/** @param {HTMLCanvasElement} canvas @param {CanvasRenderingContext2DSettings} [settings] */
function context2d(canvas, settings) {
  const ctx = canvas.getContext('2d', settings);
  if (!ctx) throw new Error('a canvas gives no 2D context');
  return ctx;
}

// ---------------------------------------------------------------- progress

// The game kept between visits under one key. Storage may be switched off
// or full (private windows, file:// pages in some browsers): then the game
// is kept in memory for this visit only.
class ProgressStore {
  /** @param {string} key */
  constructor(key) {
    this.key = key;
    /** @type {Map<string, string>} */
    this.memory = new Map();
    this.storage = ProgressStore.storage();
  }

  /** @returns {Storage | null} */
  static storage() {
    try {
      const s = window.localStorage;
      s.getItem('tessellix:probe');
      return s;
    } catch (e) {
      note('progress is kept only while the page is open: ' + messageOf(e));
      return null;
    }
  }

  read() { return this.storage ? this.storage.getItem(this.key) : this.memory.get(this.key) ?? null; }
  /** @param {string} text */
  write(text) {
    if (!this.storage) return this.memory.set(this.key, text);
    try { this.storage.setItem(this.key, text); } catch (e) { note('progress cannot be kept: ' + messageOf(e)); }
  }
  clear() { this.storage ? this.storage.removeItem(this.key) : this.memory.delete(this.key); }
}

// ---------------------------------------------------------------- input

/**
 * A drag: a group of pieces carried, or the table panned.
 * @typedef {{ pointer: number, pan?: false, group: number, last: Point } | { pointer: number, pan: true, last: Point }} Drag
 */

// Pointers (mouse, pen, one finger) drag pieces and pan; two fingers pinch
// about their midpoint and pan; the wheel zooms; keys as the help lists.
class Input {
  /** @type {Input | null} the puzzle that keys pressed with nothing focused go to */
  static active = null;

  /** @param {Player} player */
  constructor(player) {
    this.player = player;
    /** @type {Map<number, Point>} id -> last point, in CSS pixels of the canvas */
    this.pointers = new Map();
    /** @type {Drag | null} */
    this.drag = null;
    /** @type {{ ids: number[], start: Fingers } | null} */
    this.pinch = null;
    /** @type {number | undefined} wheel notches not yet zoomed by */
    this.wheelSum;
    // Pointers are taken on the stage: while a zoom settles, the canvas may
    // be scaled smaller than the stage and not lie under every point of it.
    const stage = player.stage, c = player.canvas;
    stage.addEventListener('pointerdown', (e) => this.down(e));
    stage.addEventListener('pointermove', (e) => this.move(e));
    for (const type of /** @type {const} */ (['pointerup', 'pointercancel'])) stage.addEventListener(type, (e) => this.up(e));
    stage.addEventListener('wheel', (e) => this.wheel(e), { passive: false });
    stage.addEventListener('contextmenu', (e) => e.preventDefault());
    c.addEventListener('keydown', (e) => this.key(e, true));
    c.addEventListener('keyup', (e) => this.key(e, false));
    // Keys pressed with nothing focused go to the puzzle last played.
    if (!Input.active) {
      Input.active = this;
      for (const [type, down] of /** @type {Array<['keydown' | 'keyup', boolean]>} */ ([['keydown', true], ['keyup', false]]))
        document.addEventListener(type, (e) => {
          if (e.target === document.body || e.target === document.documentElement) Input.active?.key(e, down);
        });
    }
  }

  /** @param {MouseEvent} e @returns {Point} */
  point(e) {
    const p = this.player, r = p.stage.getBoundingClientRect();
    return { x: (e.clientX - r.left) * p.cssW / (r.width || 1), y: (e.clientY - r.top) * p.cssH / (r.height || 1) };
  }

  /** @param {PointerEvent} e */
  down(e) {
    const p = this.player;
    Input.active = this;
    p.canvas.focus({ preventScroll: true });
    e.preventDefault();
    if (p.phase !== 'playing') return p.advance();
    p.begin();
    p.stage.setPointerCapture?.(e.pointerId);
    const at = this.point(e);
    this.pointers.set(e.pointerId, at);
    if (this.pointers.size === 2 && e.pointerType === 'touch') return this.startPinch();
    if (this.drag || this.pinch) return;
    const piece = p.game.pieceAt(p.toModel(at.x, at.y), (q) => p.visible(q));
    if (piece < 0) {
      this.drag = { pointer: e.pointerId, pan: true, last: at };
      return;
    }
    const group = p.game.grab(piece);
    this.drag = { pointer: e.pointerId, group, last: at };
    p.renderer.lift(group);
    p.requestRender();
  }

  // A second finger ends a drag where it is, and pinches.
  startPinch() {
    if (this.drag && !this.drag.pan) this.player.dropGroup(this.drag.group);
    this.drag = null;
    const ids = [...this.pointers.keys()].slice(0, 2);
    this.pinch = { ids, start: { view: { ...this.player.view }, ...this.fingers(ids) } };
  }
  /** @param {number[]} ids */
  fingers(ids) {
    const [a, b] = ids.map((id) => this.pointerAt(id));
    return { mid: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }, distance: Math.hypot(a.x - b.x, a.y - b.y) };
  }

  // Where a pointer that is down lies now.
  /** @param {number} id */
  pointerAt(id) {
    const at = this.pointers.get(id);
    if (!at) throw new Error(`pointer ${id} is not down`);
    return at;
  }

  /** @param {PointerEvent} e */
  move(e) {
    if (!this.pointers.has(e.pointerId)) return;
    const p = this.player;
    // A piece dragged out of the canvas stays at its edge, within reach.
    const raw = this.point(e);
    const at = { x: Math.min(Math.max(raw.x, 0), p.cssW), y: Math.min(Math.max(raw.y, 0), p.cssH) };
    this.pointers.set(e.pointerId, at);
    if (this.pinch) {
      if (!this.pinch.ids.includes(e.pointerId)) return;
      p.setView(pinchView(this.pinch.start, this.fingers(this.pinch.ids), p.limits), true);
      return;
    }
    const d = this.drag;
    if (!d || e.pointerId !== d.pointer) return;
    const dx = at.x - d.last.x, dy = at.y - d.last.y;
    d.last = at;
    if (d.pan) return p.setView({ s: p.view.s, ox: p.view.ox + dx, oy: p.view.oy + dy });
    p.game.moveGroup(d.group, dx / p.view.s, dy / p.view.s);
    p.requestRender();
  }

  /** @param {PointerEvent} e */
  up(e) {
    if (!this.pointers.has(e.pointerId)) return;
    if (e.type === 'pointerup') this.move(e);  // a cancelled pointer has no place to go
    this.pointers.delete(e.pointerId);
    if (this.pinch) {
      if (this.pinch.ids.includes(e.pointerId)) this.pinch = null;
      return;
    }
    const d = this.drag;
    if (!d || e.pointerId !== d.pointer) return;
    this.drag = null;
    if (!d.pan) this.player.dropGroup(d.group);
    else this.player.requestRender();  // the view rests
  }

  /** @param {WheelEvent} e */
  wheel(e) {
    const p = this.player;
    if (p.phase !== 'playing') return;
    e.preventDefault();
    this.wheelSum = (this.wheelSum || 0) + e.deltaY / (WHEEL_NOTCH[e.deltaMode] || 100);
    const notches = Math.trunc(this.wheelSum);
    if (!notches) return;
    this.wheelSum -= notches;
    const at = this.point(e);
    p.zoom(ZOOM_STEP ** -notches, at.x, at.y);
  }

  /** @param {KeyboardEvent} e @param {boolean} down */
  key(e, down) {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const p = this.player, k = e.key;
    const held = k === ' ' || k === 't' || k === 'T';
    /** @type {Record<string, () => void>} */
    const actions = {
      F1: () => p.toggleHelp(), '?': () => p.toggleHelp(),
      '+': () => p.zoom(ZOOM_STEP), '=': () => p.zoom(ZOOM_STEP), '-': () => p.zoom(1 / ZOOM_STEP),
      0: () => p.fit(), e: () => p.toggleEdges(), E: () => p.toggleEdges(),
      n: () => p.startOver(), N: () => p.startOver(),
    };
    if (held) {
      p.setThumbnail(down);
    } else if (!down || !actions[k] || (p.phase !== 'playing' && k !== 'F1' && k !== '?')) {
      return;
    } else {
      actions[k]();
    }
    e.preventDefault();
  }
}

// ---------------------------------------------------------------- drawing

// Canvas drawing is recorded, and rasterised only once its pixels are
// needed. Reading one pixel has the work done now, within the slice of time
// it was given, and not in the frame that first shows its canvas.
// (A picture from another site that only loads as an image taints the
// canvas: then no pixel can be read, and the work is done when shown.)
/** @param {CanvasRenderingContext2D} ctx */
const rasterize = (ctx) => {
  try { ctx.getImageData(0, 0, 1, 1); } catch (e) { /* tainted */ }
};
const RASTER_EVERY = 8;  // pieces drawn between two checks of the clock
const SCENE_RASTER_EVERY = 4;  // in a frame of play

// A piece's outline as path data ("M x y C ... Z"), at home: its corners,
// and its tabs and blanks as the curves they were cut along, to a hundredth
// of a picture pixel. Made once per piece: a path of many pieces is then one
// text parsed at once (new Path2D(text)), where a call per curve cost a
// throttled phone 220 ms for the 2,000 pieces of an atlas.
/** @type {WeakMap<Cut, string[]>} */
const pathTexts = new WeakMap();
/** @param {Cut} cut @param {number} piece */
function piecePath(cut, piece) {
  let texts = pathTexts.get(cut);
  if (!texts) pathTexts.set(cut, texts = []);
  let text = texts[piece];
  if (text !== undefined) return text;
  /** @type {(v: number) => number} */
  const n = (v) => Math.round(v * 100) / 100;
  const { x, y, w, h } = cut.home(piece);
  const corners = [[x + w, y], [x + w, y + h], [x, y + h], [x, y]];
  text = `M${x} ${y}`;
  SIDES.forEach((side, i) => {
    const cubics = cut.sideCubics(piece, side);
    if (!cubics.length) text += `L${corners[i][0]} ${corners[i][1]}`;
    for (const [, c1, c2, to] of cubics) text += `C${n(c1.x)} ${n(c1.y)} ${n(c2.x)} ${n(c2.y)} ${n(to.x)} ${n(to.y)}`;
  });
  return (texts[piece] = text + 'Z');
}

// Every piece as it looks on the table, the picture inside its outline with
// a faint edge, at `k` canvas pixels per model pixel, from a copy of the
// picture at that scale. The pieces lie where they were cut, in four
// layers, one for each parity of column and row: the pieces of a layer lie
// two cells apart, so none reaches into another's rectangle, and a whole
// layer is one fill of the picture through the path of all its pieces and
// one stroke of that path (a clip, a copy and a stroke for each piece took
// five times as long). Between frames a layer is drawn a few dozen of its
// pieces at a time, each lot one fill and one stroke (a whole layer of a
// 4 MP atlas held a throttled phone's page for 450 ms); finish() draws the
// rest at once.
class Atlas {
  /** @param {Cut} cut @param {CanvasImageSource & { width: number, height: number }} source @param {number} k */
  constructor(cut, source, k) {
    this.cut = cut;
    /** @type {(CanvasImageSource & { width: number, height: number }) | null} the picture, let go once every layer is drawn */
    this.source = source;
    this.k = k;
    this.margin = 2;  // canvas pixels around the picture, for a piece's edge and its smoothing
    const width = Math.ceil(cut.width * k) + 2 * this.margin, height = Math.ceil(cut.height * k) + 2 * this.margin;
    this.layers = [0, 1, 2, 3].map(() => element('canvas', { width, height }));
    this.done = 0;  // layers drawn
    /** @type {number[] | null} the pieces of the layer being drawn */
    this.pieces = null;
    this.next = 0;  // of those, the first not drawn
    /** @type {CanvasPattern | null} the picture, filled through the pieces' outlines */
    this.picture = null;
  }

  get ready() { return this.done === this.layers.length; }
  /** @param {number} p */
  layerOf(p) { return (p % this.cut.columns & 1) + 2 * (Math.trunc(p / this.cut.columns) & 1); }

  // Draws layers until `until` (a performance.now() time) or the end.
  /** @param {number} [until] */
  build(until = Infinity) {
    const { cut, k, source, margin } = this;
    while (!this.ready) {
      const ctx = context2d(this.layers[this.done]);
      if (!this.pieces) {
        this.pieces = [];
        for (let p = 0; p < cut.count; ++p) if (this.layerOf(p) === this.done) this.pieces.push(p);
      }
      const cell = (cut.width / cut.columns) * (cut.height / cut.rows) * k * k;
      const step = Math.max(ATLAS_STEP_PIECES[0], Math.min(ATLAS_STEP_PIECES[1], Math.round(ATLAS_STEP_PIXELS / cell)));
      const end = until === Infinity ? this.pieces.length : Math.min(this.pieces.length, this.next + step);
      let text = '';
      for (; this.next < end; ++this.next) text += piecePath(cut, this.pieces[this.next]);
      const path = new Path2D(text);
      ctx.setTransform(k, 0, 0, k, margin, margin);
      if (!this.picture) {
        // The picture goes only once every layer is drawn, and a decoded
        // picture or a canvas always gives a pattern.
        const picture = source && ctx.createPattern(source, 'no-repeat');
        if (!source || !picture) throw new Error('the atlas has no picture to fill its pieces with');
        picture.setTransform(new DOMMatrix([cut.width / source.width, 0, 0, cut.height / source.height, 0, 0]));
        this.picture = picture;
      }
      ctx.fillStyle = this.picture;
      ctx.fill(path);
      ctx.lineWidth = 1 / k;
      ctx.strokeStyle = 'rgba(0,0,0,0.45)';
      ctx.stroke(path);
      if (this.next === this.pieces.length) {
        ++this.done;
        this.pieces = null;
        this.next = 0;
      }
      if (until !== Infinity) {
        rasterize(ctx);
        if (performance.now() >= until) break;
      }
    }
    if (this.ready) this.source = this.picture = null;
    return this.ready;
  }
  finish() { return this.build(); }

  // Piece p at model (dx, dy) from its home, into a context set to model
  // pixels: its rectangle and a canvas pixel around it.
  /** @param {CanvasRenderingContext2D} ctx @param {number} p @param {number} dx @param {number} dy */
  draw(ctx, p, dx, dy) {
    const b = this.cut.bounds[p], k = this.k, m = this.margin;
    ctx.drawImage(this.layers[this.layerOf(p)], b.x * k + m - 1, b.y * k + m - 1, b.w * k + 2, b.h * k + 2,
      b.x + dx - 1 / k, b.y + dy - 1 / k, b.w + 2 / k, b.h + 2 / k);
  }
}

// The pieces on screen, zoomed in past what the atlas holds, drawn finer:
// each cut out of the picture decoded anew from its bytes, at the scene's
// scale (at most 1, and DETAIL_PIXELS in all), packed side by side in rows
// on one canvas, with a pixel around each. It is made a few pieces at a
// time between frames; the decoded picture goes once it is done.
class Detail {
  /** @param {Cut} cut @param {ImageBitmap} picture @param {number} k @param {number[]} pieces */
  constructor(cut, picture, k, pieces) {
    this.cut = cut;
    /** @type {ImageBitmap | null} */
    this.picture = picture;
    this.k = k;
    this.pieces = pieces;
    this.next = 0;  // of those, the first not drawn
    /** @type {Map<number, Point>} each piece's slot, its top left corner in canvas pixels */
    this.slots = new Map();
    /** @type {Point[]} */
    const slots = [];
    let x = 0, y = 0, row = 0, width = 0;
    const most = 4096;
    for (const q of pieces) {
      const b = cut.bounds[q], w = Math.ceil(b.w * k) + 2, h = Math.ceil(b.h * k) + 2;
      if (x + w > most) { x = 0; y += row; row = 0; }
      slots.push({ x, y });
      x += w; row = Math.max(row, h); width = Math.max(width, x);
    }
    this.canvas = element('canvas', { width: Math.max(1, width), height: Math.max(1, y + row) });
    pieces.forEach((q, i) => this.slots.set(q, slots[i]));
  }

  get ready() { return this.next === this.pieces.length; }

  // Draws pieces until `until` (a performance.now() time); true once all are.
  /** @param {number} until */
  build(until) {
    const ctx = context2d(this.canvas), { cut, k } = this, picture = this.picture;
    if (!picture) return true;
    while (!this.ready) {
      const q = this.pieces[this.next++], b = cut.bounds[q], at = this.slots.get(q) ?? { x: 0, y: 0 };
      const path = new Path2D(piecePath(cut, q));
      ctx.setTransform(k, 0, 0, k, at.x + 1 - b.x * k, at.y + 1 - b.y * k);
      ctx.save();
      ctx.clip(path);
      const kx = picture.width / cut.width, ky = picture.height / cut.height;
      // More than halved, the picture is sampled through its mipmaps (made once, on the first draw).
      ctx.imageSmoothingQuality = k * Math.min(1 / kx, 1 / ky) < 0.5 ? 'high' : 'low';
      ctx.drawImage(picture, b.x * kx, b.y * ky, b.w * kx, b.h * ky, b.x, b.y, b.w, b.h);
      ctx.restore();
      ctx.lineWidth = 1 / k;
      ctx.strokeStyle = 'rgba(0,0,0,0.45)';
      ctx.stroke(path);
      if (this.next % RASTER_EVERY === 0) {
        rasterize(ctx);
        if (performance.now() >= until) break;
      }
    }
    if (!this.ready) return false;
    rasterize(ctx);
    picture.close();
    this.picture = null;
    return true;
  }

  // As Atlas.draw: piece p at model (dx, dy) from its home, into a context
  // set to model pixels, its rectangle and a canvas pixel around it. False
  // when the piece is not here.
  /** @param {CanvasRenderingContext2D} ctx @param {number} p @param {number} dx @param {number} dy */
  draw(ctx, p, dx, dy) {
    const at = this.slots.get(p);
    if (!at || !this.ready) return false;
    const b = this.cut.bounds[p], k = this.k;
    ctx.drawImage(this.canvas, at.x, at.y, b.w * k + 2, b.h * k + 2, b.x + dx - 1 / k, b.y + dy - 1 / k, b.w + 2 / k, b.h + 2 / k);
    return true;
  }
}

/** @typedef {{ canvas: HTMLCanvasElement, pw: number, ph: number, x: number, y: number, w: number, h: number, k: number }} Scene */
/** @typedef {{ x: number, y: number, w: number, h: number }} PixelRect */
/** @typedef {{ canvas: HTMLCanvasElement, dx: number, dy: number, w: number, h: number, k: number, lead: number }} Sprite */
/** @typedef {{ scene: Scene, view: string, sprite: PixelRect | null, at: View }} Shown */
/**
 * @typedef {{ ctx: CanvasRenderingContext2D, region: Rect, rows: number, pieces: number[] | null, next: number,
 *   scene: Scene }} SceneJob
 */

// Draws the player's canvas. Pan, zoom and drag frames only composite
// cached bitmaps, a copy of whole pixels when the view is at their scale:
//   - the scene: the table with every piece but the lifted group, drawn at
//     the view's scale over the visible part of the table and a margin
//     around it, its pixels on the canvas's pixels, into the corner of one
//     of two canvases made once for the window's size; a pan moves it. It is
//     drawn anew at once when the game changes as a whole, a slice per frame
//     into a second canvas (the first still shown) when the view leaves it
//     or a zoom settles, and only around a group when the group is taken or
//     dropped;
//   - the lifted group, drawn once into a sprite when it is taken.
// While only the lifted group moves, a frame draws only where it was and
// where it is. While a zoom goes on, and until the scene at its scale is
// drawn, the canvas is not drawn at all: the compositor moves and scales
// its last frame (a CSS transform).
class Renderer {
  /** @param {Player} player */
  constructor(player) {
    this.player = player;
    // Opaque canvases: every frame and scene paints each of its pixels, and
    // an opaque copy is cheaper than a blend.
    this.ctx = context2d(player.canvas, { alpha: false });
    /** @type {Scene | null} */
    this.scene = null;
    /** @type {SceneJob | null} a scene being drawn a slice at a time */
    this.job = null;
    /** @type {Sprite | null} */
    this.sprite = null;
    this.lifted = -1;
    /** @type {Atlas | null} */
    this.atlas = null;
    /** @type {Atlas | null | undefined} the first atlas, being built */
    this.pending;
    /** @type {number | undefined} the scale of the atlas asked for last */
    this.wanted;
    /** @type {Shown | null} what the canvas shows: the scene, the view and the sprite's pixels */
    this.shown = null;
    this.transform = '';  // the canvas's CSS transform: its last frame moved and scaled to the view
    /** @type {ImageBitmap | HTMLImageElement | HTMLCanvasElement | null} the whole picture as the fitted view needs it */
    this.preview = null;
    /** @type {HTMLCanvasElement[] | null} the two canvases scenes are drawn into, in turns */
    this.canvases = null;
    /** @type {Detail | null} the pieces on screen drawn finer than the atlas */
    this.detail = null;
    /** @type {{ k: number, pieces: Set<number> } | null} the detail asked for last */
    this.detailWanted = null;
    this.detailDue = false;  // a scene was drawn since the detail was last looked at
    this.detailShown = true;  // the scene was drawn anew since the detail came
    /** @type {() => void} */
    this.firstInstalled = () => {};
    /** @type {Promise<void>} settles once the first atlas is there (or failed, and a frame builds one) */
    this.firstAtlas = new Promise((resolve) => { this.firstInstalled = resolve; });
  }

  // The game changed: the scene is drawn anew on the next frame.
  invalidate() {
    this.scene = null;
    this.job = null;
    this.shown = null;
  }
  // Only the look changed (a finer atlas): the scene is redrawn a slice at a time.
  refresh() { this.stale = true; }
  // Something was drawn over the frame (a banner, the picture): the next frame draws it all.
  overdrawn() { this.shown = null; }

  // The atlas scale the view needs: the view's device scale rounded up to
  // a power of two, at most what the memory allows and 1.
  neededScale() {
    return Math.min(this.finestScale(), 2 ** Math.ceil(Math.log2(Math.max(1e-3, this.player.view.s * this.player.dpr))));
  }
  finestScale() {
    const p = this.player;
    return Math.min(1, Math.sqrt(ATLAS_PIXELS / (p.board.width * p.board.height)));
  }

  // The picture at the finest scale an atlas may take, made once; a larger
  // decoded picture is then let go (a 24 MP photograph decoded holds 96 MB,
  // its copy at most 4 MB), and the player draws from the copy from then on.
  finestPicture() {
    if (this.finest) return this.finest;
    const p = this.player, k = this.finestScale(), picture = p.picture;
    this.finest = k >= 1 ? Promise.resolve(picture) : scaledCopy(picture, p.board.width * k, p.board.height * k).then((copy) => {
      rasterize(context2d(copy));  // drawn now, while the picture is there
      p.picture = copy;
      if ('close' in picture) picture.close();
      return copy;
    });
    return this.finest;
  }

  // Starts building an atlas at the needed scale when the one at hand is
  // coarser; the old one serves until the new one is done. The promise
  // settles once the picture's copy at that scale (also the preview) is made.
  // The picture's finest copy is made in any case, so that the decoded
  // picture goes even when the first atlas was built from it.
  prepareAtlas() {
    if (!this.player.cut) return this.preparing;  // a zoom settled before the cut was made (the first layout's)
    this.finestPicture();
    const k = this.neededScale();
    if ((this.atlas && this.atlas.k >= k) || (this.wanted !== undefined && this.wanted >= k)) return this.preparing;
    this.wanted = k;
    this.preparing = this.startAtlas(k).catch((e) => {
      note('the pieces are drawn without a prepared atlas: ' + messageOf(e));
      this.firstInstalled();
    });
    return this.preparing;
  }
  /** @param {number} k */
  async startAtlas(k) {
    const p = this.player, finest = await this.finestPicture();
    const source = k === this.finestScale() ? finest : await scaledCopy(finest, p.cut.width * k, p.cut.height * k);
    if (this.wanted !== k) return;
    // The whole picture as the fitted view shows it, the thumbnail too: the
    // first copy, made for that view, is fine enough.
    this.preview ??= source;
    const atlas = new Atlas(p.cut, source, k);
    if (!this.atlas) this.pending = atlas;  // the first atlas: a frame that needs it finishes it
    const slice = () => {
      if (this.wanted !== k || this.atlas === atlas) return;
      if (!atlas.build(performance.now() + ATLAS_SLICE_MS)) return setTimeout(slice, 0);
      this.install(atlas);
      p.requestRender();
    };
    setTimeout(slice, 0);
  }
  /** @param {Atlas} atlas */
  install(atlas) {
    const first = !this.atlas;
    this.atlas = atlas;
    if (this.pending === atlas) this.pending = null;
    if (!first) this.refresh();
    else this.firstInstalled();
    // No atlas finer than this one will be made: the picture's finest copy
    // (4 MB) has served, and the preview stands for the picture from now on.
    if (atlas.k >= this.finestScale() && this.preview && this.finest) {
      this.player.picture = this.preview;
      this.finest = Promise.resolve(this.preview);
    }
  }
  // The atlas for a frame that needs one now: the one building is finished,
  // or, while the picture's copy is still being made, one is built from the
  // picture itself.
  usableAtlas() {
    if (this.atlas) return this.atlas;
    const p = this.player, atlas = this.pending || new Atlas(p.cut, p.picture, this.neededScale());
    atlas.finish();
    this.install(atlas);
    return atlas;
  }

  // Piece q at model (dx, dy) from its home, into a context set to model
  // pixels: from the detail when it has the piece, else from the atlas.
  /** @param {CanvasRenderingContext2D} ctx @param {number} q @param {number} dx @param {number} dy */
  drawPiece(ctx, q, dx, dy) {
    if (!this.detail?.draw(ctx, q, dx, dy)) this.usableAtlas().draw(ctx, q, dx, dy);
  }

  // Once a scene is drawn: when the screen shows its pieces finer than the
  // atlas holds them, and the picture's bytes are there, the pieces the
  // scene holds are drawn finer (as many as DETAIL_PIXELS allow) from the
  // picture decoded anew, away from this thread, and the scene is drawn
  // again with them once the view rests. Zoomed out again, the detail goes.
  updateDetail() {
    const p = this.player, sc = this.scene, atlas = this.atlas, source = p.pictureSource;
    if (!sc || !atlas || !source || atlas.k >= 1 || sc.k < atlas.k * DETAIL_FINER) {
      this.detail = this.detailWanted = null;
      return;
    }
    const pieces = this.piecesInOrder((q) => this.reaches(q, sc));
    let area = 0;
    for (const q of pieces) area += p.cut.bounds[q].w * p.cut.bounds[q].h;
    const k = Math.min(1, sc.k, Math.sqrt(DETAIL_PIXELS / Math.max(1, area)));
    if (!pieces.length || k < atlas.k * DETAIL_FINER) return;  // none, or too many on screen to draw finer
    // What is at hand, or asked for, serves when it has every piece at about this scale.
    for (const d of [this.detail, this.detailWanted])
      if (d && Math.abs(d.k / k - 1) < 0.2 && pieces.every((q) => ('slots' in d ? d.slots : d.pieces).has(q))) return;
    const wanted = (this.detailWanted = { k, pieces: new Set(pieces) });
    // Decoded whole: asked for at another size, the browser scaled it on this thread (a third of a second at 4 x).
    createImageBitmap(source).then((picture) => {
      const detail = new Detail(p.cut, picture, k, pieces);
      const slice = () => {
        if (this.detailWanted !== wanted) return picture.close();
        if (!detail.build(performance.now() + ATLAS_SLICE_MS)) return setTimeout(slice, 0);
        this.detail = detail;
        this.detailShown = false;
        p.requestRender();
      };
      slice();
    }, (e) => note('the pieces cannot be drawn finer: ' + messageOf(e)));
  }

  // The visible pieces that pass `keep`, in drawing order: placed groups,
  // then the loose ones bottom first, the lifted group left out.
  /** @param {(piece: number) => boolean} keep */
  piecesInOrder(keep) {
    const p = this.player, g = p.game;
    /** @type {number[]} */
    const pieces = [];
    /** @param {Group} group */
    const add = (group) => { for (const q of group.pieces) if (p.visible(q) && keep(q)) pieces.push(q); };
    for (const group of g.groups.values()) if (group.placed) add(group);
    for (const id of g.order) if (id !== this.lifted) add(g.groupById(id));
    return pieces;
  }
  // Whether a piece as drawn, where it lies now, reaches into a model
  // rectangle: an atlas draws a piece with one of its own pixels around its
  // bounds (its edge's outer half and smoothing), `margin` model pixels.
  /** @param {number} piece @param {Rect} rect */
  reaches(piece, rect, margin = 1 / this.usableAtlas().k) {
    // (Its offset from home read straight from the game: asked of every piece of a
    // scene, an object made per piece held a frame back.)
    const { cut, game } = this.player, b = cut.bounds[piece], c = piece % cut.columns, r = (piece - c) / cut.columns;
    const x = b.x + game.x[piece] - cut.xs[c] - margin, y = b.y + game.y[piece] - cut.ys[r] - margin;
    return x < rect.x + rect.w && y < rect.y + rect.h && x + b.w + 2 * margin > rect.x && y + b.h + 2 * margin > rect.y;
  }
  // The model rectangle around a group's pieces where they lie now, and
  // also where they lay at `before` (earlier positions of every piece).
  /** @param {number} id @param {{ x: Float64Array, y: Float64Array }} [before] @returns {Rect} */
  groupRect(id, before) {
    const p = this.player, g = p.game;
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (const q of g.groupById(id).pieces) {
      const b = p.cut.bounds[q], home = p.cut.home(q);
      for (const [x, y] of before ? [[g.x[q], g.y[q]], [before.x[q], before.y[q]]] : [[g.x[q], g.y[q]]]) {
        const left = b.x + x - home.x, top = b.y + y - home.y;
        x0 = Math.min(x0, left); y0 = Math.min(y0, top);
        x1 = Math.max(x1, left + b.w); y1 = Math.max(y1, top + b.h);
      }
    }
    return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
  }

  // A group is taken: the scene without it, and the group's own sprite.
  /** @param {number} group */
  lift(group) {
    this.lifted = group;
    this.sprite = null;
    this.repaint(this.groupRect(group));
  }
  // The lifted group is down (joined, placed or where it was let go): the
  // scene gets it back around `rect`, which holds its pieces before and after.
  /** @param {Rect} rect */
  drop(rect) {
    this.lifted = -1;
    this.sprite = null;
    this.repaint(rect);
  }

  // Draws the scene anew within a model rectangle around pieces' bounds,
  // with the atlas's pixel around them, whose whole pixels are painted: the
  // table, then every piece that reaches into them, in order. (Zoomed in
  // far, an atlas pixel is many of the scene's: a piece's edge left outside
  // its bounds stayed on the table as a stray line.) A scene being drawn
  // for another view is started again.
  /** @param {Rect} rect */
  repaint(rect) {
    this.shown = null;
    const sc = this.scene;
    if (!sc) return;
    if (this.job) {
      this.job = null;
      this.stale = true;
    }
    const atlas = this.usableAtlas(), m = 1 / atlas.k;
    const x0 = Math.max(0, Math.floor((rect.x - m - sc.x) * sc.k) - 1), y0 = Math.max(0, Math.floor((rect.y - m - sc.y) * sc.k) - 1);
    const x1 = Math.min(sc.pw, Math.ceil((rect.x + rect.w + m - sc.x) * sc.k) + 1);
    const y1 = Math.min(sc.ph, Math.ceil((rect.y + rect.h + m - sc.y) * sc.k) + 1);
    if (x1 <= x0 || y1 <= y0) return;
    const area = { x: sc.x + x0 / sc.k, y: sc.y + y0 / sc.k, w: (x1 - x0) / sc.k, h: (y1 - y0) / sc.k };
    const ctx = context2d(sc.canvas, { alpha: false }), g = this.player.game;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(x0, y0, x1 - x0, y1 - y0);
    ctx.clip();
    this.sceneBackground(ctx, sc);
    for (const q of this.piecesInOrder((q) => this.reaches(q, area))) {
      const e = g.homeError(q);
      this.drawPiece(ctx, q, e.x, e.y);
    }
    ctx.restore();
  }

  /** @param {CanvasRenderingContext2D} ctx */
  modelTransform(ctx) {
    const { s, ox, oy } = this.player.view, r = this.player.dpr;
    ctx.setTransform(r * s, 0, 0, r * s, r * ox, r * oy);
  }

  clear() {
    const ctx = this.ctx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = COLORS.outside;
    ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  }

  // The table and the board's outline, one CSS pixel wide, into a context
  // set to model pixels at `k` canvas pixels per model pixel.
  /** @param {CanvasRenderingContext2D} ctx @param {number} [k] */
  emptyTable(ctx, k = this.player.view.s * this.player.dpr) {
    const p = this.player, t = p.table;
    ctx.fillStyle = COLORS.table;
    ctx.fillRect(t.x, t.y, t.w, t.h);
    ctx.lineWidth = p.dpr / k;
    ctx.strokeStyle = COLORS.board;
    ctx.strokeRect(0, 0, p.board.width, p.board.height);
  }

  // The two canvases scenes are drawn into, in turns: made for the window's
  // size (a scene covers at most 1.5 x its width and height), and painted
  // once so that their memory is there before play needs them. A new
  // canvas of millions of pixels for every scene cost a frame or more.
  sceneCanvases() {
    const c = this.player.canvas, w = Math.ceil(1.5 * c.width) + 2, h = Math.ceil(1.5 * c.height) + 2;
    this.canvases ??= [element('canvas'), element('canvas')];
    for (const canvas of this.canvases) {
      if (canvas.width >= w && canvas.height >= h) continue;
      canvas.width = Math.max(canvas.width, w);
      canvas.height = Math.max(canvas.height, h);
      const ctx = context2d(canvas, { alpha: false });
      ctx.fillRect(0, 0, 1, 1);
      rasterize(ctx);
    }
    return this.canvases;
  }

  // The part of the table the scene covers: what is visible and a quarter
  // of a view more on every side, from a whole pixel of the canvas (the
  // view's offset is one), so that the scene's pixels lie on the canvas's.
  sceneRegion() {
    const p = this.player, v = p.view, t = p.table, k = v.s * p.dpr;
    const w = p.cssW / v.s, h = p.cssH / v.s, x = -v.ox / v.s, y = -v.oy / v.s;
    const x0 = Math.floor(Math.max(t.x, x - w / 4) * k) / k, y0 = Math.floor(Math.max(t.y, y - h / 4) * k) / k;
    const x1 = Math.min(t.x + t.w, x + w * 1.25), y1 = Math.min(t.y + t.h, y + h * 1.25);
    return { x: x0, y: y0, w: Math.max(0, x1 - x0), h: Math.max(0, y1 - y0) };
  }
  // The scene's table, over all of its pixels (or rows `top` to `bottom`),
  // and the board's outline; leaves the context set to model pixels.
  /** @param {CanvasRenderingContext2D} ctx @param {Scene} sc */
  sceneBackground(ctx, sc, top = 0, bottom = sc.ph) {
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(0, top, sc.pw, bottom - top);
    ctx.clip();
    ctx.fillStyle = COLORS.table;
    ctx.fillRect(0, top, sc.pw, bottom - top);
    ctx.setTransform(sc.k, 0, 0, sc.k, -sc.x * sc.k, -sc.y * sc.k);
    const p = this.player;
    ctx.lineWidth = p.dpr / sc.k;
    ctx.strokeStyle = COLORS.board;
    ctx.strokeRect(0, 0, p.board.width, p.board.height);
    ctx.restore();
    ctx.setTransform(sc.k, 0, 0, sc.k, -sc.x * sc.k, -sc.y * sc.k);  // model pixels, for the pieces
  }
  /** @param {boolean} settled */
  sceneCovers(settled) {
    const sc = this.scene, p = this.player, v = p.view;
    if (!sc || (settled && sc.k !== v.s * p.dpr)) return false;
    const t = p.table, x = Math.max(t.x, -v.ox / v.s), y = Math.max(t.y, -v.oy / v.s);
    const x1 = Math.min(t.x + t.w, x + p.cssW / v.s), y1 = Math.min(t.y + t.h, y + p.cssH / v.s);
    const eps = 1 / sc.k;
    return x >= sc.x - eps && y >= sc.y - eps && x1 <= sc.x + sc.w + eps && y1 <= sc.y + sc.h + eps;
  }

  // A scene to draw for the view as it is now, into the canvas not shown:
  // the table a band of rows at a time, then the pieces in it, bottom first.
  /** @returns {SceneJob} */
  startScene() {
    const p = this.player, region = this.sceneRegion(), k = p.view.s * p.dpr;
    const pw = Math.max(1, Math.ceil(region.w * k)), ph = Math.max(1, Math.ceil(region.h * k));
    const canvases = this.sceneCanvases(), canvas = canvases[this.scene?.canvas === canvases[0] ? 1 : 0];
    const ctx = context2d(canvas, { alpha: false });
    // Its whole pixels span a little more than the region: drawn at that span, it is not stretched.
    const scene = { canvas, pw, ph, x: region.x, y: region.y, w: pw / k, h: ph / k, k };
    return { ctx, region, rows: 0, pieces: null, next: 0, scene };
  }

  // Draws the job until `until`, checking the clock after every band of
  // the table, the list of its pieces and every few pieces (a throttled
  // phone spent two frames' time on filling a whole scene at once); true
  // when the scene is complete, and then shown from the next frame on.
  /** @param {SceneJob} job @param {number} [until] */
  continueScene(job, until = Infinity) {
    const timed = until !== Infinity, over = () => timed && performance.now() >= until;
    for (const sc = job.scene; job.rows < sc.ph;) {
      const bottom = timed ? Math.min(sc.ph, job.rows + SCENE_BAND_ROWS) : sc.ph;
      this.sceneBackground(job.ctx, sc, job.rows, bottom);
      job.rows = bottom;
      if (timed) rasterize(job.ctx);
      if (over()) return false;
    }
    if (!job.pieces) {
      job.pieces = this.piecesInOrder((q) => this.reaches(q, job.region));
      if (over()) return false;
    }
    const g = this.player.game;
    while (job.next < job.pieces.length) {
      const piece = job.pieces[job.next++], e = g.homeError(piece);
      this.drawPiece(job.ctx, piece, e.x, e.y);
      if (until !== Infinity && job.next % SCENE_RASTER_EVERY === 0) {
        rasterize(job.ctx);
        if (performance.now() >= until) return false;
      }
    }
    if (until !== Infinity) rasterize(job.ctx);
    this.scene = job.scene;
    this.shown = null;
    return true;
  }

  // The lifted group's pieces drawn once, at the view's scale (less for a
  // group too large for one canvas), from a whole pixel of the canvas.
  drawSprite() {
    const p = this.player, atlas = this.usableAtlas(), g = p.game, v = p.view, r = p.dpr;
    const pieces = g.groupById(this.lifted).pieces, lead = pieces[0], le = g.homeError(lead);
    const around = this.groupRect(this.lifted), m = 1 / atlas.k + 1;  // the atlas's pixel around, and one more
    let x0 = around.x - m, y0 = around.y - m;
    const x1 = x0 + around.w + 2 * m, y1 = y0 + around.h + 2 * m;
    const k = Math.min(v.s * r, 4096 / (x1 - x0), 4096 / (y1 - y0));
    if (k === v.s * r) {
      x0 = (Math.floor((x0 * v.s + v.ox) * r) / r - v.ox) / v.s;
      y0 = (Math.floor((y0 * v.s + v.oy) * r) / r - v.oy) / v.s;
    }
    const canvas = element('canvas', { width: Math.ceil((x1 - x0) * k), height: Math.ceil((y1 - y0) * k) });
    const ctx = context2d(canvas);
    ctx.setTransform(k, 0, 0, k, -x0 * k, -y0 * k);
    for (const q of pieces) {
      if (!p.visible(q)) continue;
      const e = g.homeError(q);
      this.drawPiece(ctx, q, e.x, e.y);
    }
    // Where the sprite lies relative to the lead piece's error, which moves with the group.
    this.sprite = { canvas, dx: x0 - le.x, dy: y0 - le.y, w: canvas.width / k, h: canvas.height / k, k, lead };
  }

  // Draws the top-left w x h pixels of a cached canvas with its pixel
  // (0, 0) on canvas point (x, y), each `scale` canvas pixels wide: at
  // scale 1, a copy of whole pixels; else stretched, with the nearest pixel
  // when `quick` (a zoom in progress, drawn sharp once it settles).
  /**
   * @param {HTMLCanvasElement} canvas @param {number} w @param {number} h @param {number} x @param {number} y
   * @param {number} scale @param {boolean} quick
   */
  blit(canvas, w, h, x, y, scale, quick) {
    const ctx = this.ctx;
    if (Math.abs(scale - 1) < 1e-9) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(canvas, 0, 0, w, h, Math.round(x), Math.round(y), w, h);
      return;
    }
    ctx.setTransform(scale, 0, 0, scale, x, y);
    ctx.imageSmoothingEnabled = !quick;
    ctx.drawImage(canvas, 0, 0, w, h, 0, 0, w, h);
    ctx.imageSmoothingEnabled = true;
  }

  // The sprite's canvas pixels where it lies now.
  /** @param {Sprite} sp @returns {PixelRect} */
  spritePixels(sp) {
    const p = this.player, v = p.view, r = p.dpr, e = p.game.homeError(sp.lead);
    const x = ((e.x + sp.dx) * v.s + v.ox) * r, y = ((e.y + sp.dy) * v.s + v.oy) * r, scale = v.s * r / sp.k;
    const x0 = Math.floor(x), y0 = Math.floor(y);
    return { x: x0, y: y0, w: Math.ceil(x + sp.canvas.width * scale) - x0 + 1, h: Math.ceil(y + sp.canvas.height * scale) - y0 + 1 };
  }

  // A frame of play. While a zoom goes on, and until the scene for its
  // scale is drawn, the canvas keeps the last frame it drew and the
  // compositor moves and scales it to the view: no pixel of the canvas is
  // drawn (stretching the scene on the canvas cost a phone most of a frame
  // at every notch). A scene for the new scale is begun once the zoom
  // settles, and shown in a frame of its own once it is complete.
  // `plain`: nothing is drawn over the frame (a banner, the picture).
  /** @param {boolean} settled @param {boolean} [plain] */
  play(settled, plain = true) {
    const p = this.player, ctx = this.ctx, was = this.shown;
    let finished = false;
    if (!this.scene) {
      this.job = null;
      this.continueScene(this.startScene());
      this.detailDue = true;
    } else if (settled) {
      if (this.job && this.job.scene.k !== p.view.s * p.dpr) this.job = null;  // for a scale gone by
      if (!this.detailShown && !p.input.drag && !p.input.pinch) {
        this.detailShown = true;
        this.stale = true;
      }
      if (!this.job && (this.stale || !this.sceneCovers(settled))) {
        this.stale = false;
        this.job = this.startScene();
      }
      if (this.job && this.continueScene(this.job, performance.now() + SCENE_SLICE_MS)) {
        this.job = null;
        finished = true;
        this.detailDue = true;
      }
    }
    // The pieces drawn finer follow the scene once the view rests: made
    // while a finger pans, they held back its frames.
    if (settled && this.detailDue && !this.job && !p.input.drag && !p.input.pinch) {
      this.detailDue = false;
      setTimeout(() => this.updateDetail(), 0);  // after this frame
    }
    if (this.lifted >= 0 && !this.sprite) this.drawSprite();
    const sc = this.scene;
    if (!sc) return;  // never so: a scene missing was drawn whole above
    const v = p.view, r = p.dpr, c = ctx.canvas;
    if (plain && was && !was.sprite && this.lifted < 0 && (sc.k !== v.s * r || (finished && this.transform))) {
      this.composite(was.at);
      if (settled && (this.job || finished)) p.requestRender();  // the rest of the scene, or the scene shown
      return;
    }
    this.composite(null);
    const viewKey = `${v.s} ${v.ox} ${v.oy} ${c.width} ${c.height}`;
    const sprite = this.sprite && this.spritePixels(this.sprite);
    // Nothing moved: the canvas shows the frame already.
    if (plain && was && was.scene === sc && was.view === viewKey && !was.sprite && !sprite) {
      if (this.job && settled) p.requestRender();
      return;
    }
    // Only the lifted group moved: only where it was and where it is are drawn.
    const wasSprite = was && was.sprite;
    const partial = was && was.scene === sc && was.view === viewKey && wasSprite && sprite;
    if (partial) {
      const x0 = Math.max(0, Math.min(wasSprite.x, sprite.x)), y0 = Math.max(0, Math.min(wasSprite.y, sprite.y));
      const x1 = Math.min(c.width, Math.max(wasSprite.x + wasSprite.w, sprite.x + sprite.w));
      const y1 = Math.min(c.height, Math.max(wasSprite.y + wasSprite.h, sprite.y + sprite.h));
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.beginPath();
      ctx.rect(x0, y0, Math.max(0, x1 - x0), Math.max(0, y1 - y0));
      ctx.clip();
    }
    const scale = v.s * r / sc.k, at = { x: (sc.x * v.s + v.ox) * r, y: (sc.y * v.s + v.oy) * r };
    // Around a scene that does not cover the canvas: the table and what lies beyond it.
    const covers = at.x <= 0.5 && at.y <= 0.5 && at.x + sc.pw * scale >= c.width - 0.5 && at.y + sc.ph * scale >= c.height - 0.5;
    if (!covers) {
      // Only around the scene, which paints every pixel of its own.
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.beginPath();
      ctx.rect(0, 0, c.width, c.height);
      ctx.rect(Math.ceil(at.x), Math.ceil(at.y), Math.floor(at.x + sc.pw * scale) - Math.ceil(at.x),
        Math.floor(at.y + sc.ph * scale) - Math.ceil(at.y));
      ctx.clip('evenodd');
      this.clear();
      this.modelTransform(ctx);
      this.emptyTable(ctx);
      ctx.restore();
    }
    this.blit(sc.canvas, sc.pw, sc.ph, at.x, at.y, scale, !settled);
    if (this.sprite) {
      const sp = this.sprite, e = p.game.homeError(sp.lead);
      this.blit(sp.canvas, sp.canvas.width, sp.canvas.height, ((e.x + sp.dx) * v.s + v.ox) * r, ((e.y + sp.dy) * v.s + v.oy) * r, v.s * r / sp.k, false);
    }
    if (partial) ctx.restore();
    this.shown = { scene: sc, view: viewKey, sprite, at: { s: v.s, ox: v.ox, oy: v.oy } };
    if (this.job && settled) p.requestRender();  // the rest of the scene in the next frames
  }

  // Shows the canvas's last frame, drawn for the view `at`, where that view
  // lies in the view now (null: where it was drawn). The stage around it
  // shows the table's colour.
  /** @param {View | null} at */
  composite(at) {
    let transform = '';
    if (at) {
      const v = this.player.view, f = v.s / at.s;
      transform = `translate(${v.ox - at.ox * f}px, ${v.oy - at.oy * f}px) scale(${f})`;
    }
    if (transform === this.transform) return;
    this.transform = transform;
    this.player.canvas.style.transform = transform;
  }

  // The whole picture on the board, as before play and after it.
  /** @param {CanvasImageSource} picture */
  board(picture) {
    const p = this.player, ctx = this.ctx;
    this.shown = null;
    this.composite(null);
    this.clear();
    this.modelTransform(ctx);
    this.emptyTable(ctx);
    ctx.drawImage(picture, 0, 0, p.board.width, p.board.height);
  }

  /** @param {HTMLImageElement} img */
  fitted(img) {
    const ctx = this.ctx, c = ctx.canvas;
    this.shown = null;
    this.composite(null);
    this.clear();
    const w0 = img.naturalWidth || img.width, h0 = img.naturalHeight || img.height;
    const k = Math.min(c.width / w0, c.height / h0), w = w0 * k, h = h0 * k;
    ctx.drawImage(img, (c.width - w) / 2, (c.height - h) / 2, w, h);
  }

  /** @param {string} text */
  banner(text) {
    const p = this.player, ctx = this.ctx, r = p.dpr;
    ctx.setTransform(r, 0, 0, r, 0, 0);
    ctx.font = 'bold 28px sans-serif';
    const w = ctx.measureText(text).width + 40;
    ctx.fillStyle = 'rgba(0,0,0,0.6)';
    ctx.fillRect((p.cssW - w) / 2, p.cssH / 2 - 30, w, 60);
    ctx.fillStyle = COLORS.text;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(text, p.cssW / 2, p.cssH / 2);
  }

  // The picture in the top-right corner, a third of the view at most.
  /** @param {CanvasImageSource} img */
  thumbnail(img) {
    const p = this.player, ctx = this.ctx, r = p.dpr, W = p.board.width, H = p.board.height;
    const k = Math.min(p.cssW / 3 / W, p.cssH / 3 / H);
    const w = W * k, h = H * k, x = p.cssW - w - 8, y = 8;
    ctx.setTransform(r, 0, 0, r, 0, 0);
    ctx.fillStyle = '#fff';
    ctx.fillRect(x - 2, y - 2, w + 4, h + 4);
    ctx.drawImage(img, x, y, w, h);
  }
}

// ---------------------------------------------------------------- the player

// The help and the bar set every colour and font of their own, so that
// they read alike in any page, a quirks-mode page of the user's own too.
const TEXT_STYLE = { color: COLORS.text, font: '14px/1.4 sans-serif', textAlign: 'left', letterSpacing: 'normal' };

class Player {
  static titled = false;  // the first puzzle with a title names the page

  /** @param {HTMLElement} applet */
  constructor(applet) {
    // What build() and load() set, before the phase leaves 'loading' (or
    // 'failed', where the player stops); all but the optional ones are there
    // whenever a method that uses them runs.
    /** @type {Settings} */
    this.settings;
    /** @type {HTMLDivElement | undefined} */
    this.title;
    /** @type {boolean | undefined} whether this puzzle's title names the page */
    this.namesPage;
    /** @type {HTMLDivElement} */
    this.bar;
    /** @type {HTMLSpanElement} */
    this.status;
    /** @type {HTMLButtonElement} */
    this.playAgainButton;
    /** @type {{ [name: string]: HTMLButtonElement }} the bar's buttons, in the bar's order */
    this.buttons;
    /** @type {HTMLCanvasElement} */
    this.canvas;
    /** @type {HTMLDivElement} */
    this.stage;
    /** @type {HTMLDivElement} */
    this.help;
    /** @type {Renderer} */
    this.renderer;
    /** @type {Input} */
    this.input;
    /** @type {string} */
    this.pictureUrl;
    /** @type {ImageBitmap | HTMLImageElement | HTMLCanvasElement} the picture decoded, or its finest copy */
    this.picture;
    /** @type {string} */
    this.pictureAddress;
    /** @type {Blob | HTMLImageElement} the picture's bytes (or image), for finer pieces when zoomed in */
    this.pictureSource;
    /** @type {ProgressStore} */
    this.store;
    /** @type {bigint} the cut's seed */
    this.seed;
    /** @type {number} start overs so far: each scatters from its own stream */
    this.restarts;
    /** @type {HTMLImageElement | void} */
    this.opening;
    /** @type {HTMLImageElement | undefined} */
    this.completion;
    /** @type {string | null} where the page goes when the puzzle is solved */
    this.address;
    /** @type {HTMLAudioElement | undefined} */
    this.audio;
    /** @type {{ width: number, height: number }} */
    this.board;
    /** @type {{ w: number, h: number }} a cell's average size */
    this.cell;
    /** @type {Cut} */
    this.cut;
    /** @type {Game} */
    this.game;
    /** @type {Rect} */
    this.table;
    /** @type {View} */
    this.view;
    /** @type {ScaleLimits} */
    this.limits;
    /** @type {number} */
    this.cssW;
    /** @type {number} */
    this.cssH;
    /** @type {number} */
    this.dpr;
    /** @type {number} play time before startedAt, ms */
    this.elapsedBefore;
    /** @type {number} when play began or went on (performance.now()); 0: not now */
    this.startedAt;
    /** @type {boolean} */
    this.edgesOnly;
    /** @type {string} */
    this.solvedText;
    /** @type {string | undefined} why a new game begins */
    this.notice;
    /** @type {boolean | undefined} the picture is shown over the table */
    this.thumbnail;
    /** @type {boolean | undefined} tapped while the pieces were being made ready */
    this.tapped;
    this.applet = applet;
    /** @type {Array<[string, string]>} */
    this.pairs = [...applet.querySelectorAll('param')].map((p) => [p.getAttribute('name') || '', p.getAttribute('value') || '']);
    /** @type {'loading' | 'failed' | 'opening' | 'preview' | 'playing' | 'solved' | 'complete'} */
    this.phase = 'loading';
    this.box = element('div', { className: 'tessellix' },
      { display: 'block', position: 'relative', width: '100%', maxWidth: '100%', boxSizing: 'border-box',
        background: COLORS.outside, color: COLORS.text, textAlign: 'left', margin: '0 auto' });
    applet.style.display = 'none';
    applet.parentNode?.insertBefore(this.box, applet.nextSibling);
    try {
      this.settings = readSettings(this.pairs);
    } catch (e) {
      this.showMessage('This puzzle cannot be played: ' + messageOf(e) + '.');
      return;
    }
    this.build();
    this.load();
  }

  /** @param {string} text */
  showMessage(text) {
    const message = element('p', { className: 'tessellix-message', textContent: text },
      { padding: '1em', margin: '0', border: '1px solid ' + COLORS.message, color: COLORS.message,
        background: COLORS.messageBack, font: '16px sans-serif' });
    this.box.replaceChildren(message);
    this.box.style.background = 'transparent';
    this.phase = 'failed';
  }

  /** @param {string} text @param {string} title @param {() => void} [onClick] @param {object} [extra] */
  button(text, title, onClick, extra = {}) {
    const b = element('button', { type: 'button', textContent: text, title, ...extra }, {
      minWidth: BUTTON_PX + 'px', height: BUTTON_PX + 'px', padding: '0 10px', margin: '2px', border: '0',
      borderRadius: '6px', background: COLORS.button, color: COLORS.text, font: 'bold 18px sans-serif',
      cursor: 'pointer', touchAction: 'manipulation', flex: 'none' });
    b.setAttribute('aria-label', title);
    if (onClick) b.addEventListener('click', onClick);
    return b;
  }

  build() {
    const s = this.settings;
    if (s.title) {
      this.title = element('div', { className: 'tessellix-title', textContent: s.title },
        { ...TEXT_STYLE, font: 'bold 18px sans-serif', padding: '4px 8px', textAlign: 'center' });
      this.box.append(this.title);
      this.namesPage = !Player.titled;
      if (this.namesPage) document.title = s.title;
      Player.titled = true;
    }
    // The slim bar: the time, the count, and the buttons.
    this.bar = element('div', { className: 'tessellix-bar' }, {
      ...TEXT_STYLE, display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: '2px',
      background: COLORS.bar, padding: '2px 4px' });
    this.status = element('span', { className: 'tessellix-status' },
      { ...TEXT_STYLE, flex: '1 1 8em', padding: '0 6px', whiteSpace: 'nowrap', overflow: 'hidden' });
    this.playAgainButton = this.button('Play again', 'Play again: a new scatter', () => this.startOver(),
      { className: 'tessellix-again' });
    this.playAgainButton.style.display = 'none';
    this.bar.append(this.status, this.playAgainButton);
    this.buttons = {
      zoomIn: this.button('+', 'Zoom in (+)', () => this.zoom(ZOOM_STEP)),
      zoomOut: this.button('\u2212', 'Zoom out (-)', () => this.zoom(1 / ZOOM_STEP)),
      fit: this.button('Fit', 'Fit the whole table (0)', () => this.fit()),
    };
    if (s.thumbnails) {
      const preview = this.button('Preview', 'Hold to see the picture (T or Space)');
      /** @type {(on: boolean) => (e: Event) => void} */
      const show = (on) => (e) => { e.preventDefault(); this.setThumbnail(on); };
      preview.addEventListener('pointerdown', show(true));
      for (const type of ['pointerup', 'pointerleave', 'pointercancel']) preview.addEventListener(type, show(false));
      this.buttons.preview = preview;
    }
    this.buttons.edges = this.button('Edges', 'Edge pieces only (E)', () => this.toggleEdges());
    this.buttons.edges.setAttribute('aria-pressed', 'false');
    // A stray tap must not throw a game away: the button asks first.
    this.buttons.startOver = this.button('\u21BA', 'Start over: a new scatter, the progress cleared (N)', () => {
      if (confirm('Start over? The pieces are scattered anew and the progress so far is cleared.')) this.startOver();
    });
    const box = this.box;
    if (typeof box.requestFullscreen === 'function' || box.webkitRequestFullscreen)
      this.buttons.fullScreen = this.button('\u2922', 'Full screen', () => this.toggleFullScreen());
    this.buttons.help = this.button('?', 'Help (F1)', () => this.toggleHelp());
    this.bar.append(...Object.values(this.buttons));
    // The stage holds the canvas and clips it: while a zoom goes on, the
    // compositor scales the canvas's last frame, and what it leaves bare of
    // the stage shows the table's colour.
    this.canvas = element('canvas', { tabIndex: 0 }, { display: 'block', touchAction: 'none', outline: 'none',
      transformOrigin: '0 0', willChange: 'transform' });
    this.stage = element('div', { className: 'tessellix-stage' }, { position: 'relative', overflow: 'hidden',
      margin: '0 auto', background: COLORS.table, touchAction: 'none' });
    this.stage.append(this.canvas);
    this.help = this.makeHelp();
    this.box.append(this.bar, this.stage, this.help);
    this.renderer = new Renderer(this);
    this.input = new Input(this);
    for (const type of ['resize', 'orientationchange']) addEventListener(type, () => this.layout());
    for (const type of ['fullscreenchange', 'webkitfullscreenchange'])
      document.addEventListener(type, () => this.layout());
    addEventListener('pagehide', () => this.save());
    document.addEventListener('visibilitychange', () => { if (document.hidden) this.save(); });
    this.clock = setInterval(() => this.showStatus(), 1000);
  }

  makeHelp() {
    const help = element('div', { className: 'tessellix-help' }, {
      ...TEXT_STYLE, display: 'none', position: 'absolute', left: '50%', top: '50%', transform: 'translate(-50%,-50%)',
      background: COLORS.bar, padding: '12px 18px', borderRadius: '6px', width: 'max-content', maxWidth: '92%', boxSizing: 'border-box',
      maxHeight: '90%', overflow: 'auto', zIndex: '1' });
    for (const [key, what, only] of touchFirst() ? TOUCH_HELP_LINES : HELP_LINES) {
      if (only === 'thumb' && !this.settings.thumbnails) continue;
      const line = element('div', {}, { ...TEXT_STYLE, display: 'flex', gap: '1em' });
      line.append(element('b', { textContent: key }, { ...TEXT_STYLE, fontWeight: 'bold', flex: '0 0 7em' }),
        element('span', { textContent: what }, TEXT_STYLE));
      help.append(line);
    }
    help.addEventListener('click', () => this.toggleHelp());
    return help;
  }

  async load() {
    const s = this.settings, base = document.baseURI;
    /** @type {LoadedPicture | null} */
    let loaded = null;
    for (const candidate of assetCandidates(s.picture)) {
      this.pictureUrl = new URL(candidate, base).href;
      if ((loaded = await loadPicture(this.pictureUrl, base).catch(() => null))) break;
    }
    if (!loaded) {
      this.showMessage(`The puzzle picture "${s.picture}" could not be loaded.`);
      return;
    }
    this.picture = loaded.picture;
    this.pictureSource = loaded.source;
    this.pictureAddress = loaded.address;
    this.store = new ProgressStore('tessellix:' + hex16(puzzleKey(this.pairs, this.pictureUrl)));
    this.seed = cutSeed(s.picture, s.columns, s.rows, this.applet.getAttribute('width') ?? '',
      this.applet.getAttribute('height') ?? '');
    this.restarts = 0;
    if (s.opening) this.opening = await loadImage(assetCandidates(s.opening), base).catch(() => note(`the opening picture "${s.opening}" is left out`));
    this.address = completionAddress(s.completion);
    if (isWebAddress(s.completion) && !this.address) note(`the completion address "${s.completion}" is not followed`);
    if (s.completion && !isWebAddress(s.completion))  // needed only at the end: not waited for
      loadImage(assetCandidates(s.completion), base).then((img) => { this.completion = img; },
        () => note(`the completion picture "${s.completion}" is left out`));
    if (s.sound) this.makeSound(assetCandidates(s.sound), base);

    const { width: W, height: H } = pictureSize(this.picture);
    const grid = usableGrid(W, H, s.columns, s.rows);
    this.board = { width: W, height: H };
    this.cell = { w: W / grid.columns, h: H / grid.rows };
    this.elapsedBefore = 0;
    this.startedAt = 0;
    this.edgesOnly = false;
    this.layout();
    // When the game begins with the whole picture anyway, it is shown at
    // once, and what play needs is made after that frame. It is shown from
    // its copy at the atlas's size: made in a few dozen milliseconds, where
    // the frame that drew a 24 MP photograph took a throttled phone half a second.
    if (!this.opening && !s.prescramble && !this.store.read()) {
      await this.renderer.finestPicture();
      this.renderer.board(this.picture);
      this.shownAt = performance.now();
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    }
    this.cut = makeCut(W, H, grid.columns, grid.rows, this.seed);
    this.game = new Game(this.cut);
    this.game.setScale(this.view.s);

    if (this.restoreSaved()) {
      this.game.keepInside(this.table);  // saved with another screen's table
      this.phase = 'playing';
      this.checkComplete();
    } else if (this.opening) {
      this.phase = 'opening';
    } else if (s.prescramble) {
      this.scatter(scatterSeed(this.seed, this.restarts = 0));
      this.phase = 'playing';
    } else {
      // The picture is shown; what the tap that scatters it needs is made
      // between frames first (the scene's canvases, the picture at the
      // view's scale, the atlas of pieces), and a tap meanwhile is kept and
      // answered once it is there: that frame then takes only the scene.
      this.renderer.sceneCanvases();
      this.renderer.prepareAtlas();
      await this.renderer.firstAtlas;
      this.phase = 'preview';
      if (this.tapped) return this.advance();
    }
    this.render();
    // Once that frame is shown: the canvases of the scene, the picture at
    // the scale the view needs, and the atlas of pieces built from it a
    // slice at a time.
    requestAnimationFrame(() => setTimeout(() => {
      this.renderer.sceneCanvases();
      this.renderer.prepareAtlas();
    }, 0));
  }

  /** @param {string[]} candidates @param {string} base */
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
  // The canvas takes the width its container gives and the viewport's
  // height less the title and the bar (the whole screen when full screen),
  // a canvas pixel for each device pixel up to MAX_DPR of them.
  layout() {
    if (!this.board) return;
    const full = (document.fullscreenElement || document.webkitFullscreenElement) === this.box;
    // Measured without the canvas, whose old size may have brought scroll bars.
    this.stage.style.display = 'none';
    const width = this.box.clientWidth, top = this.box.getBoundingClientRect().top + scrollY;
    this.stage.style.display = 'block';
    const chrome = (this.title?.offsetHeight || 0) + (this.bar?.offsetHeight || 0);
    const room = full ? innerWidth : Math.max(160, width || innerWidth);
    // Outside full screen, the page's own margin above the puzzle (as much
    // again below it) stays, so that the page does not scroll.
    const margin = full ? 0 : 2 * Math.min(24, Math.max(0, top)) + 1;
    const roomHigh = Math.max(160, innerHeight - chrome - margin);
    const cssW = Math.max(1, Math.floor(room)), cssH = Math.max(1, Math.floor(roomHigh));
    // Phones resize the window as their address bar comes and goes: a change
    // of height alone under 15 % keeps the view.
    const dpr = Math.min(MAX_DPR, window.devicePixelRatio || 1);
    if (cssW === this.cssW && dpr === this.dpr && Math.abs(cssH - this.cssH) < 0.15 * this.cssH && !full === !this.wasFull) return;
    this.wasFull = full;
    this.dpr = dpr;
    this.cssW = cssW;
    this.cssH = cssH;
    for (const e of [this.stage, this.canvas]) {
      e.style.width = cssW + 'px';
      e.style.height = cssH + 'px';
    }
    this.canvas.width = Math.round(cssW * this.dpr);
    this.canvas.height = Math.round(cssH * this.dpr);
    this.table = tableRect(this.board.width, this.board.height, cssW / cssH, this.cell.w, this.cell.h);
    this.limits = scaleLimits(this.table, cssW, cssH, this.cell.w);
    this.game?.keepInside(this.table);
    this.setView(fitView(this.table, cssW, cssH));
    this.renderer.invalidate();
    if (this.phase !== 'loading') this.renderer.prepareAtlas();
    this.render();
  }

  // `zooming`: the view is changing scale now and is drawn sharp once it settles.
  /** @param {View} view @param {boolean} [zooming] */
  setView(view, zooming = view.s !== this.view?.s) {
    // The offset is kept to whole pixels of the canvas, where the cached
    // bitmaps are copied pixel for pixel.
    const clamped = clampView(view, this.table, this.cssW, this.cssH), r = this.dpr;
    this.view = { s: clamped.s, ox: Math.round(clamped.ox * r) / r, oy: Math.round(clamped.oy * r) / r };
    this.game?.setScale(this.view.s);
    if (zooming) {
      this.zoomedAt = performance.now();
      clearTimeout(this.settleTimer);
      this.settleTimer = setTimeout(() => { this.renderer.prepareAtlas(); this.requestRender(); }, ZOOM_SETTLE_MS);
    }
    this.requestRender();
  }
  /** @param {number} factor @param {number} [sx] @param {number} [sy] */
  zoom(factor, sx = this.cssW / 2, sy = this.cssH / 2) {
    if (this.phase === 'playing') this.setView(zoomAbout(this.view, factor, sx, sy, this.limits));
  }
  fit() { if (this.phase === 'playing') this.setView(fitView(this.table, this.cssW, this.cssH)); }
  /** @param {number} sx @param {number} sy @returns {Point} */
  toModel(sx, sy) { return { x: (sx - this.view.ox) / this.view.s, y: (sy - this.view.oy) / this.view.s }; }

  toggleFullScreen() {
    const d = document, box = this.box;
    if (d.fullscreenElement || d.webkitFullscreenElement) (d.exitFullscreen || d.webkitExitFullscreen).call(d);
    else Promise.resolve(box.requestFullscreen ? box.requestFullscreen() : box.webkitRequestFullscreen?.())
      .catch((e) => note('full screen refused: ' + e.message));
  }

  // ---------------------------------------------- play
  // A click before play: the opening picture gives way to the whole
  // picture, and the whole picture scatters.
  advance() {
    if (this.phase === 'loading') {
      this.tapped = true;  // answered once the pieces are ready
      return;
    }
    if (this.phase === 'opening' && !this.settings.prescramble) {
      this.startSound();
      this.phase = 'preview';
    } else if (this.phase === 'opening' || this.phase === 'preview') {
      this.scatter(scatterSeed(this.seed, this.restarts = 0));
      this.begin();
      this.phase = 'playing';
    } else {
      return;
    }
    this.render();
  }

  /** @param {bigint} seed */
  scatter(seed) {
    this.game.scatter(new Random(seed), this.table);
    this.renderer.invalidate();
    this.changed();
  }

  begin() {
    this.startSound();
    if (!this.startedAt) this.startedAt = performance.now();
  }
  elapsed() { return this.elapsedBefore + (this.startedAt ? performance.now() - this.startedAt : 0); }

  startOver() {
    clearTimeout(this.completeTimer);
    this.elapsedBefore = 0;
    this.startedAt = performance.now();
    this.phase = 'playing';
    this.scatter(scatterSeed(this.seed, ++this.restarts));
    this.store.clear();
    this.setView(fitView(this.table, this.cssW, this.cssH));
    this.render();
  }

  /** @param {number} p */
  visible(p) { return !this.edgesOnly || this.game.isEdgePiece(p); }
  toggleEdges() {
    this.edgesOnly = !this.edgesOnly;
    const b = this.buttons.edges;
    b.setAttribute('aria-pressed', String(this.edgesOnly));
    b.style.background = this.edgesOnly ? COLORS.pressed : COLORS.button;
    this.renderer.invalidate();
    this.requestRender();
  }

  /** @param {number} group */
  dropGroup(group) {
    // A drop moves the pieces it joins, a little: the scene is drawn anew around where they were and are.
    const before = { x: this.game.x.slice(), y: this.game.y.slice() };
    const { group: id } = this.game.drop(group);
    this.renderer.drop(this.renderer.groupRect(id, before));
    this.changed();
    this.checkComplete();
    this.requestRender();
  }

  checkComplete() {
    if (!this.game.complete()) return;
    this.phase = 'solved';
    this.solvedText = formatSolved(this.elapsed());
    this.elapsedBefore = this.elapsed();
    this.startedAt = 0;
    clearTimeout(this.saveTimer);
    this.store.clear();
    this.render();
    this.completeTimer = setTimeout(() => {
      if (this.address) {
        window.location.href = this.address;
        return;
      }
      this.phase = 'complete';
      this.render();
    }, RULES.solvedSeconds * 1000);
  }

  // ---------------------------------------------- progress kept
  changed() {
    clearTimeout(this.saveTimer);
    this.saveTimer = setTimeout(() => this.save(), RULES.saveDelaySeconds * 1000);
  }

  save() {
    clearTimeout(this.saveTimer);
    if (this.phase === 'playing') this.store.write(JSON.stringify(this.game.toSave(this.elapsed())));
  }

  restoreSaved() {
    const text = this.store.read();
    if (!text) return false;
    try {
      this.elapsedBefore = this.game.restore(JSON.parse(text));
      this.startedAt = performance.now();
      return true;
    } catch (e) {
      note('the saved progress is ignored: ' + messageOf(e));
      this.notice = 'The saved game could not be read: a new game begins.';
      this.store.clear();
      this.game.reset();
      return false;
    }
  }

  /** @param {boolean} on */
  setThumbnail(on) {
    if (!this.settings.thumbnails || this.thumbnail === on) return;
    this.thumbnail = on;
    this.render();
  }

  toggleHelp() {
    this.help.style.display = this.help.style.display === 'none' ? 'block' : 'none';
  }

  // ---------------------------------------------- the bar
  showStatus() {
    if (!this.game) return;
    const solved = this.phase === 'solved' || this.phase === 'complete';
    let text = '';
    if (solved) text = this.solvedText;
    else if (this.phase === 'playing')
      text = `${formatClock(this.elapsed())} \u00B7 placed ${this.game.placedCount()} of ${this.cut.count}`;
    else text = this.notice || `${touchFirst() ? 'Tap' : 'Click'} the picture to begin`;
    if (this.status.textContent !== text) this.status.textContent = text;
    // Each frame shows the status: the page is touched only where it changes.
    const again = solved ? '' : 'none';
    if (this.playAgainButton.style.display !== again) this.playAgainButton.style.display = again;
    const playing = this.phase === 'playing';
    const { zoomIn, zoomOut, fit, preview, edges, startOver } = this.buttons;
    for (const b of [zoomIn, zoomOut, fit, preview, edges, startOver]) if (b && b.disabled === playing) b.disabled = !playing;
    this.showTitle(solved);
  }

  // The title follows the game: as written before play (its "Click to
  // Begin" said as "Tap to Begin" on a touch screen), then what it names
  // with the pieces placed, then with the time it was solved in. The
  // heading keeps the name alone while the game goes on.
  /** @param {boolean} solved */
  showTitle(solved) {
    const written = this.settings.title;
    if (!this.title || this.phase === 'loading' || this.phase === 'failed') return;
    const name = written.replace(BEGIN_PROMPT, '');
    const state = solved ? this.solvedText :
      this.phase === 'playing' ? `placed ${this.game.placedCount()} of ${this.cut.count}` : '';
    const before = touchFirst() ? written.replace(/click(?= to begin\s*$)/i, 'Tap') : written;
    const heading = state && name ? name : before;
    if (this.title.textContent !== heading) this.title.textContent = heading;
    const title = !state ? before : name ? `${name} - ${state}` : state[0].toUpperCase() + state.slice(1);
    if (this.namesPage && document.title !== title) document.title = title;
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

  render() {
    const r = this.renderer;
    if (this.phase === 'loading' && this.shownAt && this.view) r.board(r.preview || this.picture);  // (the window changed)
    if (!this.cut || !this.view || this.phase === 'failed' || this.phase === 'loading') return;
    const started = performance.now();
    const shown = r.preview || this.picture;
    if (this.phase === 'playing' || this.phase === 'solved') {
      r.play(started - (this.zoomedAt || 0) >= ZOOM_SETTLE_MS - 5, this.phase === 'playing' && !this.thumbnail);
    } else if (this.phase === 'opening') {
      if (this.opening) r.fitted(this.opening);
    } else if (this.phase === 'complete' && this.completion) {
      r.fitted(this.completion);
    } else {
      r.board(shown);
    }
    if (this.phase === 'solved') r.banner(this.solvedText);
    if (this.thumbnail && this.phase === 'playing') r.thumbnail(shown);
    if (this.phase === 'solved' || this.thumbnail) r.overdrawn();
    // While a finger drags or pinches, nothing the bar shows changes but the
    // clock, which its timer keeps (counting the placed pieces every frame
    // of a drag went through all 2,000 groups twice).
    if (this.phase !== 'playing' || (!this.input.drag && !this.input.pinch)) this.showStatus();
    this.lastFrameMs = performance.now() - started;
    this.shownAt = this.shownAt || performance.now();  // since the page began to load
  }

  // For tests and measurements: where things are, in CSS pixels of the page.
  probe() {
    const r = this.stage.getBoundingClientRect();
    /** @type {(mx: number, my: number) => Point} */
    const toPage = (mx, my) => ({ x: r.left + (mx * this.view.s + this.view.ox) * r.width / this.cssW,
                                  y: r.top + (my * this.view.s + this.view.oy) * r.height / this.cssH });
    return { phase: this.phase, view: { ...this.view }, canvas: { left: r.left, top: r.top, width: r.width, height: r.height },
             columns: this.cut?.columns, rows: this.cut?.rows, lastFrameMs: this.lastFrameMs, toPage };
  }
}

// The view shown where no script runs stands inside the applet tag; it goes
// now, before the page is laid out, so its picture is not loaded for it.
for (const view of document.querySelectorAll('.tessellix-noscript'))
  /** @type {HTMLElement} */ (view).style.display = 'none';

function start() {
  // Pages made before phones had no viewport line; without one a phone lays
  // the page out for a desktop width and the puzzle comes out tiny.
  if (!document.querySelector('meta[name="viewport"]'))
    (document.head || document.documentElement).append(element('meta', { name: 'viewport', content: 'width=device-width, initial-scale=1' }));
  const applets = [.../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('applet'))]
    .filter((a) => (a.getAttribute('code') || '').trim().toLowerCase() === 'puzzle.class');
  root.Tessellix = { model, players: applets.map((a) => new Player(a)) };
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
})(typeof window === 'object' ? window : globalThis);
