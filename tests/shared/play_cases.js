// The shared play cases (play_cases.json), played on a model and checked.
// A model is a function from a list of commands to the outcome of each
// "restore" ({ refused }) and "state" ({ placed, table: [x, y, w, h],
// pieces: [{ group, x, y, placed, bounds: [x, y, w, h] }] }), in order:
//   ['cut', width, height, columns, rows, seed], ['view', width, height],
//   ['scale', s], ['drop', piece, x, y], ['restore', pieces], ['startover'], ['state']
// puzzle.js's model plays them in model.test.js, the native game through
// its reference printer in native_cut.test.js.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { cases } = JSON.parse(fs.readFileSync(path.join(__dirname, 'play_cases.json'), 'utf8'));

// The commands of a case: every expectation asks for the state.
function commandsOf(kase) {
  const { width, height, columns, rows, seed } = kase.cut;
  const commands = [['cut', width, height, columns, rows, seed], ['view', ...kase.view]];
  for (const step of kase.steps) {
    if ('scale' in step) commands.push(['scale', step.scale]);
    else if ('drop' in step) commands.push(['drop', step.drop, ...step.at]);
    else if ('restore' in step) commands.push(['restore', step.restore]);
    else if ('startOver' in step) commands.push(['startover'], ['state']);
    else if ('expect' in step) commands.push(['state']);
    else throw new Error(`${kase.name}: a step of no known kind: ${JSON.stringify(step)}`);
  }
  return commands;
}

const groupsOf = (state) => {
  const groups = new Map();
  state.pieces.forEach((p, i) => groups.set(p.group, [...(groups.get(p.group) ?? []), i]));
  return [...groups.values()].map((g) => g.sort((a, b) => a - b)).sort((a, b) => a[0] - b[0]);
};
const inside = ([x, y, w, h], [tx, ty, tw, th]) => x >= tx && y >= ty && x + w <= tx + tw && y + h <= ty + th;
const overlaps = ([x, y, w, h], [bx, by, bw, bh]) => x < bx + bw && x + w > bx && y < by + bh && y + h > by;
const near = (got, want) => Math.abs(got - want) < 1e-6;

function check(kase, expect, state, scatters, where) {
  const board = [0, 0, kase.cut.width, kase.cut.height];
  const loose = state.pieces.filter((p) => !p.placed);
  if ('placed' in expect) assert.equal(state.placed, expect.placed, `${where}: pieces placed`);
  if ('groups' in expect) assert.deepEqual(groupsOf(state), expect.groups, `${where}: the groups`);
  for (const [piece, [x, y]] of Object.entries(expect.positions ?? {})) {
    const p = state.pieces[Number(piece)];
    assert.ok(near(p.x, x) && near(p.y, y), `${where}: piece ${piece} lies at ${p.x}, ${p.y}, not ${x}, ${y}`);
  }
  if (expect.apart) assert.equal(groupsOf(state).length, state.pieces.length, `${where}: every piece on its own`);
  if (expect.onTable)
    loose.forEach((p) => assert.ok(inside(p.bounds, state.table), `${where}: piece ${state.pieces.indexOf(p)} ` +
      `(${p.bounds.join(', ')}) is not wholly on the table (${state.table.join(', ')})`));
  if (expect.offBoard)
    loose.forEach((p) => assert.ok(!overlaps(p.bounds, board), `${where}: piece ${state.pieces.indexOf(p)} lies on the board`));
  if (expect.scatterChanges) {
    assert.ok(scatters.length >= 2, `${where}: two scatters to compare`);
    const [before, now] = scatters.slice(-2);
    assert.notDeepEqual(now, before, `${where}: the scatter is the one before`);
  }
}

// Plays one case on the model and checks what it expects, and that a
// second play ends alike (a scatter comes from the seed, never from chance).
function playCase(model, kase) {
  const commands = commandsOf(kase);
  const outcomes = model(commands);
  assert.deepEqual(model(commands), outcomes, `${kase.name}: played again, it ends otherwise`);
  let next = 0;
  const scatters = [];
  kase.steps.forEach((step, i) => {
    const where = `${kase.name}, step ${i + 1}`;
    if ('restore' in step) assert.equal(outcomes[next++].refused, step.refused, `${where}: refused ${step.why ?? ''}`);
    if ('startOver' in step) scatters.push(outcomes[next++].pieces.map((p) => [p.x, p.y]));
    if ('expect' in step) check(kase, step.expect, outcomes[next++], scatters, where);
  });
  assert.equal(next, outcomes.length, `${kase.name}: outcomes left over`);
}

// puzzle.js's model (the module's exports) as a model of the cases.
function webModel(m) {
  return (commands) => {
    let cut, game, table, seed = 0n, restarts = 0;
    const outcomes = [];
    for (const [command, ...args] of commands) {
      if (command === 'cut') {
        const [width, height, columns, rows, text] = args;
        seed = BigInt(text);
        cut = m.makeCut(width, height, columns, rows, seed);
        restarts = 0;
      } else if (command === 'view') {
        table = m.tableRect(cut.width, cut.height, args[0] / args[1], cut.width / cut.columns, cut.height / cut.rows);
        game = new m.Game(cut);
      } else if (command === 'scale') {
        game.setScale(args[0]);
      } else if (command === 'drop') {
        const [piece, x, y] = args;
        const id = game.grab(piece);
        if (id >= 0) {
          game.moveGroup(id, x - game.x[piece], y - game.y[piece]);
          game.drop(id);
        }
      } else if (command === 'restore') {
        const save = { version: 1, columns: cut.columns, rows: cut.rows, width: cut.width, height: cut.height,
          elapsed: 0, pieces: args[0] };
        let refused = false;
        try { game.restore(save); } catch (e) { refused = true; }
        outcomes.push({ refused });
      } else if (command === 'startover') {
        game.scatter(new m.Random(m.scatterSeed(seed, restarts++)), table);
      } else if (command === 'state') {
        outcomes.push({
          placed: game.placedCount(), table: [table.x, table.y, table.w, table.h],
          pieces: [...Array(cut.count).keys()].map((p) => {
            const b = cut.bounds[p], e = game.homeError(p);
            return { group: game.groupOf[p], x: game.x[p], y: game.y[p], placed: game.group(p).placed,
              bounds: [b.x + e.x, b.y + e.y, b.w, b.h] };
          }),
        });
      }
    }
    return outcomes;
  };
}

module.exports = { cases, playCase, webModel };
