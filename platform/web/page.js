// The page around the emulated PC (palette-demo.js and .wasm): it turns the
// query string into the command line's options, hands in keys, draws the
// monitor and the palette view, and keeps the controls. Each run is a fresh
// instance of the program; `window.paletteDemo` is the current run.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), monitor = $('monitor'), picture = $('picture');
  const palette = $('palette'), paletteColours = $('palette-colours'), paletteBox = $('palette-box');
  const sideBox = $('side');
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

  // How the picture reaches the monitor canvas, sharp at whole multiples
  // with only the seams blended, as the window shows it. Where the browser
  // composites in software (no GPU), smoothing a canvas costs it more than
  // scaling the picture costs the program: the program scales the picture
  // to the canvas's size in device pixels (page.cpp) and the browser shows
  // the canvas dot for dot. With a GPU the browser scales: the picture at
  // its own size is drawn blown up by whole multiples into a canvas at
  // least as large as its place, which the browser brings down to it with
  // smoothing. `#scale=page` or `#scale=browser` in the address chooses.
  const kForcedScale = /(?:^#|&)scale=(page|browser)\b/.exec(location.hash);
  let browserScales = kForcedScale ? kForcedScale[1] === 'browser' : false;
  const source = document.createElement('canvas');
  const sourceContext = source.getContext('2d');
  const pictureContext = picture.getContext('2d', { alpha: false });
  // The palette view in two layers (page.cpp): its frame, drawn when its
  // size or the mark changes, over its 256 colours, one dot each, which the
  // browser blows up to the cells.
  const paletteContext = palette.getContext('2d');
  const coloursContext = paletteColours.getContext('2d', { alpha: false });
  let shown = { width: 320, height: 200 };  // the picture's own size

  // Whether a GPU draws the page: its WebGL is not a software one.
  function HasGpu() {
    const gl = document.createElement('canvas').getContext('webgl');
    if (!gl) return false;
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return !/swiftshader|llvmpipe|softpipe|software|basic render/i.test(renderer);
  }

  // Sizes a canvas to `width` x `height` device pixels (its store
  // `storeWidth` x `storeHeight`) and places it at `x`, `y` CSS pixels of
  // its box, `box`, moved to the nearest whole device pixel; returns where
  // it went.
  function Place(canvas, box, x, y, width, height, ratio, storeWidth = width, storeHeight = height) {
    const left = Math.round((box.left + x) * ratio) / ratio - box.left;
    const top = Math.round((box.top + y) * ratio) / ratio - box.top;
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
    canvas.style.left = `${left}px`;
    canvas.style.top = `${top}px`;
    if (canvas.width !== storeWidth || canvas.height !== storeHeight) {
      canvas.width = storeWidth;
      canvas.height = storeHeight;
    }
    return { left, top };
  }

  let viewCorner = { left: 0, top: 0 };  // of the palette view in its box
  function FitMonitor() {
    const ratio = window.devicePixelRatio || 1;
    const box = monitor.getBoundingClientRect();
    const width = Math.min(box.width, (box.height * 4) / 3), height = (width * 3) / 4;
    const deviceWidth = Math.max(1, Math.round(width * ratio)), deviceHeight = Math.max(1, Math.round(height * ratio));
    const x = (box.width - deviceWidth / ratio) / 2, y = (box.height - deviceHeight / ratio) / 2;
    picture.style.imageRendering = browserScales ? 'auto' : '';
    if (browserScales) {
      Place(picture, box, x, y, deviceWidth, deviceHeight, ratio, shown.width * Math.ceil(deviceWidth / shown.width),
            shown.height * Math.ceil(deviceHeight / shown.height));
    } else {
      Place(picture, box, x, y, deviceWidth, deviceHeight, ratio);
    }
    const square = paletteBox.getBoundingClientRect();
    const side = Math.max(16, Math.floor(Math.min(square.width, square.height) * ratio));
    viewCorner = Place(palette, square, 0, 0, side, side, ratio);
  }

  // Where the browser scales: rows `first` to `last` of the source (all of
  // it by default) into the monitor, each blown up by the same whole number.
  function DrawMonitor(first = 0, last = shown.height - 1) {
    const scale = picture.height / shown.height, rows = last - first + 1;
    pictureContext.imageSmoothingEnabled = false;
    pictureContext.drawImage(source, 0, first, shown.width, rows, 0, first * scale, picture.width, rows * scale);
  }

  // The colours' layer under cells `pitch` dots apart from (`left`, `top`)
  // of the view.
  function PlaceColours({ left, top, pitch }) {
    const ratio = window.devicePixelRatio || 1;
    paletteColours.style.width = paletteColours.style.height = `${(16 * pitch) / ratio}px`;
    paletteColours.style.left = `${viewCorner.left + left / ratio}px`;
    paletteColours.style.top = `${viewCorner.top + top / ratio}px`;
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
    // For the benchmark: who scales the picture, 'page' or 'browser'.
    get scaling() { return browserScales ? 'browser' : 'page'; }
    nextKey() { return this.keys.length ? this.keys.shift() : -1; }
    takeSpeed() {
      const speed = this.speed;
      this.speed = -1;
      return speed;
    }
    viewSide() { return sideBox.hidden ? 0 : palette.width; }
    monitorSize() { return browserScales ? 0 : (picture.width << 16) | picture.height; }
    markedEntry() { return this.marked; }
    show(frame, rgba, width, height, first, count, indices, sourceWidth, sourceHeight, dac, viewFrame, viewColours,
         layout) {
      this.frame = frame;
      this.indices = indices;
      this.dac = dac;
      if (shown.width !== sourceWidth || shown.height !== sourceHeight) {
        shown = { width: sourceWidth, height: sourceHeight };
        if (browserScales) FitMonitor();
      }
      const scaledHere = browserScales && width === sourceWidth && height === sourceHeight;
      if (rgba && (scaledHere || (!browserScales && width === picture.width && height === picture.height))) {
        const pixels = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
        if (scaledHere) {
          if (source.width !== width || source.height !== height) {
            source.width = width;
            source.height = height;
          }
          sourceContext.putImageData(pixels, 0, 0, 0, first, width, count);
          DrawMonitor(first, first + count - 1);
        } else {
          pictureContext.putImageData(pixels, 0, 0, 0, first, width, count);
        }
        this.pictures += 1;
        if (this.firstPictureMs === null) {
          this.firstPictureMs = performance.now();
          if (!kForcedScale) setTimeout(ChooseScaling, 500);
        }
        if (this.firstGraphicsMs === null && document.body.dataset.mode === 'graphics') {
          this.firstGraphicsMs = performance.now();
        }
      }
      if (layout.side === palette.width) {
        if (viewFrame) {
          const side = layout.side, bytes = new Uint8ClampedArray(viewFrame.buffer, viewFrame.byteOffset, viewFrame.length);
          paletteContext.putImageData(new ImageData(bytes, side, side), 0, 0);
          PlaceColours(layout);
        }
        if (viewColours) {
          const bytes = new Uint8ClampedArray(viewColours.buffer, viewColours.byteOffset, viewColours.length);
          coloursContext.putImageData(new ImageData(bytes, 16, 16), 0, 0);
        }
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
        sideBox.hidden = !sideBox.hidden;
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
    if (browserScales && source.width === shown.width) DrawMonitor();
    if (program) program._PageRedraw();
  }

  // Asking for WebGL takes a few tens of milliseconds, so the page asks
  // once, after its first picture.
  let scalingChosen = false;
  function ChooseScaling() {
    if (scalingChosen) return;
    scalingChosen = true;
    const gpu = HasGpu();
    if (gpu === browserScales) return;
    browserScales = gpu;
    Resize();
  }
  new ResizeObserver(Resize).observe(monitor);
  window.addEventListener('resize', Resize);

  FitMonitor();
  Start();
})();
