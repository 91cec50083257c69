// The page's recorder: the show recorded into an AVI file in the browser, byte for byte the
// file the program writes with `demo /REC file /FAST` and the same /SCENE, /TIME and /FADE.
// The recording runs in a Web Worker (web/record_worker.js), a second instance of the page's
// module, as fast as the browser lets it, while the page and its show go on; the file arrives
// in parts kept as the parts of one Blob, never in one buffer, and is offered as a download.
// The form "Enregistrer" chooses the options; scripts call demo.record(options).
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const PROGRESS_EVERY_MS = 250;
  const FPS = 70;

  // ---- The options as the program's words ----
  // A time as the program reads its m:ss words (minutes, a colon, seconds, either part may be
  // left out, neither bounded): its seconds, or NaN for a word the program would read as 0
  // because something follows the digits.
  function timeSeconds(word) {
    const m = /^(\d*)(?::(\d*))?$/.exec(word);
    if (!m || word === '') return NaN;
    return m[2] === undefined ? Number(m[1] || 0) : Number(m[1] || 0) * 60 + Number(m[2] || 0);
  }
  function lengthText(seconds) {
    return Math.floor(seconds / 60) + 'm' + String(seconds % 60).padStart(2, '0') + 's';
  }
  // The recording asked for, checked: { words, file, total } or an Error that says what is wrong.
  // scene 1..13 (absent: from the start), time and fade m:ss words (absent: the whole show, the
  // program's fade); the fade counts only with a time, as in the program.
  function plan(options, scenes) {
    const o = options || {};
    let file = 'spectacle';
    const words = [];
    if (o.scene !== undefined && o.scene !== null) {
      const n = Number(o.scene);
      if (!Number.isInteger(n) || n < 1 || n > scenes.length)
        return new RangeError('scène ' + o.scene + ' : il faut un numéro de 1 à ' + scenes.length);
      words.push('/SCENE', String(n));
      if (n > 1) file += '-scene' + n;
    }
    if (o.time !== undefined && o.time !== null) {
      const word = String(o.time).trim();
      const seconds = timeSeconds(word);
      if (!(seconds > 0)) return new RangeError('durée « ' + o.time + ' » : il faut une durée m:ss non nulle');
      words.push('/TIME', word);
      file += '-' + lengthText(seconds);
      if (o.fade !== undefined && o.fade !== null) {
        const fade = String(o.fade).trim();
        if (!(timeSeconds(fade) >= 0)) return new RangeError('fondu « ' + o.fade + ' » : il faut une durée m:ss');
        words.push('/FADE', fade);
      }
    }
    file += '.avi';
    return { words: ['/REC', file, '/FAST', ...words], file };
  }
  const command = (words) => 'demo ' + words.join(' ');

  // ---- Words the page says ----
  const number = (v, digits) => v.toLocaleString('fr-FR', { minimumFractionDigits: digits, maximumFractionDigits: digits });
  function sizeText(bytes) {
    if (bytes >= 1 << 20) return number(bytes / (1 << 20), 1) + ' Mo';
    if (bytes >= 1 << 10) return number(bytes / (1 << 10), 0) + ' ko';
    return bytes + ' octets';
  }
  function durationText(frames) {
    const hundredths = Math.floor((frames % FPS) * 100 / FPS), seconds = Math.floor(frames / FPS);
    return Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0') + ',' + String(hundredths).padStart(2, '0');
  }
  // As the program's progress line says it.
  function progressText(p) {
    const percent = p.total ? Math.floor(p.frames * 100 / p.total) : 0;
    let text = 'Enregistrement : ' + p.frames + ' / ' + p.total + ' images (' + percent + ' %)';
    if (p.perSecond > 0 && p.frames < p.total) {
      const left = Math.round(p.secondsLeft);
      text += ', ' + Math.round(p.perSecond) + ' images/s, reste ' + Math.floor(left / 60) + ':' + String(left % 60).padStart(2, '0');
    }
    return text;
  }

  // ---- What the browser offers ----
  // Why this browser cannot record, in words, or null.
  function cannotRecord() {
    if (typeof Worker !== 'function') return "Ce navigateur n'a pas de Web Workers : l'enregistrement ne peut pas se faire ici.";
    if (typeof Blob !== 'function' || typeof URL.createObjectURL !== 'function')
      return "Ce navigateur ne sait pas garder un fichier : l'enregistrement ne peut pas se faire ici.";
    return null;
  }
  const MEMORY_WORDS = "La mémoire manque pour enregistrer dans ce navigateur.";

  // The worker and what it needs: the page's own files, or in the page as one file the copies
  // it carries (web/one_file.js).
  function startWorker() {
    const carried = window.Module && Module.recordFiles;
    if (carried) {
      const url = URL.createObjectURL(new Blob([carried.worker], { type: 'text/javascript' }));
      const worker = new Worker(url);
      URL.revokeObjectURL(url);
      return { worker, job: { loaderText: carried.loader, wasm: carried.wasm, data: carried.data } };
    }
    const at = (name) => new URL(name, document.baseURI).href;
    return {
      worker: new Worker('record_worker.js'),
      job: { loader: at('index.js'), urls: { 'index.wasm': at('index.wasm'), 'index.data': at('index.data') } },
    };
  }

  // ---- One recording at a time ----
  let current = null;  // { words, file, total, frames, started, state, ... } of the last recording

  function abortError() {
    const e = new Error('enregistrement annulé');
    e.name = 'AbortError';
    return e;
  }
  // The error of a recording that could not be made: its words, and whether memory lacked.
  function recordError(text, memory, report) {
    const e = new Error(text);
    e.memory = !!memory;
    e.report = report || '';
    return e;
  }

  // demo.record(options): a promise of the file as a Blob. options: scene, time, fade (above);
  // onprogress(p), called a few times a second with { frames, total, perSecond, secondsLeft };
  // signal, an AbortSignal that cancels it. demo.recording() tells the last recording's state.
  function record(options) {
    const o = options || {};
    return new Promise((resolve, reject) => {
      const why = cannotRecord();
      if (why) return reject(recordError(why, false));
      if (!window.demo || !demo.state().ready) return reject(new Error("la page n'est pas encore chargée"));
      if (current && current.state === 'running') return reject(new Error('un enregistrement est déjà en cours'));
      const p = plan(o, demo.scenes());
      if (p instanceof Error) return reject(p);
      if (o.signal && o.signal.aborted) return reject(abortError());
      let started;
      try {
        started = startWorker();
      } catch (e) {
        return reject(recordError(cannotRecord() || String(e), false));
      }
      const { worker, job } = started;
      const rec = current = {
        words: p.words, file: p.file, command: command(p.words), total: 0, frames: 0, state: 'running',
        perSecond: 0, secondsLeft: 0, size: 0, report: '', code: null, workerMemory: 0, startedAt: performance.now(),
      };
      const parts = [];
      let told = 0;
      const finish = (state, error, blob) => {
        if (rec.state !== 'running') return;
        rec.state = state;
        rec.endedAt = performance.now();
        worker.terminate();
        if (o.signal) o.signal.removeEventListener('abort', onAbort);
        parts.length = 0;
        if (error) reject(error);
        else resolve(blob);
      };
      const onAbort = () => finish('cancelled', abortError());
      if (o.signal) o.signal.addEventListener('abort', onAbort);
      const tell = (now) => {
        const seconds = (now - rec.startedAt) / 1000;
        rec.perSecond = seconds > 0 ? rec.frames / seconds : 0;
        rec.secondsLeft = rec.perSecond > 0 ? Math.max(0, rec.total - rec.frames) / rec.perSecond : 0;
        if (o.onprogress) {
          try {
            o.onprogress({ frames: rec.frames, total: rec.total, perSecond: rec.perSecond, secondsLeft: rec.secondsLeft });
          } catch (e) { console.error(e); }
        }
      };
      worker.onmessage = (e) => {
        const m = e.data;
        if (rec.state !== 'running') return;
        if (m.chunk) {
          parts.push(new Blob([m.chunk]));
        } else if (m.ready) {
          rec.total = m.total;
          rec.startedAt = performance.now();
          tell(rec.startedAt);
        } else if (m.progress) {
          rec.frames = m.frames;
          const now = performance.now();
          if (now - told >= PROGRESS_EVERY_MS) {
            told = now;
            tell(now);
          }
        } else if (m.log) {
          console.warn(m.log);
        } else if (m.failed) {
          finish('failed', recordError(m.memory ? MEMORY_WORDS : "L'enregistrement a échoué : " + m.text, m.memory));
        } else if (m.done) {
          rec.frames = m.frames;
          rec.size = m.size;
          rec.report = m.report;
          rec.code = m.code;
          rec.workerMemory = m.memory;
          tell(performance.now());
          if (m.code !== 0) {
            // The program's own words for what went wrong (the file is not offered).
            finish('failed', recordError(m.code === 2 ? MEMORY_WORDS : m.report.split('\n')[0], m.code === 2, m.report));
            return;
          }
          let blob;
          try {
            blob = new Blob([m.head, ...parts, ...m.rest], { type: 'video/x-msvideo' });
          } catch (e) {
            finish('failed', recordError(MEMORY_WORDS, true));
            return;
          }
          if (blob.size !== m.size) {
            finish('failed', recordError(MEMORY_WORDS + ' (' + blob.size + ' octets gardés sur ' + m.size + ')', true));
            return;
          }
          finish('done', null, blob);
        }
      };
      worker.onerror = (e) => {
        e.preventDefault();
        const text = e.message || 'le worker a échoué';
        finish('failed', recordError(/memory|allocat/i.test(text) ? MEMORY_WORDS : "L'enregistrement a échoué : " + text,
                                     /memory|allocat/i.test(text)));
      };
      worker.postMessage({ start: Object.assign({ words: p.words }, job) });
    });
  }

  function recordingState() {
    if (!current) return null;
    const { words, file, command: line, total, frames, state, perSecond, secondsLeft, size, report, code, workerMemory } = current;
    return { words, file, command: line, total, frames, state, perSecond, secondsLeft, size, report, code, workerMemory };
  }

  // ---- The form ----
  const panel = $('record-panel');
  let controller = null;
  let downloadUrl = null;

  function formOptions() {
    const o = {};
    if ($('record-from-scene').checked) o.scene = Number($('record-scene').value);
    if ($('record-length-time').checked) {
      o.time = $('record-time').value;
      o.fade = $('record-fade').value;
    }
    return o;
  }
  // The form as the choices stand: the fade only with a length, the program's command, a
  // choice the program would not read said at once.
  function showForm() {
    $('record-scene').disabled = !$('record-from-scene').checked;
    const timed = $('record-length-time').checked;
    $('record-time').disabled = !timed;
    $('record-fade').disabled = !timed;
    const p = plan(formOptions(), demo.scenes());
    const bad = p instanceof Error;
    $('record-command').textContent = bad ? '' : command(p.words);
    $('record-problem').textContent = bad ? p.message : '';
    $('record-start').disabled = bad || !!cannotRecord() || (current && current.state === 'running');
  }
  function setPhase(phase) {
    $('record-form').hidden = phase !== 'form';
    $('record-progress').hidden = phase !== 'running';
    $('record-result').hidden = phase !== 'done';
  }
  function openPanel() {
    panel.hidden = false;
    $('record').setAttribute('aria-expanded', 'true');
    const why = cannotRecord();
    if (why) {
      $('record-message').textContent = why + ' Le programme enregistre le même fichier avec la commande ci-dessus.';
      $('record-start').disabled = true;
    }
    showForm();
    // In view wherever the page is scrolled to (the button may lie below the picture).
    panel.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    (panel.querySelector('input:checked') || panel).focus({ preventScroll: true });
  }
  function closePanel() {
    if (current && current.state === 'running') return;
    panel.hidden = true;
    $('record').setAttribute('aria-expanded', 'false');
    $('record').focus();
  }
  function buildForm() {
    const menu = $('record-scene');
    demo.scenes().forEach((scene, i) => {
      const option = document.createElement('option');
      option.value = String(i + 1);
      option.textContent = (i + 1) + ' · ' + scene.title;
      menu.appendChild(option);
    });
    $('record').disabled = false;
  }
  function startFromForm(event) {
    event.preventDefault();
    if (current && current.state === 'running') return;
    const options = formOptions();
    if (plan(options, demo.scenes()) instanceof Error) return showForm();
    controller = new AbortController();
    options.signal = controller.signal;
    options.onprogress = (p) => {
      $('record-bar').max = p.total || 1;
      $('record-bar').value = p.frames;
      $('record-status').textContent = progressText(p);
    };
    $('record-message').textContent = '';
    $('record-bar').value = 0;
    $('record-status').textContent = 'Préparation…';
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
    $('record-download').removeAttribute('href');
    setPhase('running');
    $('record-cancel').focus();
    record(options).then((blob) => {
      const rec = current;
      downloadUrl = URL.createObjectURL(blob);
      const link = $('record-download');
      link.href = downloadUrl;
      link.download = rec.file;
      link.textContent = 'Télécharger ' + rec.file;
      $('record-size').textContent = sizeText(blob.size) + ' (' + blob.size.toLocaleString('fr-FR') + ' octets), ' +
        durationText(rec.frames) + ' (' + rec.frames + ' images)';
      $('record-report').textContent = rec.report;
      setPhase('done');
      link.focus();
    }, (e) => {
      setPhase('form');
      showForm();
      if (e.name === 'AbortError') {
        $('record-message').textContent = 'Enregistrement annulé.';
      } else {
        const rec = current;
        $('record-message').textContent = e.message + (e.memory || !e.report
          ? ' Le programme enregistre le même fichier avec : ' + (rec ? rec.command : '') : '');
      }
    });
  }

  function wire() {
    $('record').addEventListener('click', () => (panel.hidden ? openPanel() : closePanel()));
    for (const button of panel.querySelectorAll('.record-close')) button.addEventListener('click', closePanel);
    $('record-again').addEventListener('click', () => {
      setPhase('form');
      showForm();
    });
    $('record-form').addEventListener('submit', startFromForm);
    $('record-form').addEventListener('input', showForm);
    $('record-form').addEventListener('change', showForm);
    $('record-cancel').addEventListener('click', () => controller && controller.abort());
    panel.addEventListener('keydown', (e) => {
      if (e.code === 'Escape') {
        if (current && current.state === 'running') controller.abort();
        else closePanel();
      }
    });
  }

  wire();
  const ready = () => buildForm();
  if (window.demo && demo.state().ready) ready();
  else window.addEventListener('demoready', ready, { once: true });

  // The recorder's part of what a script may ask of the page.
  function install() {
    window.demo.record = record;
    window.demo.recording = recordingState;
  }
  if (window.demo) install();
  else window.addEventListener('demoready', install, { once: true });
})();
