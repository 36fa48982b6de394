// Frame by frame: the step keys and buttons, and the timeline of the whole
// run, a slider of its frames. The run stands paused in the program
// (platform/pc/run.h) while it is stepped: a step or a seek is asked of it
// (page.cpp's PageStep, PageSeek), and the frame it stands at is shown as
// any frame is.
import { statusLine, stepButtons, timeline, timelineCanvas } from './elements.js';

// The step a key gives while paused: 1 the next frame, -1 the one before, 2
// and -2 by stage; 0 for none. Shift+. and Shift+, are > and <.
export function StepKeyOf(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return 0;
  switch (event.key) {
    case 'ArrowRight': return event.shiftKey ? 2 : 1;
    case 'ArrowLeft': return event.shiftKey ? -2 : -1;
    case '.': return 1;
    case ',': return -1;
    case '>': return 2;
    case '<': return -2;
    default: return 0;
  }
}

// A C string of the program's memory.
function StringAt(program, at) {
  let end = at;
  while (program.HEAPU8[end]) end += 1;
  return String.fromCharCode(...program.HEAPU8.subarray(at, end));
}

// The slider's value in words: "Frame 330 of 812: cycling".
export function FrameWords(run, frame) {
  const { program } = run;
  const count = program._PageFrameCount();
  const stage = frame >= 0 && frame < count ? StringAt(program, program._PageStageName(frame)) : '';
  return `Frame ${frame} of ${Math.max(count - 1, 0)}${stage ? `: ${stage}` : ''}`;
}

let drawnAt = 0, drawTimer = null;
// The timeline drawn again: at once while paused, else a few times a second.
export function DrawTimeline(run, now = false) {
  const { program } = run;
  if (!program) return;
  if (!now && !run.isPaused && performance.now() - drawnAt < 250) {
    if (!drawTimer) drawTimer = setTimeout(() => { drawTimer = null; DrawTimeline(run, true); }, 250);
    return;
  }
  drawnAt = performance.now();
  const width = Math.max(1, Math.round(timeline.clientWidth)), height = Math.max(24, Math.round(timeline.clientHeight));
  if (timelineCanvas.width !== width) timelineCanvas.width = width;
  if (timelineCanvas.height !== height) timelineCanvas.height = height;
  const at = program._PageDrawTimeline(width, height);
  const image = new ImageData(new Uint8ClampedArray(program.HEAPU8.buffer, at, 4 * width * height).slice(), width, height);
  timelineCanvas.getContext('2d').putImageData(image, 0, 0);
  const frame = program._PageShownFrame(), count = program._PageFrameCount();
  const words = FrameWords(run, frame);
  timeline.setAttribute('aria-valuemax', String(Math.max(count - 1, 0)));
  timeline.setAttribute('aria-valuenow', String(Math.max(frame, 0)));
  timeline.setAttribute('aria-valuetext', words);
  if (run.isPaused && !run.over) {
    const paused = `Paused at ${words.replace(/^Frame/, 'frame').replace(/ of \d+/, '')}: the arrows step, another key goes on.`;
    if (statusLine.textContent !== paused) statusLine.textContent = paused;
  }
}

// The step buttons can be pressed while paused.
export function ShowStepsOn(on) {
  for (const button of stepButtons) button.setAttribute('aria-disabled', on ? 'false' : 'true');
}

// The timeline's own keys: the arrows step, the Page keys go by stage, Home
// and End to the first and the furthest frame. A run going on is paused
// first. True for a key it took.
export function TimelineKey(run, event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return false;
  const steps = { ArrowRight: 1, ArrowUp: 1, ArrowLeft: -1, ArrowDown: -1, PageUp: 2, PageDown: -2 };
  if (event.key in steps) {
    event.preventDefault();
    run.step(steps[event.key], true);
    return true;
  }
  if (event.key === 'Home' || event.key === 'End') {
    event.preventDefault();
    run.seek(event.key === 'Home' ? 0 : run.program._PageFrameCount() - 1);
    return true;
  }
  return false;
}

// A click, a tap or a drag on the timeline goes to the frame under it.
function FrameAtPointer(run, event) {
  const box = timelineCanvas.getBoundingClientRect();
  const count = run.program._PageFrameCount();
  const x = Math.min(Math.max((event.clientX - box.left) / box.width, 0), 1);
  return Math.min(count - 1, Math.max(0, Math.floor(x * count)));
}
export function WatchTimeline(getRun) {
  let dragging = false;
  const seek = (event) => {
    const run = getRun();
    if (!run || !run.program || run.over) return;
    run.seek(FrameAtPointer(run, event));
  };
  timeline.addEventListener('pointerdown', (event) => {
    dragging = true;
    timeline.setPointerCapture(event.pointerId);
    seek(event);
  });
  timeline.addEventListener('pointermove', (event) => { if (dragging) seek(event); });
  const stop = () => { dragging = false; };
  timeline.addEventListener('pointerup', stop);
  timeline.addEventListener('pointercancel', stop);
}
