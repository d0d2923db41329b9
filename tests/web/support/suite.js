// What a browser suite needs before it runs: the tool that makes its pages,
// and a browser. A suite with something missing is skipped when run by hand;
// under ctest (TX_REQUIRE_BROWSER=1) it fails instead, so that a machine
// without the browser cannot pass it unseen.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '../../..');

/**
 * @param {string} name the suite, as its messages name it ("Firefox tests")
 * @param {string} browserMissing why the browser cannot run; empty when it can
 * @returns {{ root: string, cli: string, required: boolean, skip: string | false }}
 */
function suiteNeeds(name, browserMissing) {
  const cli = process.env.TX_CLI || path.join(root, 'build/program/tessellix-cli');
  const required = process.env.TX_REQUIRE_BROWSER === '1';
  const missing = browserMissing || (!fs.existsSync(cli) ? `no ${cli}` : '');
  if (missing && required) throw new Error(`${name} cannot run: ${missing}`);
  return { root, cli, required, skip: missing ? `${name} skipped: ${missing}` : false };
}

module.exports = { suiteNeeds };
