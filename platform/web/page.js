// The page around the emulated PC (palette-demo.js and .wasm): it reads the
// address (query.js), lays the page out (layout.js), draws the monitor and
// the palette view (draw.js), runs the program (run.js), shares the run
// (share.js), and here keeps the controls, the keys and the pointer.
import { $, againButton, endBox, monitor, palette, paletteBox, panelBody, pauseButton, shareButton, shareLink,
         snapshotList, speedSelect, stage, statusLine, stepButtons, textBox, timeline, view } from './elements.js';
import { ChooseDrawing, DrawMonitor, FitMonitor, drawing } from './draw.js';
import { Layout, ReserveSnapshots } from './layout.js';
import { ReadQuery } from './query.js';
import { Run, ShowMessage } from './run.js';
import { ShareQuery } from './share.js';
import { DrawTimeline, StepKeyOf, TimelineKey, WatchTimeline } from './steps.js';

let compiled = null;  // the WebAssembly module, compiled once for every run
let run = null, program = null;
const query = ReadQuery();
ReserveSnapshots(query.snapshots || 0);

// The speed a run has as the control shows it; one not in the list is added
// to it. A factor is read only when written as the program reads it (decimal
// digits with an optional fraction): Number() also takes hexadecimal,
// exponents and spaces, which the program refuses.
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

// The canvases drawn again at their sizes now.
function Redraw() {
  if (drawing.browserScales && !drawing.lookup) DrawMonitor();
  if (program) program._PageRedraw();
}

function Resize() {
  Layout();
  Redraw();
  if (run && run.program) DrawTimeline(run, true);
}

function Start(speed = query.speed) {
  textBox.textContent = '';
  endBox.dataset.off = '';
  againButton.dataset.off = '';
  shareLink.hidden = true;
  statusLine.textContent = '';
  snapshotList.textContent = '';
  const args = query.args ? [...query.args] : [];
  if (speed !== query.speed) {
    const at = args.findIndex((arg) => arg.startsWith('--speed='));
    args.splice(at < 0 ? args.length : at, at < 0 ? 0 : 1, `--speed=${speed}`);
  }
  run = new Run(args, { Redraw: () => { Resize(); }, ShowMessage });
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
  }).then((instance) => {
    if (run !== thisRun) return;
    program = instance;
    run.program = instance;
    DrawTimeline(run);
  });
}

// Keys: the same DOS codes as the window, for the program unless the
// focused element uses them. A focused control keeps its keys (the speed
// list its arrows and letters, a button Enter and Space) until the visitor
// leaves it: Tab, or Esc (and Enter on the speed list), which hand the
// focus to the monitor. The palette view takes its arrows, Home, End, Page
// Up and Down and Esc. What an element does nothing with goes to the PC. Tab
// moves the focus unless the monitor has it, and Shift+Tab always does, so
// no control is ever out of reach. Alt+Enter, Ctrl+F5 and F12 are the
// page's.
function KeptBy(target, event) {
  if (!(target instanceof Element)) return false;
  if (target.matches('select, input, textarea')) return true;
  if (target.matches('button')) return event.key === 'Enter' || event.key === ' ';
  if (target.matches('a[href]')) return event.key === 'Enter';
  return false;
}
document.addEventListener('keydown', (event) => {
  const target = event.target;
  const atMonitor = target === monitor || monitor.contains(target);
  const control = target instanceof Element && target.matches('button, select, input, textarea, a[href]');
  if (control && (event.key === 'Escape' || (event.key === 'Enter' && target === speedSelect))) {
    event.preventDefault();
    monitor.focus({ preventScroll: true });
    return;
  }
  if (KeptBy(target, event)) return;
  if (target === paletteBox && MoveAlongView(event)) return;
  if (target === timeline && program && run && TimelineKey(run, event)) return;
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
  // While paused the arrows and the points step, and are no keys of the run.
  const step = StepKeyOf(event);
  if (step && run.isPaused) {
    event.preventDefault();
    run.step(step);
    return;
  }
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

// The palette view from the keyboard: the arrows move over its entries, 16
// to a row, Home and End go to the first and the last; true for a key it
// took.
let keyEntry = 0;
const kViewMoves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -16, ArrowDown: 16, Home: -256, End: 256,
                     PageUp: -64, PageDown: 64 };
function MoveAlongView(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return false;
  if (event.key === 'Escape') {
    event.preventDefault();
    monitor.focus({ preventScroll: true });
    return true;
  }
  if (!(event.key in kViewMoves)) return false;
  event.preventDefault();
  keyEntry = Math.min(255, Math.max(0, keyEntry + kViewMoves[event.key]));
  if (run) run.point({ entry: keyEntry, byKey: true });
  return true;
}
paletteBox.addEventListener('focus', () => { if (run) run.point({ entry: keyEntry, byKey: true }); });
paletteBox.addEventListener('blur', () => { if (run && run.pointing && run.pointing.byKey) run.point(null); });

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
// A speed chosen with the pointer hands the focus to the monitor; one
// chosen with the arrows leaves it on the list, for the next arrow.
let speedByPointer = false;
speedSelect.addEventListener('pointerdown', () => { speedByPointer = true; });
speedSelect.addEventListener('keydown', () => { speedByPointer = false; });
speedSelect.addEventListener('change', () => {
  if (run) run.setSpeed(speedSelect.value);
  if (speedByPointer) monitor.focus({ preventScroll: true });
  speedByPointer = false;
});
againButton.addEventListener('click', (event) => {
  if (againButton.dataset.off !== undefined) return;
  Start(speedSelect.value);
  if (event.detail > 0) monitor.focus({ preventScroll: true });
});
stepButtons.forEach((button, i) => {
  const how = [-2, -1, 1, 2][i];
  button.addEventListener('click', () => { if (run && run.isPaused) run.step(how); });
});
shareButton.addEventListener('click', () => {
  if (!run || !program) return;
  const pausedAt = run.isPaused && !run.over ? program._PageShownFrame() : -1;
  const address = `${location.origin}${location.pathname}${ShareQuery(run.args, run.runKeys(), speedSelect.value,
                                                                      pausedAt)}`;
  shareLink.href = address;
  shareLink.textContent = address;
  shareLink.hidden = false;
  if (navigator.clipboard) navigator.clipboard.writeText(address).catch(() => {});
});

// Pointing: an entry of the palette view, or a pixel of the picture. A tap
// points as a move of the mouse does; a mouse that leaves them clears the
// readout, and a tap elsewhere does.
function PointAtEntry(event) {
  if (!program || !run) return;
  const box = palette.getBoundingClientRect(), ratio = palette.width / box.width;
  const entry = program._PageViewEntryAt(Math.floor((event.clientX - box.left) * ratio),
                                         Math.floor((event.clientY - box.top) * ratio), palette.width);
  if (entry >= 0) keyEntry = entry;
  run.point({ entry });
}
// A pixel is pointed at as a place in the picture, which is another pixel
// when the mode changes.
function PointAtPixel(event) {
  if (!run) return;
  const box = $('picture').getBoundingClientRect();
  run.point({ at: { x: (event.clientX - box.left) / box.width, y: (event.clientY - box.top) / box.height } });
}
for (const [element, Point] of [[palette, PointAtEntry], [monitor, PointAtPixel]]) {
  element.addEventListener('pointermove', Point);
  element.addEventListener('pointerdown', Point);
  element.addEventListener('pointerleave', (event) => { if (run && event.pointerType === 'mouse') run.point(null); });
}
document.addEventListener('pointerdown', (event) => {
  if (run && !palette.contains(event.target) && !monitor.contains(event.target)) run.point(null);
});

new ResizeObserver(Resize).observe(stage);
// What stands above the palette view in the body moves it when it changes
// height (a font that came late).
new ResizeObserver(() => {
  FitMonitor();
  Redraw();
}).observe(panelBody.querySelector('header'));
window.addEventListener('resize', Resize);
// Scrolling the panel's body moves the palette view, not its size: where
// it is drawn into the one canvas, the canvas follows it without laying
// the page out again.
panelBody.addEventListener('scroll', () => {
  if (drawing.browserScales || drawing.lookup) return;
  FitMonitor();
  Redraw();
});

WatchTimeline(() => run);
ChooseDrawing(Resize, true);
Layout();
Start();
