// The native pass runner's hashes, for the page's tests to compare the page with.
'use strict';
const { execFileSync } = require('child_process');

// The hashes "FRAME PALETTE SOUND" of the passes of one scene started afresh (scene from 0),
// by the pass's number from 0, as build/tools/pass_hashes --scene prints them.
function nativeHashes(passHashes, dataDir, scene, passes) {
  const text = execFileSync(passHashes, ['--data', dataDir, '--scene', String(scene + 1), '--passes', String(passes)],
                            { encoding: 'utf8', maxBuffer: 64 << 20 });
  const hashes = {};
  for (const line of text.split('\n')) {
    const f = line.split(' ');
    if (f.length === 7) hashes[Number(f[0])] = f.slice(4).join(' ');
  }
  return hashes;
}

module.exports = { nativeHashes };
