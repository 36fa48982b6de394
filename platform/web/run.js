// A run of the program: the page's side of page.cpp's calls, and what the
// page keeps of the run (its keys, its status, its snapshots, what is
// pointed at). Each run is a fresh instance of the program;
// `window.paletteDemo` is the current run.
import { $, againButton, announce, caption, endBox, entryInfo, entryTold, hint, palette, pauseButton, shareLink,
         snapshotList, stage, statusLine, textBox, view } from './elements.js';
import { ChooseDrawing, DrawIndices, DrawPicture, DrawView, FitMonitor, ReadPicture, drawing } from './draw.js';
import { kCaptions, kHints, ShowLatestSnapshot } from './layout.js';
import { DownloadFrame } from './share.js';
import { DrawTimeline, ShowStepsOn } from './steps.js';

const kPauseKey = 0;  // PageMapKey's Pause

export const kPointHint = 'Point at an entry, or at a pixel of the picture, to see its colour.';

// The pixel of the picture at `at` (fractions of its width and height).
export const PixelAt = ({ x, y }) => ({ x: Math.floor(x * drawing.shown.width), y: Math.floor(y * drawing.shown.height) });

// The activity's stage bits (page_activity.cpp) as the caption to show.
function CaptionOf(stageBits) {
  if (document.body.dataset.mode !== 'graphics') return kCaptions.plain;
  const pixels = stageBits & 1, written = stageBits & 2, read = stageBits & 4;
  if (written && read && !pixels) return kCaptions.fading;
  if (written && !read && !pixels) return kCaptions.cycling;
  return kCaptions.plain;
}

export class Run {
  constructor(args, page) {
    this.args = args;
    this.page = page;  // what the run asks of the page: Redraw, ShowMessage
    this.keys = [];
    this.given = [];  // the keys the page handed the program, each with its frame
    this.program = null;  // the instance, once it runs
    this.pendingStep = 0;  // a step or a seek asked for before the pause came
    this.pendingSeek = -1;
    this.wake = null;
    this.wakeOnKey = false;
    this.speed = -1;
    this.isPaused = false;
    this.watching = false;  // the machine runs and its frames are shown
    this.sawGraphics = false;
    this.over = false;
    this.status = null;
    this.error = null;
    this.snapshots = new Map();  // the query string's, by file name
    this.marked = -1;
    this.markedAsked = -1;
    this.pointing = null;
    this.told = '';  // what the pointing readout last told a screen reader of
    this.indices = null;
    this.dac = null;
    this.viewLayout = null;  // for the tests: the palette view's cells as last drawn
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
  get scaling() { return drawing.browserScales ? 'browser' : 'page'; }
  // For the benchmark and the tests: who looks the colours up, 'webgl2' or '2d'.
  get drawing() { return drawing.lookup ? 'webgl2' : '2d'; }
  // For the tests: the picture's dots as drawn.
  readPicture() { return ReadPicture(); }
  // For the tests: the canvas the picture is drawn into and where in it.
  get pictureArea() {
    const { pictureAt } = drawing;
    return { canvas: pictureAt.context.canvas.id, x: pictureAt.x, y: pictureAt.y, width: $('picture').width,
             height: $('picture').height };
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
  monitorSize() {
    if (drawing.lookup) return -1;
    return drawing.browserScales ? 0 : ($('picture').width << 16) | $('picture').height;
  }
  markedEntry() {
    this.markedAsked = this.marked;
    return this.marked;
  }
  show(frame, rgba, width, height, first, count, indices, sourceWidth, sourceHeight, dac, colours, viewFrame,
       viewColours, layout) {
    this.frame = frame;
    this.indices = indices;
    this.dac = dac;
    const { shown } = drawing;
    if (shown.width !== sourceWidth || shown.height !== sourceHeight) {
      drawing.shown = { width: sourceWidth, height: sourceHeight };
      if (drawing.browserScales || drawing.lookup) FitMonitor();
    }
    let drawn = false;
    if (drawing.lookup) {
      drawn = count > 0 || !!colours;
      if (drawn) DrawIndices(indices, first, count, colours);
    } else {
      drawn = !!rgba && DrawPicture(rgba, width, height, first, count);
    }
    if (drawn) {
      this.pictures += 1;
      if (this.firstPictureMs === null) {
        this.firstPictureMs = performance.now();
        setTimeout(() => { if (ChooseDrawing(this.page.Redraw, false)) this.page.Redraw(); }, 500);
      }
      if (this.firstGraphicsMs === null && document.body.dataset.mode === 'graphics') {
        this.firstGraphicsMs = performance.now();
      }
    }
    if (layout.side === palette.width && (viewFrame || viewColours)) {
      this.viewLayout = layout;
      DrawView(viewFrame, viewColours, layout, this.markedAsked);
    }
    const activity = window.paletteActivity;
    const words = CaptionOf(activity ? activity.stage : 0);
    if (caption.textContent !== words) caption.textContent = words;
    this.describe();
    DrawTimeline(this);
  }
  paused(on) {
    ShowStepsOn(on && !this.over);
    if (on && (this.pendingStep || this.pendingSeek >= 0)) {
      const step = this.pendingStep, seek = this.pendingSeek;
      this.pendingStep = 0;
      this.pendingSeek = -1;
      // Once the program waits in its pause.
      setTimeout(() => { if (seek >= 0) this.seek(seek); else this.step(step); });
    }
    this.isPaused = on;
    pauseButton.textContent = on ? 'Resume' : 'Pause';
    pauseButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    if (this.over) return;
    statusLine.textContent = on ? 'Paused: the arrows step, another key goes on.' : '';
    againButton.dataset.off = '';
    shareLink.hidden = true;
    if (on) delete endBox.dataset.off;
    else endBox.dataset.off = '';
    if (on) DrawTimeline(this, true);
  }
  mode(mode) {
    const graphics = mode === 0x13;
    document.body.dataset.mode = graphics ? 'graphics' : 'text';
    if (graphics) {
      textBox.textContent = '';
      hint.textContent = kHints.graphics;
      announce.textContent = 'Graphics on: a fan of lines is drawn once; then only the palette changes, and the ' +
          'colours travel along the lines. A key moves the demonstration on.';
    } else if (this.sawGraphics) {
      hint.textContent = kHints.text;
      announce.textContent = 'The text screen.';
    } else {
      hint.textContent = kHints.intro;
      announce.textContent = 'A picture animated by its palette alone: the emulated PC shows its text screen. ' +
          'A key, or a tap on the picture, begins.';
    }
    this.watching = true;
    this.sawGraphics = this.sawGraphics || graphics;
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
      DownloadFrame(bytes);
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
    ShowLatestSnapshot();
  }
  ended(status, message) {
    this.over = true;
    this.status = status;
    this.paused(false);
    DrawTimeline(this, true);
    statusLine.textContent = `The program ended with status ${status}` +
        (message ? `: ${message}.` : status <= 255 ? ', the code of the last key read.' : '.');
    delete againButton.dataset.off;
    delete endBox.dataset.off;
    ShowLatestSnapshot();
  }
  refused(error) {
    this.over = true;
    this.error = error;
    this.status = 64;
    this.page.ShowMessage('The query string was refused', `${error}\n\n` +
                          'Nothing was run (the command line would end with status 64).', true);
  }
  usage(text) {
    this.over = true;
    this.page.ShowMessage(text.startsWith('palette-demo ') ? 'Version' : 'Options of the query string', text, false);
  }

  // The page's side.
  //
  // A step of the paused run (1 the next frame, -1 the one before, 2 and -2
  // by stage); `pausing`, a run going on is paused first and then stepped.
  step(how, pausing = false) {
    if (this.over || !this.program) return;
    if (!this.isPaused) {
      if (!pausing) return;
      this.pendingStep = how;
      this.press(kPauseKey);
      return;
    }
    this.ask(() => this.program._PageStep(how));
  }
  // A step or a seek asked of the program, which takes it where it stands
  // paused; the run may be on its way there still.
  ask(Asked, tries = 50) {
    if (this.over) return;
    if (Asked()) {
      if (this.wake) this.wake();
    } else if (tries > 0) {
      setTimeout(() => this.ask(Asked, tries - 1), 10);
    }
  }
  // The run to `frame`, paused there.
  seek(frame) {
    if (this.over || !this.program) return;
    if (!this.isPaused) {
      this.pendingSeek = frame;
      this.press(kPauseKey);
      return;
    }
    this.ask(() => this.program._PageSeek(frame));
  }
  // The run's keys as the program keeps them, each with its frame.
  runKeys() {
    const { program } = this;
    if (!program) return [];
    const keys = [];
    for (let i = 0, n = program._PageRunKeyCount(); i < n; i += 1) {
      keys.push({ packed: program._PageRunKey(i), frame: program._PageRunKeyFrame(i) });
    }
    return keys;
  }
  press(packed) {
    if (this.over) return;
    this.keys.push(packed);
    if (this.wake && this.wakeOnKey) this.wake();
  }
  setSpeed(value) {
    this.speed = value === 'max' ? 0 : Number(value);
    if (this.wake) this.wake();
  }
  // The readout of what is pointed at, its colour as it is now; a screen
  // reader is told it when another entry or pixel is pointed at, not when
  // the colour changes under the pointer.
  describe() {
    let text = kPointHint, target = '';
    if (this.pointing && this.dac) {
      let index = this.pointing.entry, where = '';
      if (this.pointing.at) {
        const { x, y } = PixelAt(this.pointing.at);
        index = this.indexAt(this.pointing.at);
        where = `Pixel ${x}, ${y}: `;
        target = `${x},${y}`;
      } else {
        target = `entry ${index}`;
      }
      if (index >= 0) {
        const r = this.dac[3 * index], g = this.dac[3 * index + 1], b = this.dac[3 * index + 2];
        text = `${where}entry ${index}: red ${r}, green ${g}, blue ${b} (of 63)`;
      } else {
        target = '';
      }
    }
    if (entryInfo.textContent !== text) entryInfo.textContent = text;
    if (target && target !== this.told) entryTold.textContent = text;
    this.told = target;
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
    const { shown } = drawing;
    if (!this.indices || x < 0 || y < 0 || x >= shown.width || y >= shown.height) return -1;
    return this.indices[y * shown.width + x];
  }
}

// The refused query string, the options or the version, in place of the
// demonstration, with the way back to it.
export function ShowMessage(title, text, refusal) {
  document.body.dataset.page = 'message';
  stage.hidden = true;
  $('message').hidden = false;
  $('message-title').textContent = title;
  $('message-text').textContent = text;
  $('message-text').className = refusal ? 'refusal' : '';
  $('back').href = location.pathname;
}
