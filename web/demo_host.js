// The show's host in a web page: the WebAssembly build of the show's one pass (web/web_show.cpp)
// driven from requestAnimationFrame at 70 passes per second of real time, each frame drawn into
// the canvas through its palette, each pass's 315 samples sent to an AudioWorklet, and the
// page's controls. The show has no thread of its own here and a pass never waits: this file
// decides when passes run.
(function () {
  'use strict';

  const MAX_CATCH_UP = 4;  // passes one animation frame may run to catch up after a stall
  const PREBUFFER = 1024;  // samples the worklet holds before it plays
  // The show's own facts, asked of the module once it runs (web/web_show.cpp): passes a
  // second, samples a pass, the sound's rate and the scenes' titles.
  let PASS_MS = 0, SAMPLES_PER_PASS = 0, SAMPLE_RATE = 0, LATE_MS = 0;
  const SCENES = [];

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const screen = canvas.getContext('2d', { alpha: false });
  const source = document.createElement('canvas');
  source.width = 320;
  source.height = 200;
  const sourceContext = source.getContext('2d');
  const image = sourceContext.createImageData(320, 200);
  const pixels = new Uint32Array(image.data.buffer);
  const colours = new Uint32Array(256);

  const host = {
    ready: false,      // the module and its data are loaded
    started: false,    // the viewer has clicked
    paused: false,
    ended: false,      // Esc, as in the show: the show is over until a scene is chosen
    origin: 0,         // performance.now() at which pass 0 of this run was due
    done: 0,           // passes run since origin
    scene: -1,         // the scene of the last pass
    loadStart: performance.now(),
    firstFrameMs: -1,  // time from the page's start to the first drawn frame
    stats: [],         // per scene: passes, late, dropped, worst lateness, worst pass time
    audio: null,       // { context, node, gain, analyser } once sound runs
    audioReport: { played: 0, underruns: 0, queued: 0, dropped: 0 },
    volume: 0.8,
    muted: false,
  };

  function moduleText(at) {
    const heap = Module.HEAPU8;
    let end = at;
    while (heap[end]) end++;
    return new TextDecoder().decode(heap.subarray(at, end));
  }
  function readShowFacts() {
    PASS_MS = 1000 / Module._web_passes_per_second();
    SAMPLES_PER_PASS = Module._web_samples_per_pass();
    SAMPLE_RATE = Module._web_sample_rate();
    LATE_MS = PREBUFFER * 1000 / SAMPLE_RATE;  // a pass this late has let the sound run dry
    for (let i = 0; i < Module._web_scene_count(); i++) {
      SCENES.push(moduleText(Module._web_scene_title(i)));
      host.stats.push({ passes: 0, late: 0, dropped: 0, worstLateMs: 0, worstPassMs: 0, passMs: 0 });
    }
  }

  // ---- The page's words ----
  function say(text) {
    $('cover-text').textContent = text;
    $('cover').hidden = false;
  }
  function warn(text) { $('message').textContent = text; }

  // ---- Loading ----
  // Without WebAssembly the loader gives up at once; the page says why in its own words.
  const noWebAssembly = typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function';
  if (noWebAssembly) {
    $('track').hidden = true;
    say('Le spectacle ne peut pas être joué ici.');
    warn("Ce navigateur n'exécute pas WebAssembly, dont le spectacle a besoin.");
  }
  Module.setStatus = (text) => {
    if (host.ready || !text) return;
    const m = text.match(/\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/);
    if (m) {
      const percent = Math.floor(100 * Number(m[1]) / Number(m[2]));
      $('bar').style.width = percent + '%';
      say('Chargement… ' + percent + ' %');
    }
  };
  Module.printErr = (text) => console.warn(text);
  Module.onAbort = (what) => {
    if (noWebAssembly) return;
    say('Le spectacle s\'est arrêté.');
    warn(String(what));
  };
  Module.onRuntimeInitialized = () => {
    readShowFacts();
    if (!Module._web_open(0)) {
      say('Le spectacle ne peut pas démarrer.');
      return;
    }
    host.ready = true;
    $('track').hidden = true;
    say('Cliquez pour commencer');
    buildSceneList();
  };

  // ---- Sound ----
  async function startSound() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || typeof AudioWorkletNode !== 'function') {
      warn("Ce navigateur n'a pas d'AudioWorklet : le spectacle se joue sans le son.");
      return;
    }
    let context;
    try {
      context = new Context({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
    } catch (e) {
      context = new Context({ latencyHint: 'interactive' });  // the worklet then resamples
    }
    if (!context.audioWorklet) {
      warn("Ce navigateur n'a pas d'AudioWorklet : le spectacle se joue sans le son.");
      context.close();
      return;
    }
    await context.audioWorklet.addModule('demo_audio.js');
    const node = new AudioWorkletNode(context, 'demo-sound', {
      numberOfInputs: 0, outputChannelCount: [1],
      processorOptions: { sourceRate: SAMPLE_RATE, prebuffer: PREBUFFER },
    });
    const gain = context.createGain();
    const analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    node.connect(gain).connect(analyser).connect(context.destination);
    node.port.onmessage = (e) => { host.audioReport = e.data; };
    host.audio = { context, node, gain, analyser };
    applyVolume();
    await context.resume();
  }
  function sendSound(pointer) {
    if (!host.audio) return;
    const samples = new Float32Array(SAMPLES_PER_PASS);
    const from = pointer >> 1;
    const heap = Module.HEAP16;
    for (let i = 0; i < SAMPLES_PER_PASS; i++) samples[i] = heap[from + i] / 32768;
    host.audio.node.port.postMessage({ samples }, [samples.buffer]);
  }
  // Sound waiting in the worklet belongs to passes already shown: after a pause or a jump it is
  // dropped, so that sound and picture go on together.
  function dropSoundBacklog() {
    if (host.audio) host.audio.node.port.postMessage({ flush: true });
  }
  function applyVolume() {
    if (!host.audio) return;
    const v = host.muted ? 0 : host.volume * host.volume;
    host.audio.gain.gain.setValueAtTime(v, host.audio.context.currentTime);
  }

  // ---- Picture ----
  function fitCanvas() {
    const box = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    // A multiple of 4 wide, so that the height is exactly three quarters of it.
    const width = Math.max(320, Math.round(box.width * ratio / 4) * 4);
    const height = width * 3 / 4;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      draw();
    }
  }
  function draw() {
    if (!host.ready || host.scene < 0) return;
    const heap = Module.HEAPU8;
    const frame = Module._web_frame();
    const from = Module._web_colours() >> 2;
    colours.set(Module.HEAPU32.subarray(from, from + 256));
    for (let i = 0; i < 64000; i++) pixels[i] = colours[heap[frame + i]];
    sourceContext.putImageData(image, 0, 0);
    screen.imageSmoothingEnabled = false;
    screen.drawImage(source, 0, 0, canvas.width, canvas.height);
    if (host.firstFrameMs < 0) host.firstFrameMs = performance.now() - host.loadStart;
  }

  // ---- Passes ----
  // One pass of the show; false once the show is over (Esc).
  function runPass(lateMs) {
    const t0 = performance.now();
    if (!Module._web_pass()) {
      endShow();
      return false;
    }
    const spent = performance.now() - t0;
    host.scene = Module._web_scene();
    const s = host.stats[host.scene];
    s.passes++;
    s.passMs += spent;
    if (spent > s.worstPassMs) s.worstPassMs = spent;
    if (lateMs > s.worstLateMs) s.worstLateMs = lateMs;
    if (lateMs > LATE_MS) s.late++;
    sendSound(Module._web_audio());
    return true;
  }
  function frame(now) {
    requestAnimationFrame(frame);
    if (!host.started || host.paused || host.ended) return;
    let due = Math.floor((now - host.origin) / PASS_MS) - host.done;
    if (due > MAX_CATCH_UP) {
      // A stall: the passes beyond the few caught up are not run, and the time base moves on,
      // so the show never runs ahead of real time nor races to catch up.
      const dropped = due - MAX_CATCH_UP;
      if (host.scene >= 0) host.stats[host.scene].dropped += dropped;
      host.origin += dropped * PASS_MS;
      due = MAX_CATCH_UP;
    }
    let ran = 0;
    for (; ran < due; ran++) {
      const dueAt = host.origin + (host.done + ran) * PASS_MS;
      if (!runPass(now - dueAt)) break;
    }
    host.done += ran;
    if (ran > 0) {
      draw();
      markScene();
    }
  }
  function restartClock() {
    host.origin = performance.now();
    host.done = 0;
  }

  // ---- Controls ----
  function start() {
    if (!host.ready || host.started) return;
    host.started = true;
    $('cover').hidden = true;
    for (const id of ['pause', 'fullscreen', 'mute', 'volume']) $(id).disabled = false;
    for (const b of $('scenes').children) b.disabled = false;
    startSound().catch((e) => warn('Le son ne peut pas démarrer : ' + e));
    restartClock();
  }
  function setPaused(paused) {
    if (!host.started || host.ended || host.paused === paused) return;
    host.paused = paused;
    $('pause').setAttribute('aria-pressed', String(paused));
    $('pause').textContent = paused ? 'Reprendre' : 'Pause';
    if (host.audio) {
      if (paused) host.audio.context.suspend();
      else host.audio.context.resume();
    }
    if (!paused) {
      dropSoundBacklog();
      // Go on from the pass where the show stopped.
      host.origin = performance.now() - host.done * PASS_MS;
    }
  }
  // The show from the start of a scene, as the program's /SCENE starts it.
  function jump(index) {
    if (!host.ready) return;
    if (!host.started) start();
    if (!Module._web_open(index)) {
      say('Le spectacle ne peut pas démarrer.');
      return;
    }
    host.ended = false;
    setPaused(false);
    $('cover').hidden = true;
    dropSoundBacklog();
    restartClock();
  }
  function endShow() {
    host.ended = true;
    say('Fin. Cliquez pour revoir le spectacle.');
  }
  function toggleFullscreen() {
    const stage = $('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen();
  }
  function setMuted(muted) {
    host.muted = muted;
    $('mute').setAttribute('aria-pressed', String(muted));
    applyVolume();
  }
  function buildSceneList() {
    const list = $('scenes');
    SCENES.forEach((name, i) => {
      const b = document.createElement('button');
      b.textContent = (i + 1) + ' · ' + name;
      b.dataset.scene = String(i);
      b.disabled = true;
      b.addEventListener('click', () => jump(i));
      list.appendChild(b);
    });
  }
  function markScene() {
    for (const b of $('scenes').children) b.classList.toggle('current', Number(b.dataset.scene) === host.scene);
  }

  $('cover').addEventListener('click', () => {
    if (!host.started) start();
    else if (host.ended) jump(0);
  });
  $('pause').addEventListener('click', () => setPaused(!host.paused));
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('mute').addEventListener('click', () => setMuted(!host.muted));
  $('volume').addEventListener('input', (e) => {
    host.volume = Number(e.target.value) / 100;
    applyVolume();
  });
  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    if (e.code === 'Space') {
      e.preventDefault();
      if (!host.started) start();
      else setPaused(!host.paused);
    } else if (e.code === 'KeyF') {
      toggleFullscreen();
    } else if (e.code === 'KeyM') {
      setMuted(!host.muted);
    } else if (e.code === 'Escape' && host.started && !host.ended) {
      Module._web_escape();  // as the show's own Esc: it ends at the next pass
    }
  });
  new ResizeObserver(fitCanvas).observe(canvas);
  requestAnimationFrame(frame);

  // The last pass's hashes of frame, palette and sound, as the native pass runner prints them.
  function passHashes() {
    const heap = Module.HEAPU8;
    let text = '';
    for (let at = Module._web_pass_hashes(); heap[at]; at++) text += String.fromCharCode(heap[at]);
    return text;
  }

  // ---- What a test or a curious viewer may ask of the page ----
  window.demo = {
    state: () => ({
      ready: host.ready, started: host.started, paused: host.paused, ended: host.ended,
      scene: host.scene, passes: host.done, firstFrameMs: host.firstFrameMs,
      muted: host.muted, gain: host.audio ? host.audio.gain.gain.value : null,
      sampleRate: host.audio ? host.audio.context.sampleRate : null,
      audioState: host.audio ? host.audio.context.state : null,
      canvas: [canvas.width, canvas.height],
    }),
    stats: () => host.stats,
    sound: () => {
      if (!host.audio) return null;
      host.audio.node.port.postMessage({ report: true });
      const wave = new Float32Array(host.audio.analyser.fftSize);
      host.audio.analyser.getFloatTimeDomainData(wave);
      let peak = 0;
      for (const v of wave) peak = Math.max(peak, Math.abs(v));
      return Object.assign({ outputPeak: peak }, host.audioReport);
    },
    // The show paused at a scene's start, then passes run at once, off the clock; the hashes
    // of the passes numbered in marks (1 is the scene's first pass).
    seek: (scene, passes, marks) => {
      setPaused(true);
      if (!Module._web_open(scene)) return null;
      host.ended = false;
      $('cover').hidden = true;
      const hashes = {};
      for (let n = 1; n <= passes && runPass(0); n++)
        if (marks.includes(n)) hashes[n] = passHashes();
      draw();
      markScene();
      return hashes;
    },
    hashes: () => passHashes(),
    frame: () => Array.from(Module.HEAPU8.subarray(Module._web_frame(), Module._web_frame() + 64000)),
    palette: () => Array.from(Module.HEAPU8.subarray(Module._web_palette(), Module._web_palette() + 768)),
  };
})();
