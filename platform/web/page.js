// The page around the emulated PC (palette-demo.js and .wasm): it turns the
// query string into the command line's options, hands in keys, draws the
// monitor and the palette view, and keeps the controls. Each run is a fresh
// instance of the program; `window.paletteDemo` is the current run.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), monitor = $('monitor'), picture = $('picture'), palette = $('palette');
  const entryInfo = $('entry'), errorBox = $('error'), textBox = $('text'), endBox = $('end');
  const statusLine = $('status'), snapshotList = $('snapshots');
  const speedSelect = $('speed'), pauseButton = $('pause');

  // The query string as command-line arguments: `name=value` is
  // `--name=value`, a bare `name` is `--name`; `snapshot=FRAME` names its
  // file after the frame.
  function QueryArguments() {
    const args = [];
    for (const [name, value] of new URLSearchParams(location.search)) {
      if (name === 'snapshot' && /^[0-9]+$/.test(value)) {
        args.push(`--snapshot=${value}:palette-demo-${value}.png`);
      } else if (value === '' && !location.search.includes(`${name}=`)) {
        args.push(`--${name}`);
      } else {
        args.push(`--${name}=${value}`);
      }
    }
    return args;
  }

  // The source picture at its own size; drawn into the monitor by whole
  // multiples without smoothing, and brought to the monitor's size by the
  // browser, so pixels stay sharp and only their seams are blended.
  const source = document.createElement('canvas');
  const sourceContext = source.getContext('2d');
  const pictureContext = picture.getContext('2d', { alpha: false });
  const paletteContext = palette.getContext('2d', { alpha: false });
  let shown = { width: 320, height: 200 };

  function FitMonitor() {
    const box = monitor.getBoundingClientRect();
    const width = Math.min(box.width, (box.height * 4) / 3), height = (width * 3) / 4;
    const ratio = window.devicePixelRatio || 1;
    const deviceWidth = Math.max(1, Math.round(width * ratio)), deviceHeight = Math.max(1, Math.round(height * ratio));
    picture.style.width = `${deviceWidth / ratio}px`;
    picture.style.height = `${deviceHeight / ratio}px`;
    picture.style.left = `${(box.width - deviceWidth / ratio) / 2}px`;
    picture.style.top = `${(box.height - deviceHeight / ratio) / 2}px`;
    const backingWidth = shown.width * Math.ceil(deviceWidth / shown.width);
    const backingHeight = shown.height * Math.ceil(deviceHeight / shown.height);
    if (picture.width !== backingWidth || picture.height !== backingHeight) {
      picture.width = backingWidth;
      picture.height = backingHeight;
    }
    const side = Math.max(16, Math.round(palette.getBoundingClientRect().width * ratio));
    if (palette.width !== side) palette.width = palette.height = side;
  }

  // Rows `first` to `last` of the source (all of it by default) into the
  // monitor, each blown up by the same whole number.
  function DrawMonitor(first = 0, last = shown.height - 1) {
    const scale = picture.height / shown.height, rows = last - first + 1;
    pictureContext.imageSmoothingEnabled = false;
    pictureContext.drawImage(source, 0, first, shown.width, rows, 0, first * scale, picture.width, rows * scale);
  }

  class Run {
    constructor(args) {
      this.args = args;
      this.keys = [];
      this.wake = null;
      this.wakeOnKey = false;
      this.speed = -1;
      this.isPaused = false;
      this.over = false;
      this.status = null;
      this.error = null;
      this.snapshots = new Map();  // the query string's, by file name
      this.savedCount = 0;
      this.marked = -1;
      this.pointing = null;
      this.indices = null;
      this.dac = null;
      // For the benchmark: pictures drawn, and when the first and the first
      // of the graphics mode were (ms from the navigation's start).
      this.pictures = 0;
      this.frame = -1;  // the last frame that ended when a picture was drawn
      this.firstPictureMs = null;
      this.firstGraphicsMs = null;
    }

    // The program's side (page.cpp).
    //
    // Resolves at the first animation frame at or after `untilMs` (never for
    // a negative time) or, with `forKey`, when a key comes. A wait longer
    // than a frame or so sleeps on a timer first, so that a page waiting for
    // a key asks for no animation frames it does not use.
    wait(untilMs, forKey) {
      return new Promise((resolve) => {
        let finished = false, timer = null;
        const finish = () => {
          if (finished) return;
          finished = true;
          clearTimeout(timer);
          this.wake = null;
          resolve();
        };
        this.wake = finish;
        this.wakeOnKey = forKey;
        if (untilMs < 0) return;
        const tick = () => {
          if (finished) return;
          const left = untilMs - performance.now();
          if (left <= 0) finish();
          else if (left > 25) timer = setTimeout(() => requestAnimationFrame(tick), left - 20);
          else requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      });
    }
    nextKey() { return this.keys.length ? this.keys.shift() : -1; }
    takeSpeed() {
      const speed = this.speed;
      this.speed = -1;
      return speed;
    }
    viewSide() { return palette.width; }
    markedEntry() { return this.marked; }
    show(frame, rgba, width, height, first, last, indices, dac, view, side) {
      this.frame = frame;
      this.indices = indices;
      this.dac = dac;
      if (rgba) {
        if (source.width !== width || source.height !== height) {
          source.width = width;
          source.height = height;
        }
        if (shown.width !== width || shown.height !== height) {
          shown = { width, height };
          FitMonitor();
          first = 0;
          last = height - 1;
        }
        const pixels = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
        sourceContext.putImageData(pixels, 0, 0, 0, first, width, last - first + 1);
        DrawMonitor(first, last);
        this.pictures += 1;
        if (this.firstPictureMs === null) this.firstPictureMs = performance.now();
        if (this.firstGraphicsMs === null && document.body.dataset.mode === 'graphics') {
          this.firstGraphicsMs = performance.now();
        }
      }
      if (view && side === palette.width) {
        paletteContext.putImageData(new ImageData(new Uint8ClampedArray(view.buffer, view.byteOffset, view.length), side, side), 0, 0);
      }
      this.describe();
    }
    paused(on) {
      this.isPaused = on;
      pauseButton.textContent = on ? 'Resume' : 'Pause';
      pauseButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    }
    mode(mode) { document.body.dataset.mode = mode === 0x13 ? 'graphics' : 'text'; }
    // The text screen's rows, as text: only the rows that changed are
    // touched, so a screen reader reads out what is new.
    textRows(text) {
      const rows = text.split('\n').slice(0, 25);
      while (textBox.children.length < rows.length) textBox.append(document.createElement('span'));
      rows.forEach((row, i) => {
        const line = textBox.children[i];
        if (line.textContent !== `${row}\n`) line.textContent = `${row}\n`;
      });
    }
    snapshot(frame, name, bytes, type) {
      if (frame < 0) {
        this.savedCount += 1;
        Download(bytes, `palette-demo-${String(this.savedCount).padStart(3, '0')}.png`);
        return;
      }
      this.snapshots.set(name, bytes);
      const item = document.createElement('li');
      if (bytes) {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([bytes], { type }));
        link.download = name;
        link.textContent = name;
        item.append(`Frame ${frame}: `, link);
      } else if (type === 'graphics') {
        item.textContent = `Frame ${frame} shows graphics, not a text screen; ${name} was not made.`;
      } else {
        item.textContent = `Frame ${frame} was never shown; ${name} was not made.`;
      }
      snapshotList.append(item);
    }
    ended(status, message) {
      this.over = true;
      this.status = status;
      statusLine.textContent = `The program ended with status ${status}` +
          (message ? `: ${message}.` : status <= 255 ? ', the code of the last key read.' : '.');
      endBox.hidden = false;
      this.paused(false);
    }
    refused(error) {
      this.over = true;
      this.error = error;
      this.status = 64;
      errorBox.textContent = `The query string was refused: ${error}`;
      errorBox.hidden = false;
      endBox.hidden = false;
      statusLine.textContent = 'Nothing was run (the command line would end with status 64).';
    }
    usage(text) {
      this.over = true;
      textBox.textContent = text;
    }

    // The page's side.
    press(packed) {
      if (this.over) return;
      this.keys.push(packed);
      if (this.wake && this.wakeOnKey) this.wake();
    }
    setSpeed(value) {
      this.speed = value === 'max' ? 0 : Number(value);
      if (this.wake) this.wake();
    }
    describe() {
      if (!this.dac || !this.pointing) return;
      let index = this.pointing.entry, where = '';
      if (this.pointing.pixel) {
        const { x, y } = this.pointing.pixel;
        const width = shown.width;
        if (!this.indices || x >= width || y >= shown.height) return;
        index = this.indices[y * width + x];
        where = `Pixel ${x}, ${y}: `;
      }
      if (index < 0) {
        entryInfo.textContent = 'Point at an entry, or at a pixel of the picture, to see its colour.';
        return;
      }
      const r = this.dac[3 * index], g = this.dac[3 * index + 1], b = this.dac[3 * index + 2];
      entryInfo.textContent = `${where}entry ${index}: red ${r}, green ${g}, blue ${b} (of 63)`;
    }
    point(pointing) {
      this.pointing = pointing;
      const entry = pointing ? (pointing.pixel ? this.indexAt(pointing.pixel) : pointing.entry) : -1;
      if (entry !== this.marked) {
        this.marked = entry;
        if (this.wake) this.wake();
      }
      this.describe();
    }
    indexAt({ x, y }) {
      if (!this.indices || x >= shown.width || y >= shown.height) return -1;
      return this.indices[y * shown.width + x];
    }
  }

  function Download(bytes, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  let compiled = null;  // the WebAssembly module, compiled once for every run
  let run = null, program = null;

  function Start() {
    textBox.textContent = '';
    errorBox.hidden = true;
    endBox.hidden = true;
    snapshotList.textContent = '';
    run = new Run(QueryArguments());
    window.paletteDemo = run;
    const thisRun = run;
    program = null;
    createPaletteDemo({
      arguments: run.args,
      page: run,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      instantiateWasm(imports, receive) {
        if (!compiled) compiled = WebAssembly.compileStreaming(fetch('palette-demo.wasm'));
        compiled.then((module) => WebAssembly.instantiate(module, imports))
            .then((instance) => receive(instance))
            .catch((error) => thisRun.refused(`the program could not be loaded (${error})`));
        return {};
      },
    }).then((instance) => { if (run === thisRun) program = instance; });
    const speed = new URLSearchParams(location.search).get('speed');
    speedSelect.value = speed === 'max' || speed === 'realtime' ? (speed === 'max' ? 'max' : '1') :
        ([...speedSelect.options].some((o) => o.value === speed) ? speed : speedSelect.value);
  }

  // Keys: the same DOS codes as the window. Alt+Enter and F12 are the page's.
  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLSelectElement) return;
    if (event.altKey && event.key === 'Enter') {
      event.preventDefault();
      if (!event.repeat) ToggleFullScreen();
      return;
    }
    if (event.ctrlKey && event.key === 'F5') {
      event.preventDefault();
      if (!event.repeat) SaveFrame();
      return;
    }
    if (event.key === 'F12') {
      event.preventDefault();
      if (!event.repeat) {
        $('side').hidden = !$('side').hidden;
        Resize();
      }
      return;
    }
    if (!program || !run || run.over) return;
    // Ctrl+C copies what is selected (the text screen's text), and is the
    // program's code 3 otherwise.
    if (event.ctrlKey && event.key.toLowerCase() === 'c' && String(window.getSelection())) return;
    // The key's name goes to the program as ASCII; a longer one is no key of its.
    if (event.key.length > 30 || /[^\x20-\x7e]/.test(event.key)) return;
    const name = program._PageKeyName();
    for (let i = 0; i < event.key.length; i += 1) program.HEAPU8[name + i] = event.key.charCodeAt(i);
    program.HEAPU8[name + event.key.length] = 0;
    const packed = program._PageMapKey(event.ctrlKey ? 1 : 0, event.altKey ? 1 : 0, event.shiftKey ? 1 : 0);
    if (packed < 0) return;
    event.preventDefault();
    run.press(packed);
  });

  const kSpace = 32 | (1 << 16), kPause = 0;
  picture.addEventListener('click', () => { if (run) run.press(kSpace); });

  function ToggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  }

  function SaveFrame() {
    if (program) program._PageSaveFrame();
  }

  $('fullscreen').addEventListener('click', (event) => { event.currentTarget.blur(); ToggleFullScreen(); });
  $('snapshot').addEventListener('click', (event) => { event.currentTarget.blur(); SaveFrame(); });
  pauseButton.addEventListener('click', (event) => {
    event.currentTarget.blur();
    // A paused PC goes on at the next key, which does nothing else.
    if (run) run.press(run.isPaused ? kSpace : kPause);
  });
  speedSelect.addEventListener('change', () => { if (run) run.setSpeed(speedSelect.value); });
  $('again').addEventListener('click', Start);

  // Pointing: an entry of the palette view, or a pixel of the picture.
  palette.addEventListener('pointermove', (event) => {
    if (!program || !run) return;
    const ratio = palette.width / palette.getBoundingClientRect().width;
    run.point({ entry: program._PageViewEntryAt(Math.floor(event.offsetX * ratio), Math.floor(event.offsetY * ratio), palette.width) });
  });
  picture.addEventListener('pointermove', (event) => {
    if (!run) return;
    const box = picture.getBoundingClientRect();
    run.point({ pixel: { x: Math.floor((event.offsetX / box.width) * shown.width),
                         y: Math.floor((event.offsetY / box.height) * shown.height) } });
  });
  for (const element of [palette, picture]) element.addEventListener('pointerleave', () => { if (run) run.point(null); });

  function Resize() {
    FitMonitor();
    DrawMonitor();
    if (run && run.wake) run.wake();
  }
  new ResizeObserver(Resize).observe(monitor);
  window.addEventListener('resize', Resize);

  FitMonitor();
  Start();
})();
