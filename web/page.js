// The page around the game: start-up, the installable app's service worker,
// and the objects the game looks for on the window: VorngladePWA (update and
// reload, what the player is doing), VorngladeSession (the account session
// record) and VorngladeBossLootJournal (the post-boss gold journal).
(function () {
  'use strict';

  var page = window.VorngladePage = {
    started: performance.now(),
    firstFrameMs: null,
    frames: 0,
    gameplayState: '',
    firstFrame: function () {
      page.firstFrameMs = performance.now() - page.started;
      var status = document.getElementById('status');
      if (status) status.remove();
    },
    storageSettled: function () {
      var s = window.Module && window.Module.VorngladeStorage;
      return s ? s.settled() : Promise.resolve(true);
    }
  };

  // Options the page may pass to the game (from the address's query), nothing else.
  var args = [];
  var query = new URLSearchParams(location.search);
  if (query.has('autoplay')) args.push('--autoplay');
  var runs = query.get('autoplay-runs');
  if (runs && /^[0-9]{1,3}$/.test(runs)) args.push('--autoplay-runs', runs);

  window.Module = {
    canvas: document.getElementById('canvas'),
    arguments: args,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    setStatus: function (text) {
      var status = document.getElementById('status');
      if (status && text) status.textContent = text.replace(/\(\d+\/\d+\)$/, '').trim() || 'Loading Vornglade…';
    },
    onAbort: function (what) {
      var status = document.getElementById('status') || document.body.appendChild(document.createElement('div'));
      status.id = 'status';
      status.textContent = 'Vornglade stopped: ' + what;
    },
    preRun: []
  };
  // The game's online service is the page's own origin.
  window.Module.preRun.push(function () {
    if (location.protocol === 'http:' || location.protocol === 'https:') ENV.VORNGLADE_SERVICE_URL = location.origin;
  });

  // ------------------------------------------------------------ page storage
  // One IndexedDB store of named records {text, revision}. Reads are served
  // from memory (loaded once at start-up); a write counts as done only when
  // its IndexedDB transaction has completed, so "committed" means durable.
  var DB_NAME = 'vornglade-page';
  var STORE = 'records';
  var records = {};
  var ready = false;
  var readyWaiters = [];
  var dbPromise = null;

  function openDb() {
    if (dbPromise) return dbPromise;
    dbPromise = new Promise(function (resolve, reject) {
      var request;
      try { request = indexedDB.open(DB_NAME, 1); } catch (e) { reject(e); return; }
      request.onupgradeneeded = function () { request.result.createObjectStore(STORE); };
      request.onsuccess = function () { resolve(request.result); };
      request.onerror = function () { reject(request.error); };
    });
    dbPromise.catch(function () { dbPromise = null; });
    return dbPromise;
  }

  function put(key, value) {
    return openDb().then(function (db) {
      return new Promise(function (resolve, reject) {
        var tx = db.transaction(STORE, 'readwrite', {durability: 'strict'});
        if (value === undefined) tx.objectStore(STORE).delete(key);
        else tx.objectStore(STORE).put(value, key);
        tx.oncomplete = function () { resolve(); };
        tx.onerror = function () { reject(tx.error); };
        tx.onabort = function () { reject(tx.error || new Error('aborted')); };
      });
    });
  }

  var loadFailed = false;
  function loadAll() {
    return openDb().then(function (db) {
      return new Promise(function (resolve, reject) {
        var tx = db.transaction(STORE, 'readonly');
        var request = tx.objectStore(STORE).openCursor();
        request.onsuccess = function () {
          var cursor = request.result;
          if (!cursor) return;
          records[cursor.key] = cursor.value;
          cursor.continue();
        };
        tx.oncomplete = function () { resolve(); };
        tx.onerror = function () { reject(tx.error); };
      });
    });
  }
  page.storageReady = loadAll().catch(function (e) {
    loadFailed = true;
    console.warn('Vornglade browser storage cannot be read: ' + e);
  }).then(function () {
    ready = true;
    readyWaiters.forEach(function (f) { f(); });
    readyWaiters = [];
  });
  // The game starts once the page's records are in memory: its first reads
  // of the session and the journal see what is stored.
  window.Module.preRun.push(function () {
    addRunDependency('vornglade-page-storage');
    page.storageReady.then(function () { removeRunDependency('vornglade-page-storage'); });
  });

  function whenReady(f) { if (ready) f(); else readyWaiters.push(f); }

  // A record the game's checks would refuse is kept aside under its own name,
  // never written over: the store then starts from nothing (and is seeded by
  // the game), and the damaged text stays for a person to look at.
  function setAside(key, value) {
    var aside = key + '.corrupt-' + Date.now();
    records[aside] = value;
    delete records[key];
    return put(aside, value).then(function () { return put(key, undefined); });
  }

  // ------------------------------------------------------------ VorngladeSession
  var SESSION_KEY = 'vornglade.session.v1';

  function validSessionRecord(text) {
    var r;
    try { r = JSON.parse(text); } catch (e) { return false; }
    if (!r || typeof r !== 'object' || Array.isArray(r) || r.schema_version !== 3) return false;
    if (!r.session || typeof r.session !== 'object' || Array.isArray(r.session)) return false;
    if (!r.account || typeof r.account !== 'object' || Array.isArray(r.account)) return false;
    if (typeof r.guest_key !== 'string' || (r.guest_key.length !== 0 && r.guest_key.length !== 64)) return false;
    var t = r.session.token;
    if (typeof t !== 'string' || t.length > 4096 || t !== t.trim()) return false;
    var e = r.session.expires_at;
    return typeof e === 'number' && isFinite(e) && e >= 0;
  }

  var session = {pending: true, failed: false, operation: 0, outcome: '', ticket: 0, queue: [], setAside: ''};
  whenReady(function () {
    var stored = records[SESSION_KEY];
    if (stored && typeof stored === 'object' && typeof stored.text === 'string' && stored.text !== '' &&
        !validSessionRecord(stored.text)) {
      session.setAside = SESSION_KEY + ' (damaged)';
      setAside(SESSION_KEY, stored).then(function () { session.pending = false; },
        function () { session.pending = false; session.failed = true; });
      return;
    }
    session.pending = false;
    session.failed = loadFailed;
  });

  function sessionRecord() {
    var r = records[SESSION_KEY];
    return r && typeof r === 'object' ? r : {text: '', revision: 0};
  }

  function runSessionWrite(job) {
    session.pending = true;
    var current = sessionRecord();
    // -1 writes whatever is stored (sign-out); otherwise the revision must match.
    if (job.expected !== -1 && job.expected !== current.revision) {
      session.pending = false;
      session.operation = job.ticket;
      session.outcome = 'conflict';
      return;
    }
    var next = {text: job.text, revision: current.revision + 1};
    put(SESSION_KEY, next).then(function () {
      records[SESSION_KEY] = next;
      session.pending = false;
      session.failed = false;
      session.operation = job.ticket;
      session.outcome = 'committed';
    }, function (e) {
      console.warn('Vornglade browser session storage write failed: ' + e);
      session.pending = false;
      session.failed = true;
      session.retryJob = job;
      session.operation = job.ticket;
      session.outcome = 'failed';
    });
  }

  window.VorngladeSession = {
    status: function () {
      var r = sessionRecord();
      return JSON.stringify({ready: ready && !session.pending, pending: session.pending || !ready,
                             failed: session.failed, revision: r.revision, operation: session.operation,
                             outcome: session.outcome});
    },
    retry: function () {
      if (!session.failed) return false;
      var job = session.retryJob;
      session.retryJob = null;
      session.failed = false;
      if (job) runSessionWrite(job);
      return true;
    },
    read: function () { return ready ? sessionRecord().text : null; },
    write: function (text, expectedRevision) {
      if (typeof text !== 'string' || text.length > (1 << 20)) return 0;
      var job = {text: text, expected: Number(expectedRevision) | 0, ticket: ++session.ticket};
      whenReady(function () { runSessionWrite(job); });
      return job.ticket;
    }
  };

  // ------------------------------------------------------------ VorngladeBossLootJournal
  var JOURNAL_KEY = 'vornglade.boss-loot-journal.v1';
  // Writes follow one another without waiting (IndexedDB keeps their order);
  // `pending` while any is not yet durable, `failed` once one failed and no
  // later one has made the latest text durable.
  var journal = {inFlight: 0, settingAside: false, failed: false, retryJob: null, seq: 0, durableSeq: 0};

  // The game's own checks of a journal record: one it would refuse is set
  // aside here, or no post-boss gold could ever be queued again.
  function isMap(v) { return !!v && typeof v === 'object' && !Array.isArray(v); }
  function wholeAtLeastOne(v) { return typeof v === 'number' && Number.isInteger(v) && v >= 1 && v <= 9007199254740991; }
  function validJournalRecord(text) {
    var r;
    try { r = JSON.parse(text); } catch (e) { return false; }
    if (!isMap(r) || r.schema_version !== 1 || !isMap(r.outbox) || !isMap(r.finished)) return false;
    var owners = Object.keys(r.outbox);
    for (var i = 0; i < owners.length; i++) {
      var list = r.outbox[owners[i]];
      if (!Array.isArray(list)) return false;
      for (var k = 0; k < list.length; k++) {
        var it = list[k];
        if (!isMap(it) || it.profile_device_id !== owners[i]) return false;
        if (typeof it.match_id !== 'string' || it.match_id === '' || typeof it.event_id !== 'string' || it.event_id === '')
          return false;
        if (!wholeAtLeastOne(it.amount) || !wholeAtLeastOne(it.collected_at)) return false;
      }
    }
    var marks = Object.keys(r.finished);
    for (var m = 0; m < marks.length; m++) {
      var matches = r.finished[marks[m]];
      if (!isMap(matches)) return false;
      var ids = Object.keys(matches);
      for (var n = 0; n < ids.length; n++) if (ids[n] === '' || matches[ids[n]] !== true) return false;
    }
    return true;
  }

  whenReady(function () {
    var stored = records[JOURNAL_KEY];
    if (stored && typeof stored === 'object' && typeof stored.text === 'string' && stored.text !== '' &&
        !validJournalRecord(stored.text)) {
      journal.settingAside = true;
      setAside(JOURNAL_KEY, stored).then(function () { journal.settingAside = false; },
        function () { journal.settingAside = false; journal.failed = true; });
    }
  });

  function journalText() {
    var r = records[JOURNAL_KEY];
    return r && typeof r === 'object' && typeof r.text === 'string' ? r.text : '';
  }

  function runJournalWrite(text) {
    var seq = ++journal.seq;
    journal.inFlight++;
    var next = {text: text, revision: 0};
    // Readers see the new text at once; the write counts as durable when it is in IndexedDB.
    records[JOURNAL_KEY] = next;
    put(JOURNAL_KEY, next).then(function () {
      journal.inFlight--;
      journal.durableSeq = Math.max(journal.durableSeq, seq);
      if (seq === journal.seq) { journal.failed = false; journal.retryJob = null; }
    }, function (e) {
      journal.inFlight--;
      if (seq < journal.durableSeq) return;  // a later write already holds the newer text
      console.warn('Vornglade post-boss journal write failed: ' + e);
      journal.failed = true;
      journal.retryJob = journalText();
    });
  }

  window.VorngladeBossLootJournal = {
    read: function () { return ready && !loadFailed ? journalText() : null; },
    write: function (text, expected) {
      if (!ready || loadFailed || typeof text !== 'string' || text.length > (4 << 20)) return false;
      if (journal.settingAside || journal.failed) return false;
      if (journalText() !== (expected || '')) return false;
      runJournalWrite(text);
      return true;
    },
    status: function () {
      var pending = journal.inFlight > 0 || journal.settingAside || !ready;
      return JSON.stringify({ready: ready && !loadFailed, pending: pending, failed: journal.failed});
    },
    retry: function () {
      if (!journal.failed || journal.retryJob === null) return;
      var text = journal.retryJob;
      journal.retryJob = null;
      journal.failed = false;
      runJournalWrite(text);
    }
  };

  // ------------------------------------------------------------ VorngladePWA
  var beforeReload = null;
  var waitingWorker = null;
  // While the player is in a run, an update waits for the camp or a result.
  var INTERRUPTIBLE = {camp: true, lobby: true, result: true, '': true};

  function reloadNow() {
    try { if (beforeReload) beforeReload(); } catch (e) { console.warn('before-reload failed: ' + e); }
    page.storageSettled().then(function () {
      if (waitingWorker) waitingWorker.postMessage({type: 'skip-waiting'});
      else location.reload();
    });
  }

  window.VorngladePWA = {
    setBeforeReload: function (callback) { beforeReload = typeof callback === 'function' ? callback : null; },
    setGameplayState: function (word) {
      page.gameplayState = String(word);
      document.documentElement.dataset.gameplay = page.gameplayState;
    },
    requestUpdateAndReload: function () { reloadNow(); },
    updateWaiting: function () { return !!waitingWorker; },
    canInterrupt: function () { return !!INTERRUPTIBLE[page.gameplayState]; }
  };

  // ------------------------------------------------------------ the game
  // The game's scripts, in order; loaded once the service worker answers for
  // the page (or at once where there is none), so the build is downloaded once.
  function startGame() {
    if (page.gameLoading) return;
    page.gameLoading = true;
    ['vornglade.data.js', 'vornglade.js'].forEach(function (src) {
      var script = document.createElement('script');
      script.src = src;
      script.async = false;
      document.body.appendChild(script);
    });
  }

  // ------------------------------------------------------------ service worker
  if ('serviceWorker' in navigator && (location.protocol === 'https:' || location.hostname === 'localhost' ||
                                       /^127\./.test(location.hostname))) {
    var reloading = false;
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      // A first visit: the new worker holds the build and now answers for the page.
      if (!page.gameLoading) { startGame(); return; }
      if (reloading || !page.updateAccepted) return;
      reloading = true;
      location.reload();
    });
    // A first visit waits for the worker's copy of the build (it is the
    // download); a returning one starts at once from the worker that has it.
    if (navigator.serviceWorker.controller) startGame();
    else setTimeout(startGame, 120000);
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      var track = function (worker) {
        if (!worker) return;
        worker.addEventListener('statechange', function () {
          if (worker.state === 'installed' && navigator.serviceWorker.controller) waitingWorker = worker;
          // An install that failed leaves the page to load the game itself.
          if (worker.state === 'redundant' && !navigator.serviceWorker.controller) startGame();
        });
      };
      if (registration.waiting && navigator.serviceWorker.controller) waitingWorker = registration.waiting;
      track(registration.installing);
      registration.addEventListener('updatefound', function () { track(registration.installing); });
      // Active without answering for this page (a reload that skipped the worker): load the game.
      if (!registration.installing && !registration.waiting && !navigator.serviceWorker.controller) startGame();
    }).catch(function (e) {
      console.warn('Vornglade offline support is unavailable: ' + e);
      startGame();
    });
    window.VorngladePWA.requestUpdateAndReload = function () { page.updateAccepted = true; reloadNow(); };
  } else {
    startGame();
  }
})();
