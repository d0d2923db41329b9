// Folders of one test run under the system's temporary folder: each is made
// fresh (mkdtemp), and all are removed when the test process ends, passed or
// failed, so that repeated runs leave nothing behind.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const made = [];
process.on('exit', () => {
  for (const dir of made) fs.rmSync(dir, { recursive: true, force: true });
});

function scratchFolder(prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  made.push(dir);
  return dir;
}

module.exports = { scratchFolder };
