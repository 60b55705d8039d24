// Runs inside the game's module, before main: the per-user folder is
// IndexedDB (IDBFS) at /vornglade, restored before the game reads it; the
// resources are the preloaded package at /resources.
var VorngladeStorage = {
  restored: false,
  restoreFailed: false,
  running: false,
  again: false,
  flushes: 0,
  failures: 0,
  waiters: [],
  // Copies the folder to IndexedDB; a call during a copy starts one more after
  // it. The copy starts after the game's current step, so that a save's
  // temporary file, flush and rename are all done before the folder is read.
  flush: function() {
    // A folder that could not be restored is not written back: an empty
    // folder would replace the player's stored one.
    if (!VorngladeStorage.restored || VorngladeStorage.restoreFailed) return;
    if (VorngladeStorage.running) { VorngladeStorage.again = true; return; }
    VorngladeStorage.running = true;
    setTimeout(function() { VorngladeStorage.copy(0); }, 0);
  },
  copy: function(attempt) {
    FS.syncfs(false, function(err) {
      // A file renamed while the copy read the folder: read it again.
      if (err && err.errno === 44 && attempt < 5) { setTimeout(function() { VorngladeStorage.copy(attempt + 1); }, 10); return; }
      VorngladeStorage.running = false;
      if (err) { VorngladeStorage.failures++; console.warn('Vornglade could not save the user folder to browser storage: ' + err); }
      else VorngladeStorage.flushes++;
      if (VorngladeStorage.again) { VorngladeStorage.again = false; VorngladeStorage.flush(); return; }
      var waiters = VorngladeStorage.waiters; VorngladeStorage.waiters = [];
      waiters.forEach(function(resolve) { resolve(!err); });
    });
  },
  // Resolves once every write so far is in IndexedDB (true) or failed (false).
  settled: function() {
    if (!VorngladeStorage.running) return Promise.resolve(true);
    return new Promise(function(resolve) { VorngladeStorage.waiters.push(resolve); });
  }
};
Module['VorngladeStorage'] = VorngladeStorage;
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  ENV['VORNGLADE_USER_DIR'] = '/vornglade';
  ENV['VORNGLADE_RESOURCES'] = '/resources';
  FS.mkdir('/vornglade');
  FS.mount(IDBFS, {}, '/vornglade');
  addRunDependency('vornglade-user-folder');
  FS.syncfs(true, function(err) {
    if (err) {
      VorngladeStorage.restoreFailed = true;
      console.warn('Vornglade could not read the user folder from browser storage; nothing will be saved this session: ' + err);
    }
    VorngladeStorage.restored = true;
    removeRunDependency('vornglade-user-folder');
  });
});
