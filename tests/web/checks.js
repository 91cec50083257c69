// How the page's tests tell what they found: a line per check, "ok" or "FAIL" and what was
// checked, then one closing line and the exit code, 1 when a check failed or the test broke off.
'use strict';

let failures = 0;

function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
  return ok;
}

// Runs the test's main (a function returning a promise), then cleanup if given, and ends the
// process with the verdict.
function runChecks(main, cleanup) {
  main()
    .catch((e) => {
      console.error('FAIL ' + (e.stack || e));
      failures++;
    })
    .finally(() => {
      if (cleanup) cleanup();
      console.log(failures ? failures + ' check(s) failed' : 'all checks passed');
      process.exit(failures ? 1 : 0);
    });
}

module.exports = { check, runChecks };
