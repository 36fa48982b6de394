// The page's layout. In a wide window the monitor stands at the left as the
// largest 4:3 box that leaves the panel its width; in a tall one it takes
// the whole width above the panel, leaving the panel at least its foot (the
// controls, the end of the run and the snapshots, always in view) and the
// smallest palette view. In the panel's body the palette view is as large
// as the heading and the readout leave (the frame's activity under them
// may need a scroll), under its caption where there is height for that,
// else beside it. Whatever changes its text as the run goes (the
// end, the pause button, the caption, the snapshots) is held at its fullest
// size from the start, so nothing moves as the run goes on.
import { caption, endBox, hint, monitor, panel, panelBody, panelFoot, paletteBox, pauseButton, shareLink,
         snapshotList, stage, statusLine, textBox, view } from './elements.js';
import { FitMonitor } from './draw.js';

const kPad = 12, kGap = 12, kPanelWidth = 300, kPanelMaxWidth = 560, kPanelHeight = 300, kViewMin = 120;
const kSnapshotRow = 18, kSnapshotRows = 3;

// The captions the view shows at the run's stages; its room is the longest's.
export const kCaptions = {
  plain: "The palette's 256 entries, 16 to a row.",
  cycling: "The palette's 256 entries, 16 to a row. Watch entries 1 to 200 travel while not one pixel of the " +
           'picture is redrawn.',
  fading: "The palette's 256 entries, 16 to a row. Each is read back and written a step on: the picture fades " +
          'while not one pixel of it is redrawn.',
};

// The hint under the heading at the run's stages; its room is the longest's.
export const kHints = {
  intro: 'Press any key, or tap the picture, to begin.',
  graphics: 'A key, or a tap on the picture, moves the demonstration on.',
  text: 'A key, or a tap on the picture, goes on.',
};

// The room the snapshot list keeps: a row for each the query string asks
// for, up to a few; none for none.
export function ReserveSnapshots(count) {
  snapshotList.hidden = count === 0;
  snapshotList.style.height = `${Math.min(count, kSnapshotRows) * kSnapshotRow}px`;
}

export function Layout() {
  const width = stage.clientWidth, height = stage.clientHeight;
  const place = (element, left, top, w, h) => Object.assign(element.style, {
    left: `${left}px`, top: `${top}px`, width: `${w}px`, height: `${h}px` });
  HoldFoot();
  let panelBox;
  if (width > height) {
    const pictureWidth = Math.max(64, Math.min(width - 2 * kPad - kGap - kPanelWidth, ((height - 2 * kPad) * 4) / 3));
    const panelWidth = Math.min(kPanelMaxWidth, width - 2 * kPad - kGap - pictureWidth);
    const left = Math.max(kPad, (width - pictureWidth - kGap - panelWidth) / 2);
    const pictureHeight = (pictureWidth * 3) / 4;
    place(monitor, left, Math.max(kPad, (height - pictureHeight) / 2), pictureWidth, pictureHeight);
    panelBox = [left + pictureWidth + kGap, kPad, panelWidth, height - 2 * kPad];
  } else {
    // The foot's height at the panel's width.
    panel.style.width = `${width - 2 * kPad}px`;
    const least = Math.max(kPanelHeight, panelFoot.getBoundingClientRect().height + 8 + kViewMin);
    const pictureWidth = Math.max(64, Math.min(width - 2 * kPad, ((height - 2 * kPad - kGap - least) * 4) / 3));
    const pictureHeight = (pictureWidth * 3) / 4;
    place(monitor, (width - pictureWidth) / 2, kPad, pictureWidth, pictureHeight);
    panelBox = [kPad, kPad + pictureHeight + kGap, width - 2 * kPad, height - 2 * kPad - kGap - pictureHeight];
  }
  place(panel, ...panelBox);
  PlaceView();
  FitMonitor();
  FitText();
}

// The palette view's side: the body's height less the heading and the
// readout; the arrangement (`under` or `beside` its caption) that gives the
// larger.
function PlaceView() {
  HoldText(hint, Object.values(kHints));
  const bodyWidth = panelBody.clientWidth, bodyHeight = panelBody.clientHeight;
  const others = [...panelBody.children].filter((child) => child !== view && child.id !== 'activity' &&
                                                            getComputedStyle(child).position !== 'absolute');
  const gaps = 8 * others.length;
  const room = (arrangement) => {
    view.dataset.arrangement = arrangement;
    paletteBox.style.width = paletteBox.style.height = '0px';
    HoldCaption();
    const used = others.reduce((sum, child) => sum + child.getBoundingClientRect().height, 0) + gaps;
    const free = bodyHeight - used;
    if (arrangement === 'under') return Math.min(bodyWidth, free - caption.getBoundingClientRect().height - 4);
    return Math.min(Math.floor(bodyWidth / 2), free);
  };
  const under = room('under'), beside = room('beside');
  const arrangement = under >= beside ? 'under' : 'beside';
  view.dataset.arrangement = arrangement;
  HoldCaption();
  const side = Math.floor(Math.max(kViewMin, Math.min(arrangement === 'under' ? under : beside, bodyWidth)));
  paletteBox.style.width = paletteBox.style.height = `${side}px`;
}

// Holds `element` as tall as it is with each of `texts` in turn, its own
// text kept.
function HoldText(element, texts) {
  const saved = element.textContent;
  element.style.minHeight = '';
  let tallest = 0;
  for (const text of texts) {
    element.textContent = text;
    tallest = Math.max(tallest, element.getBoundingClientRect().height);
  }
  element.textContent = saved;
  element.style.minHeight = `${tallest}px`;
}

function HoldCaption() {
  HoldText(caption, Object.values(kCaptions));
}

// The foot as tall as it is at its fullest: the end with the longest status,
// both buttons and the shared link; the pause button as wide as its longer
// label.
function HoldFoot() {
  const saved = [endBox.dataset.off, shareLink.hidden, shareLink.textContent];
  shareLink.hidden = false;
  shareLink.textContent = location.href;
  HoldText(statusLine, ['The program ended with status 255, the code of the last key read.',
                        'Paused at frame 99999: cycling: the arrows step, another key goes on.']);
  endBox.style.minHeight = '';
  endBox.style.minHeight = `${endBox.getBoundingClientRect().height}px`;
  [endBox.dataset.off, shareLink.hidden, shareLink.textContent] = saved;
  if (saved[0] === undefined) delete endBox.dataset.off;
  const label = pauseButton.textContent;
  pauseButton.style.minWidth = '';
  let widest = 0;
  for (const text of ['Pause', 'Resume']) {
    pauseButton.textContent = text;
    widest = Math.max(widest, pauseButton.getBoundingClientRect().width);
  }
  pauseButton.textContent = label;
  pauseButton.style.minWidth = `${widest}px`;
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

// The latest of the snapshots in view.
export function ShowLatestSnapshot() {
  snapshotList.scrollTop = snapshotList.scrollHeight;
}
