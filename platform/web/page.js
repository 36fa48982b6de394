// The page around the emulated PC (palette-demo.js and .wasm): it turns the
// query string into the command line's options, hands in keys, draws the
// monitor and the palette view, lays the page out and keeps the controls.
// Each run is a fresh instance of the program; `window.paletteDemo` is the
// current run.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), screen = $('screen'), monitor = $('monitor'), picture = $('picture'), textBox = $('text');
  const panel = $('panel'), palette = $('palette'), paletteBox = $('palette-box'), view = $('view');
  const entryInfo = $('entry'), endBox = $('end'), statusLine = $('status'), snapshotList = $('snapshots');
  const speedSelect = $('speed'), pauseButton = $('pause'), againButton = $('again');
  const shareButton = $('share'), shareLink = $('share-link'), hint = $('hint'), announce = $('announce');
  const kPointHint = 'Point at an entry, or at a pixel of the picture, to see its colour.';

  // The query string as command-line arguments: `name=value` is
  // `--name=value`, a bare `name` is `--name`; `snapshot=FRAME` names its
  // file after the frame. What the page cannot pass on is refused here: a
  // NUL byte (which would end the argument), a snapshot name that is not a
  // plain file name, and a query string cut short by a '#'.
  function ReadQuery() {
    const args = [];
    let speed = null, snapshots = 0;
    for (const [name, value] of new URLSearchParams(location.search)) {
      if (`${name}${value}`.includes('\0')) return { refusal: `${Printable(name)}: a NUL byte (%00) is no part of any option` };
      if (name === 'snapshot') {
        snapshots += 1;
        const file = value.slice(value.indexOf(':') + 1);
        if (value.includes(':') && /[/\\<>"'&\x00-\x1f\x7f]/.test(file)) {
          return { refusal: `snapshot: '${Printable(file)}' is not a plain file name: the page names its downloads ` +
                            'without / \\ < > " \' & or control characters' };
        }
      }
      if (name === 'speed') speed = value;
      if (name === 'snapshot' && /^[0-9]+$/.test(value)) {
        args.push(`--snapshot=${value}:palette-demo-${value}.png`);
      } else if (value === '' && !location.search.includes(`${name}=`)) {
        args.push(`--${name}`);
      } else {
        args.push(`--${name}=${value}`);
      }
    }
    const hash = location.hash;
    if (location.search && hash && !/^#scale=(page|browser)$/.test(hash)) {
      return { refusal: `the address goes on after a '#' (${Printable(hash)}), and '#' ends a query string: what ` +
                        "follows it never reached the program. Write '#' as %23 (keys=%23255 for the code 255)." };
    }
    return { args, speed, snapshots };
  }

  // Text as the page shows it: control characters escaped, long text cut.
  function Printable(text, limit = 40) {
    const shown = [...text].map((c) => (c < ' ' || c === '\x7f' ? `\\x${c.charCodeAt(0).toString(16).padStart(2, '0')}` : c));
    return shown.length > limit ? `${shown.slice(0, limit).join('')}...` : shown.join('');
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
  // Where the program scales, the picture and the palette view are drawn
  // into one opaque canvas under both, each in its place: without a GPU a
  // second canvas that changes at each frame costs the compositor more than
  // all the picture's dots. The #picture and #palette canvases are then
  // never drawn (a canvas without a context is transparent) and only give
  // the places, the sizes and the pointer's target. Where the browser
  // scales, each is drawn into its own.
  const screenContext = screen.getContext('2d', { alpha: false });
  let pictureContext = null, paletteContext = null;  // made when the browser scales
  // The palette view: its frame (the background, the mark) as the program
  // draws it, the cells filled here with their colours, only those that
  // changed.
  let pictureAt = { context: screenContext, x: 0, y: 0 }, viewAt = { context: screenContext, x: 0, y: 0 };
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
  // its box, `box`, moved to the nearest whole device pixel.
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
  }

  // The page's layout. In a wide window the monitor stands at the left as
  // the largest 4:3 box that leaves the panel its width; in a tall one it
  // takes the whole width above the panel. In the panel the palette view
  // is as large as the rest of it leaves, under its caption where there is
  // height for that, else beside it. Nothing depends on what the run shows,
  // so nothing moves when the status or the snapshots appear.
  const kPad = 12, kGap = 12, kPanelWidth = 300, kPanelMaxWidth = 560, kPanelHeight = 300, kViewMin = 120;
  function Layout() {
    const width = stage.clientWidth, height = stage.clientHeight;
    const place = (element, left, top, w, h) => Object.assign(element.style, {
      left: `${left}px`, top: `${top}px`, width: `${w}px`, height: `${h}px` });
    let pictureWidth, panelBox;
    if (width > height) {
      pictureWidth = Math.max(64, Math.min(width - 2 * kPad - kGap - kPanelWidth, ((height - 2 * kPad) * 4) / 3));
      const panelWidth = Math.min(kPanelMaxWidth, width - 2 * kPad - kGap - pictureWidth);
      const left = Math.max(kPad, (width - pictureWidth - kGap - panelWidth) / 2);
      const pictureHeight = (pictureWidth * 3) / 4;
      place(monitor, left, Math.max(kPad, (height - pictureHeight) / 2), pictureWidth, pictureHeight);
      panelBox = [left + pictureWidth + kGap, kPad, panelWidth, height - 2 * kPad];
    } else {
      pictureWidth = Math.max(64, Math.min(width - 2 * kPad, ((height - 2 * kPad - kGap - kPanelHeight) * 4) / 3));
      const pictureHeight = (pictureWidth * 3) / 4;
      place(monitor, (width - pictureWidth) / 2, kPad, pictureWidth, pictureHeight);
      panelBox = [kPad, kPad + pictureHeight + kGap, width - 2 * kPad, height - 2 * kPad - kGap - pictureHeight];
    }
    place(panel, ...panelBox);
    PlaceView(panelBox[2], panelBox[3]);
    FitMonitor();
    FitText();
  }

  // The palette view's side: the panel's height less what else it holds;
  // the arrangement (`under` or `beside` its caption) that gives the larger.
  function PlaceView(panelWidth, panelHeight) {
    HoldEnd();
    const others = [...panel.children].filter((child) => child !== view && child !== snapshotList);
    const reserve = snapshotList.dataset.reserve ? 4 * 18 : 0;
    const gaps = 8 * (panel.children.length - 1);
    const room = (arrangement) => {
      view.dataset.arrangement = arrangement;
      paletteBox.style.width = paletteBox.style.height = '0px';
      const used = others.reduce((sum, child) => sum + child.getBoundingClientRect().height, 0) + reserve + gaps;
      const free = panelHeight - used;
      if (arrangement === 'under') return Math.min(panelWidth, free - $('view-caption').getBoundingClientRect().height - 4);
      return Math.min(Math.floor(panelWidth / 2), free);
    };
    const under = room('under'), beside = room('beside');
    const arrangement = under >= beside ? 'under' : 'beside';
    view.dataset.arrangement = arrangement;
    const side = Math.floor(Math.max(kViewMin, Math.min(arrangement === 'under' ? under : beside, panelWidth)));
    paletteBox.style.width = paletteBox.style.height = `${side}px`;
  }

  // The end's box is held open as tall as it is at its fullest: the
  // longest status, both buttons and the shared link.
  function HoldEnd() {
    const saved = [statusLine.textContent, againButton.hidden, shareLink.hidden, shareLink.textContent];
    endBox.style.minHeight = '';
    statusLine.textContent = 'The program ended with status 255, the code of the last key read.';
    againButton.hidden = shareLink.hidden = false;
    shareLink.textContent = location.href;
    endBox.style.minHeight = `${endBox.getBoundingClientRect().height}px`;
    [statusLine.textContent, againButton.hidden, shareLink.hidden, shareLink.textContent] = saved;
  }

  function FitMonitor() {
    const ratio = window.devicePixelRatio || 1;
    const box = monitor.getBoundingClientRect();
    const deviceWidth = Math.max(1, Math.round(box.width * ratio)), deviceHeight = Math.max(1, Math.round(box.height * ratio));
    picture.style.imageRendering = browserScales ? 'auto' : '';
    if (browserScales) {
      Place(picture, box, 0, 0, deviceWidth, deviceHeight, ratio, shown.width * Math.ceil(deviceWidth / shown.width),
            shown.height * Math.ceil(deviceHeight / shown.height));
    } else {
      Place(picture, box, 0, 0, deviceWidth, deviceHeight, ratio);
    }
    const square = paletteBox.getBoundingClientRect();
    const side = Math.max(16, Math.floor(Math.min(square.width, square.height) * ratio));
    Place(palette, square, 0, 0, side, side, ratio);
    FitScreen(ratio);
  }

  // The one canvas as large as the picture and the view take together, on
  // whole device pixels, the ground between them painted once; cleared,
  // so both are drawn again (PageRedraw).
  function FitScreen(ratio) {
    screen.hidden = browserScales;
    if (browserScales) {
      pictureContext = pictureContext || picture.getContext('2d', { alpha: false });
      paletteContext = paletteContext || palette.getContext('2d', { alpha: false });
      pictureAt = { context: pictureContext, x: 0, y: 0 };
      viewAt = { context: paletteContext, x: 0, y: 0 };
      return;
    }
    const dots = (canvas) => {
      const box = canvas.getBoundingClientRect();
      return { left: Math.round(box.left * ratio), top: Math.round(box.top * ratio), width: canvas.width,
               height: canvas.height };
    };
    const parts = [dots(picture)];
    if (!view.hidden) parts.push(dots(palette));
    const left = Math.min(...parts.map((d) => d.left)), top = Math.min(...parts.map((d) => d.top));
    const right = Math.max(...parts.map((d) => d.left + d.width));
    const bottom = Math.max(...parts.map((d) => d.top + d.height));
    const box = stage.getBoundingClientRect();
    Place(screen, box, left / ratio - box.left, top / ratio - box.top, right - left, bottom - top, ratio);
    screenContext.fillStyle = '#161616';
    screenContext.fillRect(0, 0, screen.width, screen.height);
    screenContext.fillStyle = '#000';
    screenContext.fillRect(parts[0].left - left, parts[0].top - top, parts[0].width, parts[0].height);
    pictureAt = { context: screenContext, x: parts[0].left - left, y: parts[0].top - top };
    if (parts[1]) viewAt = { context: screenContext, x: parts[1].left - left, y: parts[1].top - top };
  }

  // The text layer's cells over the canvas's: 80 columns, 25 rows.
  let advance = 0;  // of the layer's font, per pixel of its size
  function FitText() {
    const box = monitor.getBoundingClientRect();
    if (!advance) {
      const context = document.createElement('canvas').getContext('2d');
      context.font = `100px ${getComputedStyle(textBox).fontFamily}`;
      advance = context.measureText('M').width / 100 || 0.6;
    }
    const cellWidth = box.width / 80, cellHeight = box.height / 25;
    const size = Math.min(cellHeight * 0.9, cellWidth / advance);
    Object.assign(textBox.style, { left: '0px', top: '0px', width: `${box.width}px`, height: `${box.height}px`,
                                   fontSize: `${size}px`, lineHeight: `${cellHeight}px`,
                                   letterSpacing: `${cellWidth - size * advance}px` });
  }

  // Where the browser scales: rows `first` to `last` of the source (all of
  // it by default) into the monitor, each blown up by the same whole number.
  function DrawMonitor(first = 0, last = shown.height - 1) {
    const scale = picture.height / shown.height, rows = last - first + 1;
    pictureContext.imageSmoothingEnabled = false;
    pictureContext.drawImage(source, 0, first, shown.width, rows, 0, first * scale, picture.width, rows * scale);
  }

  // The palette view: `frame` (RGBA, the cells clear) when it changed,
  // `colours` (RGBA, 256 entries) when they did, cells `pitch` dots apart
  // from (`left`, `top`), the last `gap` dots of each the frame's.
  const viewColours = new Uint32Array(256), viewDrawn = new Uint32Array(256);
  let viewLayout = null, viewInset = 0, viewMarked = -1;
  function DrawView(frame, colours, layout, marked) {
    const { side, left, top, pitch } = layout;
    if (colours) viewColours.set(new Uint32Array(colours.buffer, colours.byteOffset, 256));
    if (frame) {
      const bytes = new Uint8ClampedArray(frame.buffer, frame.byteOffset, frame.length);
      viewAt.context.putImageData(new ImageData(bytes, side, side), viewAt.x, viewAt.y);
      viewLayout = layout;
      viewMarked = marked;
      // The mark's width: its dots from the marked cell's corner inwards.
      viewInset = 0;
      if (marked >= 0 && pitch > 0) {
        const x = left + (marked % 16) * pitch, y = top + Math.floor(marked / 16) * pitch;
        while (viewInset < pitch && bytes[4 * ((y + viewInset) * side + x + viewInset) + 3] === 255) viewInset += 1;
      }
      viewDrawn.fill(0);  // never an opaque colour: every cell again
    }
    if (!viewLayout || viewLayout.pitch === 0) return;
    const { gap } = viewLayout, cell = viewLayout.pitch - gap;
    for (let entry = 0; entry < 256; entry += 1) {
      const colour = viewColours[entry];
      if (colour === viewDrawn[entry]) continue;
      viewDrawn[entry] = colour;
      viewAt.context.fillStyle = `rgb(${colour & 255},${(colour >> 8) & 255},${(colour >>> 16) & 255})`;
      const inset = entry === viewMarked ? viewInset : 0;
      viewAt.context.fillRect(viewAt.x + viewLayout.left + (entry % 16) * viewLayout.pitch + inset,
                              viewAt.y + viewLayout.top + Math.floor(entry / 16) * viewLayout.pitch + inset,
                              cell - 2 * inset, cell - 2 * inset);
    }
  }

  // A key as the key script writes it.
  const kScriptChars = { 13: 'enter', 27: 'esc', 32: 'space', 9: 'tab', 8: 'backspace', 44: 'comma', 64: 'at', 3: 'ctrl-c' };
  const kScriptScans = { 72: 'up', 80: 'down', 75: 'left', 77: 'right' };
  for (let n = 1; n <= 10; n += 1) kScriptScans[58 + n] = `f${n}`;
  function ScriptKey(packed) {
    const first = packed & 255, second = (packed >> 8) & 255, count = packed >> 16;
    if (count === 0) return 'pause';
    if (count === 1) return kScriptChars[first] || (first > 32 && first < 127 ? String.fromCharCode(first) : `#${first}`);
    // An extended key the script has no name for is written as F1, which
    // like it gives the program a 0 and then its scan code.
    return kScriptScans[second] || 'f1';
  }

  class Run {
    constructor(args) {
      this.args = args;
      this.keys = [];
      this.given = [];  // the keys the program took, each with its frame
      this.wake = null;
      this.wakeOnKey = false;
      this.speed = -1;
      this.isPaused = false;
      this.watching = false;  // the machine runs and its frames are shown
      this.over = false;
      this.status = null;
      this.error = null;
      this.snapshots = new Map();  // the query string's, by file name
      this.marked = -1;
      this.markedAsked = -1;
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
    // For the tests: the canvas the picture is drawn into and where in it.
    get pictureArea() {
      return { canvas: pictureAt.context.canvas.id, x: pictureAt.x, y: pictureAt.y, width: picture.width,
               height: picture.height };
    }
    nextKey(frame) {
      if (!this.keys.length) return -1;
      const packed = this.keys.shift();
      this.given.push({ packed, frame });
      return packed;
    }
    takeSpeed() {
      const speed = this.speed;
      this.speed = -1;
      return speed;
    }
    viewSide() { return view.hidden ? 0 : palette.width; }
    monitorSize() { return browserScales ? 0 : (picture.width << 16) | picture.height; }
    markedEntry() {
      this.markedAsked = this.marked;
      return this.marked;
    }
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
          pictureAt.context.putImageData(pixels, pictureAt.x, pictureAt.y, 0, first, width, count);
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
      if (layout.side === palette.width && (viewFrame || viewColours)) {
        DrawView(viewFrame, viewColours, layout, this.markedAsked);
      }
      this.describe();
    }
    paused(on) {
      this.isPaused = on;
      pauseButton.textContent = on ? 'Resume' : 'Pause';
      pauseButton.setAttribute('aria-pressed', on ? 'true' : 'false');
      if (this.over) return;
      statusLine.textContent = on ? 'Paused: the next key goes on.' : '';
      againButton.hidden = true;
      shareLink.hidden = true;
      if (on) delete endBox.dataset.off;
      else endBox.dataset.off = '';
    }
    mode(mode) {
      this.watching = true;
      const graphics = mode === 0x13;
      document.body.dataset.mode = graphics ? 'graphics' : 'text';
      if (graphics) {
        textBox.textContent = '';
        hint.dataset.off = '';
        announce.textContent = 'Graphics on: a fan of lines is drawn once; then only the palette changes, and the ' +
            'colours travel along the lines.';
      } else {
        announce.textContent = 'The text screen.';
      }
    }
    // The text screen's rows, as text: only the rows that changed are
    // touched, so a screen reader reads out what is new.
    textRows(text) {
      if (document.body.dataset.mode !== 'text') return;
      const rows = text.split('\n').slice(0, 25);
      while (textBox.children.length < rows.length) textBox.append(document.createElement('span'));
      rows.forEach((row, i) => {
        const line = textBox.children[i];
        if (line.textContent !== `${row}\n`) line.textContent = `${row}\n`;
      });
    }
    snapshot(frame, name, bytes, type) {
      if (frame < 0) {
        savedCount += 1;
        Download(bytes, `palette-demo-${String(savedCount).padStart(3, '0')}.png`);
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
      this.paused(false);
      statusLine.textContent = `The program ended with status ${status}` +
          (message ? `: ${message}.` : status <= 255 ? ', the code of the last key read.' : '.');
      againButton.hidden = false;
      delete endBox.dataset.off;
    }
    refused(error) {
      this.over = true;
      this.error = error;
      this.status = 64;
      ShowMessage('The query string was refused', `${error}\n\n` +
                  'Nothing was run (the command line would end with status 64).', true);
    }
    usage(text) {
      this.over = true;
      ShowMessage(text.startsWith('palette-demo ') ? 'Version' : 'Options of the query string', text, false);
    }

    // The page's side.
    press(packed) {
      if (this.over) return;
      hint.dataset.off = '';
      this.keys.push(packed);
      if (this.wake && this.wakeOnKey) this.wake();
    }
    setSpeed(value) {
      this.speed = value === 'max' ? 0 : Number(value);
      if (this.wake) this.wake();
    }
    describe() {
      if (!this.pointing) {
        if (entryInfo.textContent !== kPointHint) entryInfo.textContent = kPointHint;
        return;
      }
      if (!this.dac) return;
      let index = this.pointing.entry, where = '';
      if (this.pointing.at) {
        const { x, y } = PixelAt(this.pointing.at);
        index = this.indexAt(this.pointing.at);
        where = `Pixel ${x}, ${y}: `;
      }
      if (index < 0) {
        entryInfo.textContent = kPointHint;
        return;
      }
      const r = this.dac[3 * index], g = this.dac[3 * index + 1], b = this.dac[3 * index + 2];
      entryInfo.textContent = `${where}entry ${index}: red ${r}, green ${g}, blue ${b} (of 63)`;
    }
    point(pointing) {
      this.pointing = pointing;
      const entry = pointing ? (pointing.at ? this.indexAt(pointing.at) : pointing.entry) : -1;
      if (entry !== this.marked) {
        this.marked = entry;
        if (this.wake) this.wake();
      }
      this.describe();
    }
    // The entry of the pixel at `at` (fractions of the picture's width and height).
    indexAt(at) {
      const { x, y } = PixelAt(at);
      if (!this.indices || x < 0 || y < 0 || x >= shown.width || y >= shown.height) return -1;
      return this.indices[y * shown.width + x];
    }
    // The query string that replays this run: each key the program took, at
    // its frame, and the speed it ends at. At maximum speed the replay is the
    // run frame for frame; in real time the fan's drawing and the fades take
    // the host's time, which the frames of another run need not match.
    shareQuery() {
      // A run from a key script took no keys from the page: its script.
      const scripted = this.args.find((arg) => arg.startsWith('--keys='));
      const script = scripted ? scripted.slice('--keys='.length) :
          this.given.map(({ packed, frame }) => `${ScriptKey(packed)}@${frame}`).join(',');
      const speed = speedSelect.value === '1' ? '' : `&speed=${speedSelect.value}`;
      return `?keys=${encodeURIComponent(script).replace(/%2C/g, ',').replace(/%40/g, '@')}${speed}`;
    }
  }

  // The refused query string, the options or the version, in place of the
  // demonstration, with the way back to it.
  function ShowMessage(title, text, refusal) {
    document.body.dataset.page = 'message';
    stage.hidden = true;
    $('message').hidden = false;
    $('message-title').textContent = title;
    $('message-text').textContent = text;
    $('message-text').className = refusal ? 'refusal' : '';
    $('back').href = location.pathname;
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
  let run = null, program = null, savedCount = 0;
  const query = ReadQuery();
  if (query.snapshots) snapshotList.dataset.reserve = '';

  // The speed a run has as the control shows it; one not in the list is
  // added to it. A factor is read only when written as the program reads
  // it (decimal digits with an optional fraction): Number() also takes
  // hexadecimal, exponents and spaces, which the program refuses.
  function ShowSpeed(speed) {
    const factor = /^[0-9]+(\.[0-9]+)?$/.test(speed) ? Number(speed) : 0;
    const value = speed === 'max' ? 'max' : factor > 0 ? String(factor) : '1';
    if (![...speedSelect.options].some((option) => option.value === value)) {
      const option = new Option(value, value);
      const after = [...speedSelect.options].find((o) => o.value === 'max' || Number(o.value) > Number(value));
      speedSelect.insertBefore(option, value === 'max' ? null : after || null);
    }
    speedSelect.value = value;
  }

  function Start(speed = query.speed) {
    textBox.textContent = '';
    endBox.dataset.off = '';
    againButton.hidden = true;
    shareLink.hidden = true;
    statusLine.textContent = '';
    snapshotList.textContent = '';
    delete hint.dataset.off;
    const args = query.args ? [...query.args] : [];
    if (speed !== query.speed) {
      const at = args.findIndex((arg) => arg.startsWith('--speed='));
      args.splice(at < 0 ? args.length : at, at < 0 ? 0 : 1, `--speed=${speed}`);
    }
    run = new Run(args);
    window.paletteDemo = run;
    if (query.refusal) {
      run.refused(query.refusal);
      return;
    }
    if (speed !== null) ShowSpeed(speed);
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
  }

  // Keys: the same DOS codes as the window, for the program while its
  // monitor (or nothing) has the focus; a control that has it keeps its
  // own. Tab moves the focus unless the monitor has it, and Shift+Tab
  // always does, so no control is ever out of reach. Alt+Enter, Ctrl+F5 and
  // F12 are the page's.
  document.addEventListener('keydown', (event) => {
    const target = event.target;
    const atMonitor = target === monitor || monitor.contains(target);
    if (!atMonitor && target !== document.body && target !== document.documentElement) return;
    if (event.key === 'Tab' && (!atMonitor || event.shiftKey)) return;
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
        view.hidden = !view.hidden;
        const activity = $('activity');
        if (activity) activity.hidden = view.hidden;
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

  // The monitor shows that it has the focus, as a focus ring where the
  // keyboard brought it there and a quieter one after a click.
  monitor.addEventListener('focus', () => monitor.classList.add('focused'));
  monitor.addEventListener('blur', () => monitor.classList.remove('focused'));

  const kSpace = 32 | (1 << 16), kPause = 0;
  // A click or a tap on the picture presses Space, unless it ended a
  // selection of the text screen's text.
  monitor.addEventListener('click', () => {
    if (String(window.getSelection())) return;
    if (run && run.watching) run.press(kSpace);
  });

  function ToggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  }

  // Only a page whose machine ran has a frame to save.
  function SaveFrame() {
    if (program && run && run.watching) program._PageSaveFrame();
  }

  // A control clicked with the pointer gives the focus back to the monitor;
  // one pressed from the keyboard (no pointer, `detail` 0) keeps it.
  const Clicked = (action) => (event) => {
    action();
    if (event.detail > 0) monitor.focus({ preventScroll: true });
  };
  $('fullscreen').addEventListener('click', Clicked(ToggleFullScreen));
  $('snapshot').addEventListener('click', Clicked(SaveFrame));
  // A paused PC goes on at the next key, which does nothing else.
  pauseButton.addEventListener('click', Clicked(() => { if (run) run.press(run.isPaused ? kSpace : kPause); }));
  speedSelect.addEventListener('change', () => {
    if (run) run.setSpeed(speedSelect.value);
    monitor.focus({ preventScroll: true });
  });
  againButton.addEventListener('click', () => {
    Start(speedSelect.value);
    monitor.focus({ preventScroll: true });
  });
  shareButton.addEventListener('click', () => {
    if (!run) return;
    const address = `${location.origin}${location.pathname}${run.shareQuery()}`;
    shareLink.href = address;
    shareLink.textContent = address;
    shareLink.hidden = false;
    if (navigator.clipboard) navigator.clipboard.writeText(address).catch(() => {});
  });

  // Pointing: an entry of the palette view, or a pixel of the picture. A
  // tap points as a move of the mouse does; a mouse that leaves them clears
  // the readout, and a tap elsewhere does.
  function PointAtEntry(event) {
    if (!program || !run) return;
    const box = palette.getBoundingClientRect(), ratio = palette.width / box.width;
    run.point({ entry: program._PageViewEntryAt(Math.floor((event.clientX - box.left) * ratio),
                                                Math.floor((event.clientY - box.top) * ratio), palette.width) });
  }
  // A pixel is pointed at as a place in the picture, which is another pixel
  // when the mode changes.
  function PointAtPixel(event) {
    if (!run) return;
    const box = picture.getBoundingClientRect();
    run.point({ at: { x: (event.clientX - box.left) / box.width, y: (event.clientY - box.top) / box.height } });
  }
  const PixelAt = ({ x, y }) => ({ x: Math.floor(x * shown.width), y: Math.floor(y * shown.height) });
  for (const [element, Point] of [[palette, PointAtEntry], [monitor, PointAtPixel]]) {
    element.addEventListener('pointermove', Point);
    element.addEventListener('pointerdown', Point);
    element.addEventListener('pointerleave', (event) => { if (run && event.pointerType === 'mouse') run.point(null); });
  }
  document.addEventListener('pointerdown', (event) => {
    if (run && !palette.contains(event.target) && !monitor.contains(event.target)) run.point(null);
  });

  function Resize() {
    Layout();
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
  new ResizeObserver(Resize).observe(stage);
  // The one canvas does not scroll with the panel: it follows the view.
  // Scrolling the panel moves the palette view, not its size: the one
  // canvas follows it without laying the page out again.
  panel.addEventListener('scroll', () => {
    FitMonitor();
    if (program) program._PageRedraw();
  });
  window.addEventListener('resize', Resize);

  Layout();
  Start();
})();
