// The show's host in a web page: the WebAssembly build of the show's one pass (web/web_show.cpp)
// driven from requestAnimationFrame at 70 passes per second of real time, each frame drawn into
// the canvas through its palette, each pass's 315 samples sent to an AudioWorklet, and the
// page's controls, its layout and its address. The show has no thread of its own here and a
// pass never waits: this file decides when passes run. The recorder (demo_recording.js) joins
// the controls and window.demo once the module runs (the event 'demoready').
(function () {
  'use strict';

  const MAX_CATCH_UP = 4;  // passes one animation frame may run to catch up after a stall
  const PREBUFFER = 1024;  // samples the worklet holds before it plays
  const SOUND_REPORT_MS = 5000;  // how long the worklet may take to answer demo.sound()
  const SCALE_KEY = 'demo.echelle';  // the viewer's choice of scale, kept across visits
  // The show's own facts, asked of the module once it runs (web/web_show.cpp): passes a
  // second, samples a pass, the sound's rate, the scenes' titles and their lengths in passes.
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
    scenePass: 0,      // passes run in that scene, from its start or from where it was opened
    opened: 0,         // the scene the show was last opened at
    loadStart: performance.now(),
    firstFrameMs: -1,  // time from the page's start to the first drawn frame
    stats: [],         // per scene: passes, late, dropped, worst lateness, worst pass time
    audio: null,       // { context, node, gain, analyser } once sound runs
    reports: new Map(),  // the worklet's answers awaited, by request number
    reportsAsked: 0,
    volume: 0.8,
    muted: false,
    scale: null,       // 'entiere' or 'exacte' once the viewer chose; until then by the size
    layout: null,      // the picture's last layout: mode, size in device pixels, scale
  };
  try {
    const kept = window.localStorage.getItem(SCALE_KEY);
    if (kept === 'entiere' || kept === 'exacte') host.scale = kept;
  } catch (e) { /* no storage here (a private window, a file): the choice lasts the visit */ }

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
      SCENES.push({ title: moduleText(Module._web_scene_title(i)), passes: Module._web_scene_passes(i) });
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
  // Without WebAssembly the loader gives up at once (its data may still arrive); the page says
  // why in its own words, and only that.
  const noWebAssembly = typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function';
  if (noWebAssembly) {
    $('track').hidden = true;
    say('Le spectacle ne peut pas être joué ici.');
    warn("Ce navigateur n'exécute pas WebAssembly, dont le spectacle a besoin.");
  }
  Module.setStatus = (text) => {
    if (host.ready || noWebAssembly || !text) return;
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
    $('track').hidden = true;
    say('Le spectacle s\'est arrêté.');
    warn(String(what));
  };
  Module.onRuntimeInitialized = () => {
    readShowFacts();
    buildSceneList();
    layout();
    host.ready = true;
    const linked = readAddress();
    if (!openAt(linked ? linked.scene : 0, linked ? linked.pass : -1)) return;
    $('track').hidden = true;
    say('Cliquez pour commencer');
    if (linked) {
      const pass = Math.min(linked.pass, SCENES[linked.scene].passes - 1);
      $('cover-scene').textContent = sceneName(linked.scene) + (pass >= 0 ? ', passe ' + pass : '');
      $('cover-scene').hidden = false;
    }
    showState();
    window.dispatchEvent(new Event('demoready'));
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
    // The page in one file carries the worklet inside it (web/one_file.js).
    await context.audioWorklet.addModule(Module.soundWorklet || 'demo_audio.js');
    const node = new AudioWorkletNode(context, 'demo-sound', {
      numberOfInputs: 0, outputChannelCount: [1],
      processorOptions: { sourceRate: SAMPLE_RATE, prebuffer: PREBUFFER },
    });
    const gain = context.createGain();
    const analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    node.connect(gain).connect(analyser).connect(context.destination);
    node.port.onmessage = (e) => {
      const answer = host.reports.get(e.data.report);
      if (answer) answer(e.data);
    };
    host.audio = { context, node, gain, analyser };
    applyVolume();
    if (host.paused || host.ended) await context.suspend();
    else await context.resume();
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
  function playSound(playing) {
    if (!host.audio) return;
    if (playing) host.audio.context.resume();
    else host.audio.context.suspend();
  }
  // What the worklet has played, as it answers now; with the peak of what leaves the page.
  function soundReport() {
    if (!host.audio) return Promise.resolve(null);
    return new Promise((resolve, reject) => {
      const asked = ++host.reportsAsked;
      const timer = setTimeout(() => {
        host.reports.delete(asked);
        reject(new Error('the sound worklet did not answer'));
      }, SOUND_REPORT_MS);
      host.reports.set(asked, (report) => {
        clearTimeout(timer);
        host.reports.delete(asked);
        const wave = new Float32Array(host.audio.analyser.fftSize);
        host.audio.analyser.getFloatTimeDomainData(wave);
        let peak = 0;
        for (const v of wave) peak = Math.max(peak, Math.abs(v));
        resolve({ outputPeak: peak, played: report.played, underruns: report.underruns,
                  queued: report.queued, dropped: report.dropped });
      });
      host.audio.node.port.postMessage({ report: asked });
    });
  }

  // ---- Layout ----
  // The picture in whole-number scales: 200 rows of y device pixels, the largest y for which
  // some column width x fits, and of those x the one whose pixels come closest to the 4:3
  // picture's (1.2 times as tall as wide), between square and 1.44 times as tall; 1 x 1 when
  // nothing larger fits.
  function wholeNumberScale(width, height) {
    const shape = (x, y) => Math.abs(Math.log(y / x / 1.2));
    for (let y = Math.floor(height / 200); y >= 1; y--) {
      let best = 0;
      for (let x = Math.ceil(y / 1.44 - 1e-9); x <= y && x * 320 <= width; x++)
        if (!best || shape(x, y) < shape(best, y)) best = x;
      if (best) return { x: best, y };
    }
    return { x: 1, y: 1 };
  }
  // The picture's size in device pixels for a room of width x height device pixels: in whole
  // numbers (the default where that is at least twice the show's size) or exactly 4:3, never
  // smaller than 320 x 240, so that no column or row of the show is ever lost.
  function pictureSize(width, height) {
    const whole = wholeNumberScale(width, height);
    const mode = host.scale || (whole.x >= 2 ? 'entiere' : 'exacte');
    if (mode === 'entiere') return { mode, width: 320 * whole.x, height: 200 * whole.y, scale: whole };
    const w = Math.max(320, Math.floor(Math.min(width, height * 4 / 3) / 4) * 4);
    return { mode, width: w, height: w * 3 / 4, scale: null };
  }
  // Sizes the picture to the room the window leaves beside the controls (all of the screen in
  // full screen); then shows the scene list below the page where the window has room for it.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const picture = $('picture'), page = $('page'), list = $('scenes'), view = document.documentElement;
    let size;
    if (document.fullscreenElement === $('stage')) {
      size = pictureSize(Math.floor($('stage').clientWidth * ratio), Math.floor($('stage').clientHeight * ratio));
    } else {
      const around = page.offsetHeight - picture.offsetHeight;  // the controls and the gap
      size = pictureSize(Math.floor(view.clientWidth * ratio), Math.floor((view.clientHeight - around) * ratio));
    }
    // A size that is a whole number of the browser's layout units (64ths of a CSS pixel) lands
    // on exactly as many device pixels; another may land one short, so half a device pixel
    // more is asked for, and the canvas, as large as what it covers, keeps a black edge.
    const css = (device) => (Number.isInteger(device / ratio * 64) ? device : device + 0.5) / ratio + 'px';
    picture.style.width = css(size.width);
    picture.style.height = css(size.height);
    picture.style.aspectRatio = 'auto';
    $('scale').value = size.mode;
    host.layout = { mode: size.mode, width: size.width, height: size.height, scale: size.scale, ratio };
    list.hidden = false;
    const below = (view.clientHeight - page.offsetHeight) / 2 - 8;  // the page is centred
    list.hidden = !(list.offsetHeight > 0 && list.offsetHeight <= below);
    draw();
  }
  // The canvas holds as many pixels as the device pixels it covers, so that the browser shows
  // it as it is and never scales it again.
  function fitBacking(width, height) {
    if (canvas.width === width && canvas.height === height) return;
    canvas.width = width;
    canvas.height = height;
    draw();
  }
  function watchBacking() {
    // The device pixels a browser tells are the ones it shows, but they must agree with the
    // CSS size (a browser that emulates another screen tells its own).
    const observe = (box) => new ResizeObserver((entries) => {
      const e = entries[entries.length - 1];
      const ratio = window.devicePixelRatio || 1;
      let width = Math.round(e.contentRect.width * ratio), height = Math.round(e.contentRect.height * ratio);
      const told = e.devicePixelContentBoxSize && e.devicePixelContentBoxSize[0];
      if (told && Math.abs(told.inlineSize - width) <= 1 && Math.abs(told.blockSize - height) <= 1) {
        width = told.inlineSize;
        height = told.blockSize;
      }
      fitBacking(width, height);
    }).observe(canvas, { box });
    try {
      observe('device-pixel-content-box');
    } catch (e) {
      observe('content-box');  // a browser that does not tell device pixels
    }
  }
  let layoutDue = false;
  function layoutSoon() {
    if (layoutDue) return;
    layoutDue = true;
    requestAnimationFrame(() => {
      layoutDue = false;
      layout();
    });
  }

  // ---- Picture ----
  function draw() {
    if (!host.ready || host.scene < 0) return;
    const heap = Module.HEAPU8;
    const frame = Module._web_frame();
    const from = Module._web_colours() >> 2;
    colours.set(Module.HEAPU32.subarray(from, from + 256));
    for (let i = 0; i < 64000; i++) pixels[i] = colours[heap[frame + i]];
    sourceContext.putImageData(image, 0, 0);
    // Whole-number scales fill the picture's own size (the canvas may be a pixel larger).
    const whole = host.layout && host.layout.scale;
    const width = whole ? 320 * whole.x : canvas.width, height = whole ? 200 * whole.y : canvas.height;
    if (width < canvas.width || height < canvas.height) {
      screen.fillStyle = '#000';
      screen.fillRect(0, 0, canvas.width, canvas.height);
    }
    screen.imageSmoothingEnabled = false;
    screen.drawImage(source, 0, 0, width, height);
    if (host.firstFrameMs < 0 && host.started) host.firstFrameMs = performance.now() - host.loadStart;
  }

  // ---- Passes ----
  // One pass of the show; false once the show is over (Esc). Passes run off the clock (a jump
  // into a scene) count in no statistics and send no sound.
  function runPass(lateMs, offClock) {
    const t0 = performance.now();
    if (!Module._web_pass()) {
      endShow();
      return false;
    }
    const spent = performance.now() - t0;
    const scene = Module._web_scene();
    if (scene !== host.scene) {
      host.scene = scene;
      host.scenePass = 0;
    }
    host.scenePass++;
    if (offClock) return true;
    const s = host.stats[scene];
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
      if (!runPass(now - dueAt, false)) break;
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
  // Opens the show afresh at a scene, as the program's /SCENE does, and runs its passes up to
  // the one numbered pass (from 0, as the pass runner counts them; at most the scene's last)
  // at once, off the clock; pass -1 runs none. The hashes of the passes named in marks, by
  // number.
  function openAt(scene, pass, marks) {
    if (!Module._web_open(scene)) {
      say('Le spectacle ne peut pas démarrer.');
      return null;
    }
    host.ended = false;
    host.opened = scene;
    host.scene = -1;
    host.scenePass = 0;
    const hashes = {};
    const last = Math.min(pass, SCENES[scene].passes - 1);
    for (let n = 0; n <= last && runPass(0, true); n++)
      if (marks && marks.includes(n)) hashes[n] = passHashes();
    dropSoundBacklog();
    restartClock();
    draw();
    markScene();
    return hashes;
  }

  // ---- The address: #scene=9, or #scene=9&pass=600 for one pass of it ----
  function readAddress() {
    const m = /^#scene=(\d{1,3})(?:&pass=(\d{1,7}))?$/.exec(window.location.hash);
    if (!m || Number(m[1]) < 1 || Number(m[1]) > SCENES.length) return null;
    return { scene: Number(m[1]) - 1, pass: m[2] === undefined ? -1 : Number(m[2]) };
  }
  // The address follows the show once it plays: the scene, and while paused the pass shown.
  // Replaced, never pushed, so that the browser's back button leaves the page.
  function showAddress() {
    if (!host.started || host.scene < 0) return;
    const address = '#scene=' + (host.scene + 1) + (host.paused ? '&pass=' + (host.scenePass - 1) : '');
    if (window.location.hash !== address) window.history.replaceState(window.history.state, '', address);
  }
  window.addEventListener('hashchange', () => {
    const linked = readAddress();
    if (!linked || !host.ready) return;
    if (host.started) jump(linked.scene, linked.pass);
    else openAt(linked.scene, linked.pass);
  });

  // ---- Controls ----
  // Buttons, the paused mark, the scene list and the address as the state says.
  function showState() {
    const playing = host.started && !host.ended;
    $('pause').disabled = !playing;
    $('pause').setAttribute('aria-pressed', String(playing && host.paused));
    $('pause').textContent = playing && host.paused ? 'Reprendre' : 'Pause';
    $('paused').hidden = !(playing && host.paused);
    for (const id of ['fullscreen', 'mute', 'volume', 'scene-menu']) $(id).disabled = !host.ready;
    for (const b of $('scenes').children) b.disabled = !host.ready;
    markScene();
    showAddress();
  }
  function start() {
    if (!host.ready || host.started) return;
    host.started = true;
    $('cover').hidden = true;
    startSound().catch((e) => warn('Le son ne peut pas démarrer : ' + e));
    restartClock();
    showState();
  }
  function setPaused(paused) {
    if (!host.started || host.ended || host.paused === paused) return;
    host.paused = paused;
    playSound(!paused);
    if (!paused) {
      dropSoundBacklog();
      // Go on from the pass where the show stopped.
      host.origin = performance.now() - host.done * PASS_MS;
    }
    showState();
  }
  // Space, a click or a tap on the picture: start, pause, resume, or after the end play again.
  function playOrPause() {
    if (!host.ready) return;
    if (!host.started) start();
    else if (host.ended) jump(0);
    else setPaused(!host.paused);
  }
  // The show from a scene (and a pass of it), playing.
  function jump(index, pass = -1) {
    if (!host.ready || !openAt(index, pass)) return;
    $('cover').hidden = true;
    if (!host.started) {
      start();
      return;
    }
    host.paused = false;
    playSound(true);
    showState();
  }
  // Esc, as the show's own: the show ends at its next pass. Paused, no pass would come until
  // resumed, so the next one runs now, off the clock, and the show ends at once.
  function escape() {
    if (!host.started || host.ended) return;
    Module._web_escape();
    if (!host.paused) return;
    host.paused = false;
    if (runPass(0, true)) endShow();
  }
  function endShow() {
    host.ended = true;
    host.paused = false;
    say('Fin. Cliquez ou appuyez sur Espace pour revoir le spectacle.');
    $('cover-scene').hidden = true;
    showState();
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
  function setScale(mode) {
    host.scale = mode;
    try {
      window.localStorage.setItem(SCALE_KEY, mode);
    } catch (e) { /* kept for this visit only */ }
    layout();
  }
  function sceneName(i) { return (i + 1) + ' · ' + SCENES[i].title; }
  function buildSceneList() {
    const list = $('scenes'), menu = $('scene-menu');
    SCENES.forEach((scene, i) => {
      const b = document.createElement('button');
      b.textContent = sceneName(i);
      b.dataset.scene = String(i);
      b.addEventListener('click', () => jump(i));
      list.appendChild(b);
      const option = document.createElement('option');
      option.value = String(i);
      option.textContent = 'Scène ' + sceneName(i);
      menu.appendChild(option);
    });
  }
  function markScene() {
    const current = host.scene >= 0 ? host.scene : host.opened;
    for (const b of $('scenes').children) b.classList.toggle('current', Number(b.dataset.scene) === current);
    if ($('scene-menu').value !== String(current)) $('scene-menu').value = String(current);
    showAddress();
  }

  $('cover').addEventListener('click', playOrPause);
  $('screen').addEventListener('click', playOrPause);
  $('pause').addEventListener('click', () => setPaused(!host.paused));
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('mute').addEventListener('click', () => setMuted(!host.muted));
  $('volume').addEventListener('input', (e) => {
    host.volume = Number(e.target.value) / 100;
    applyVolume();
  });
  $('scale').addEventListener('change', (e) => setScale(e.target.value));
  $('scene-menu').addEventListener('change', (e) => jump(Number(e.target.value)));
  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    // A part of the page with keys of its own (the recording's form) keeps them.
    if (e.target instanceof Element && e.target.closest('[data-own-keys]')) return;
    const field = e.target instanceof HTMLSelectElement || e.target instanceof HTMLInputElement;
    if (e.code === 'Space') {
      if (e.target instanceof HTMLSelectElement) return;
      e.preventDefault();
      playOrPause();
    } else if (e.code === 'KeyF') {
      toggleFullscreen();
    } else if (e.code === 'KeyM') {
      setMuted(!host.muted);
    } else if (e.code === 'Escape') {
      escape();
    } else if ((e.code === 'ArrowLeft' || e.code === 'ArrowRight') && !field && host.ready) {
      e.preventDefault();
      const current = host.scene >= 0 ? host.scene : host.opened;
      jump((current + (e.code === 'ArrowRight' ? 1 : SCENES.length - 1)) % SCENES.length);
    }
  });
  // A focused button would take Space as a click of its own when the key comes up.
  document.addEventListener('keyup', (e) => {
    if (e.code === 'Space' && !(e.target instanceof HTMLSelectElement)) e.preventDefault();
  });
  window.addEventListener('resize', layoutSoon);
  document.addEventListener('fullscreenchange', layoutSoon);
  new ResizeObserver(layoutSoon).observe($('panel'));
  watchBacking();
  layout();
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
      scene: host.scene, scenePass: host.scenePass - 1, passes: host.done, firstFrameMs: host.firstFrameMs,
      muted: host.muted, gain: host.audio ? host.audio.gain.gain.value : null,
      sampleRate: host.audio ? host.audio.context.sampleRate : null,
      audioState: host.audio ? host.audio.context.state : null,
      canvas: [canvas.width, canvas.height], layout: host.layout,
    }),
    stats: () => host.stats,
    // The scenes in the show's order: their titles and lengths in passes.
    scenes: () => SCENES.map((s) => ({ title: s.title, passes: s.passes })),
    // A promise of the worklet's report, as it stands when it answers.
    sound: soundReport,
    // The show paused at a scene's start, then its passes up to the numbered one (from 0) run
    // at once, off the clock; the hashes of the passes numbered in marks.
    seek: (scene, pass, marks) => {
      const hashes = openAt(scene, pass, marks);
      if (!hashes) return null;
      if (host.started) {
        $('cover').hidden = true;
        host.paused = true;
        playSound(false);
      }
      showState();
      return hashes;
    },
    hashes: () => passHashes(),
    frame: () => Array.from(Module.HEAPU8.subarray(Module._web_frame(), Module._web_frame() + 64000)),
    palette: () => Array.from(Module.HEAPU8.subarray(Module._web_palette(), Module._web_palette() + 768)),
  };
})();
