// puzzle.js cuts a picture exactly as the native player does for the same
// seed: the same grid, the same random tab choices, the same curves.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const m = require(path.join(__dirname, '../../companions/web/puzzle.js'));

const reference = process.env.TX_CUT_REFERENCE;
const skip = reference ? false : 'TX_CUT_REFERENCE (the native cut printer) is not set';
if (!reference && process.env.TX_REQUIRE_BROWSER === '1') throw new Error(skip);

test('the web cut equals the native cut', { skip }, () => {
  for (const [W, H, cols, rows, seed] of [[400, 300, 4, 3, 1n], [641, 479, 7, 5, 0xFFFFFFFFFFFFFFFFn],
    [1250, 1000, 50, 40, 12345678901234567n], [90, 11, 3, 1, 42n]]) {
    const native = JSON.parse(execFileSync(reference, [W, H, cols, rows, seed].map(String), { maxBuffer: 1 << 28 }));
    const cut = m.makeCut(W, H, cols, rows, seed);
    assert.equal(native.length, cut.count);
    native.forEach((piece, p) => {
      const b = cut.bounds[p];
      assert.deepEqual([b.x, b.y, b.w, b.h], piece.bounds, `bounds of piece ${p}`);
      assert.deepEqual(cut.outlines[p].flatMap((q) => [q.x, q.y]), piece.outline, `outline of piece ${p}`);
    });
  }
});
