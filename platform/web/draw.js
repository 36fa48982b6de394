// The monitor's picture and the palette view on the page's canvases.
//
// How the picture reaches the monitor canvas, sharp at whole multiples with
// only the seams blended, as the window shows it. Where the browser
// composites in software (no GPU), smoothing a canvas costs it more than
// scaling the picture costs the program: the program scales the picture to
// the canvas's size in device pixels (page.cpp) and the browser shows the
// canvas dot for dot. With a GPU the browser scales: the picture at its own
// size is drawn blown up by whole multiples into a canvas at least as large
// as its place, which the browser brings down to it with smoothing.
// `#scale=page` or `#scale=browser` in the address chooses.
//
// Where a GPU draws the page, the page looks the colours up there
// (webgl.js), scaling as the program does, into a canvas of its own over the
// picture's place; where that cannot be, or its context is lost, the 2D
// path above. `#draw=webgl2` or `#draw=2d` chooses.
import { monitor, palette, paletteBox, panelBody, picture, screen, stage, textBox, view } from './elements.js';
import { ReadHash } from './query.js';
import { CreateLookup } from './webgl.js';

const kForcedScale = (ReadHash() || {}).scale, kForcedDraw = (ReadHash() || {}).draw;

export const drawing = {
  browserScales: kForcedScale ? kForcedScale === 'browser' : false,
  lookup: null,  // the GPU's lookup (webgl.js), where it draws the picture
  glCanvas: null,  // its canvas
  shown: { width: 320, height: 200 },  // the picture's own size
  // Where the picture and the palette view are drawn: a context and the
  // place in its canvas; for the view also the part of it in sight.
  pictureAt: null,
  viewAt: null,
};

const source = document.createElement('canvas');
const sourceContext = source.getContext('2d');
// Where the program scales, the picture and the palette view are drawn
// into one opaque canvas under both, each in its place: without a GPU a
// second canvas that changes at each frame costs the compositor more than
// all the picture's dots. The #picture and #palette canvases are then never
// drawn (a canvas without a context is transparent) and only give the
// places, the sizes and the pointer's target. Where the browser scales,
// each is drawn into its own.
const screenContext = screen.getContext('2d', { alpha: false });
let pictureContext = null, paletteContext = null;  // made when the browser scales
drawing.pictureAt = { context: screenContext, x: 0, y: 0 };
drawing.viewAt = { context: screenContext, x: 0, y: 0, clip: null };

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

// The GPU's lookup in a canvas of its own over the picture's place; false
// where there is no WebGL2. A lost context falls back to the 2D path, the
// picture drawn again at once (`Redraw`).
let Redraw = () => {};
function UseWebGl() {
  const canvas = document.createElement('canvas');
  canvas.id = 'picture-gl';
  canvas.setAttribute('aria-hidden', 'true');
  const lookup = CreateLookup(canvas);
  if (!lookup) return false;
  canvas.addEventListener('webglcontextlost', (event) => {
    event.preventDefault();
    if (drawing.lookup !== lookup) return;
    drawing.lookup = null;
    drawing.glCanvas = null;
    canvas.remove();
    Redraw();
  });
  monitor.insertBefore(canvas, textBox);
  drawing.lookup = lookup;
  drawing.glCanvas = canvas;
  return true;
}

// Who draws the picture, chosen once: forced by the address, else by asking
// for WebGL, which takes a few tens of milliseconds, so the page asks after
// its first picture. `redraw` draws everything again; true when the way of
// drawing changed.
let drawingChosen = false;
export function ChooseDrawing(redraw, first) {
  Redraw = redraw;
  if (drawingChosen) return false;
  if (kForcedDraw) {
    drawingChosen = true;
    return kForcedDraw === 'webgl2' && UseWebGl();
  }
  if (first) return false;
  drawingChosen = true;
  if (kForcedScale) return false;
  if (!HasGpu()) return false;
  if (UseWebGl()) return true;
  drawing.browserScales = true;
  return true;
}

// Sizes a canvas to `width` x `height` device pixels (its store
// `storeWidth` x `storeHeight`) and places it at `x`, `y` CSS pixels of its
// box, `box`, moved to the nearest whole device pixel.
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

// The canvases to the monitor's and the palette view's places and sizes.
export function FitMonitor() {
  const ratio = window.devicePixelRatio || 1;
  const box = monitor.getBoundingClientRect();
  const deviceWidth = Math.max(1, Math.round(box.width * ratio)), deviceHeight = Math.max(1, Math.round(box.height * ratio));
  const { browserScales, shown, lookup, glCanvas } = drawing;
  for (const canvas of glCanvas ? [picture, glCanvas] : [picture]) {
    canvas.style.imageRendering = browserScales ? 'auto' : '';
    if (browserScales) {
      Place(canvas, box, 0, 0, deviceWidth, deviceHeight, ratio, shown.width * Math.ceil(deviceWidth / shown.width),
            shown.height * Math.ceil(deviceHeight / shown.height));
    } else {
      Place(canvas, box, 0, 0, deviceWidth, deviceHeight, ratio);
    }
  }
  if (lookup) {
    lookup.resize(shown.width, shown.height, glCanvas.width, glCanvas.height);
    lookup.draw();
  }
  const square = paletteBox.getBoundingClientRect();
  const side = Math.max(16, Math.floor(Math.min(square.width, square.height) * ratio));
  Place(palette, square, 0, 0, side, side, ratio);
  FitScreen(ratio);
}

// The one canvas as large as the picture and the part of the view in sight
// take together, on whole device pixels, the ground between them painted
// once; cleared, so both are drawn again (PageRedraw). The view is drawn
// only where the panel's body shows it, so that scrolled away it draws
// over nothing.
function FitScreen(ratio) {
  const own = drawing.browserScales || drawing.lookup;
  screen.hidden = !!own;
  if (drawing.lookup) {
    paletteContext = paletteContext || palette.getContext('2d', { alpha: false });
    drawing.viewAt = { context: paletteContext, x: 0, y: 0, clip: null };
    return;
  }
  if (own) {
    pictureContext = pictureContext || picture.getContext('2d', { alpha: false });
    paletteContext = paletteContext || palette.getContext('2d', { alpha: false });
    drawing.pictureAt = { context: pictureContext, x: 0, y: 0 };
    drawing.viewAt = { context: paletteContext, x: 0, y: 0, clip: null };
    return;
  }
  const dots = (canvas) => {
    const box = canvas.getBoundingClientRect();
    return { left: Math.round(box.left * ratio), top: Math.round(box.top * ratio), width: canvas.width,
             height: canvas.height };
  };
  const parts = [dots(picture)];
  let seen = null;
  if (!view.hidden) {
    const whole = dots(palette), body = panelBody.getBoundingClientRect();
    const left = Math.max(whole.left, Math.ceil(body.left * ratio));
    const top = Math.max(whole.top, Math.ceil((body.top + panelBody.clientTop) * ratio));
    const right = Math.min(whole.left + whole.width, Math.floor((body.left + panelBody.clientLeft + panelBody.clientWidth) * ratio));
    const bottom = Math.min(whole.top + whole.height, Math.floor((body.top + panelBody.clientTop + panelBody.clientHeight) * ratio));
    if (right > left && bottom > top) {
      seen = { whole, left, top, width: right - left, height: bottom - top };
      parts.push(seen);
    }
  }
  const left = Math.min(...parts.map((d) => d.left)), top = Math.min(...parts.map((d) => d.top));
  const right = Math.max(...parts.map((d) => d.left + d.width));
  const bottom = Math.max(...parts.map((d) => d.top + d.height));
  const box = stage.getBoundingClientRect();
  Place(screen, box, left / ratio - box.left, top / ratio - box.top, right - left, bottom - top, ratio);
  screenContext.fillStyle = '#161616';
  screenContext.fillRect(0, 0, screen.width, screen.height);
  screenContext.fillStyle = '#000';
  screenContext.fillRect(parts[0].left - left, parts[0].top - top, parts[0].width, parts[0].height);
  drawing.pictureAt = { context: screenContext, x: parts[0].left - left, y: parts[0].top - top };
  // The view's place, and the part of it in sight, in its own dots.
  drawing.viewAt = seen
    ? { context: screenContext, x: seen.whole.left - left, y: seen.whole.top - top,
        clip: { x: seen.left - seen.whole.left, y: seen.top - seen.whole.top, width: seen.width, height: seen.height } }
    : { context: screenContext, x: 0, y: 0, clip: { x: 0, y: 0, width: 0, height: 0 } };
}

// Where the browser scales: rows `first` to `last` of the source (all of it
// by default) into the monitor, each blown up by the same whole number.
export function DrawMonitor(first = 0, last = drawing.shown.height - 1) {
  const { shown } = drawing;
  if (!pictureContext || source.width !== shown.width) return;
  const scale = picture.height / shown.height, rows = last - first + 1;
  pictureContext.imageSmoothingEnabled = false;
  pictureContext.drawImage(source, 0, first, shown.width, rows, 0, first * scale, picture.width, rows * scale);
}

// The picture as the program hands it (RGBA, `width` x `height`), of
// which `count` rows from `first` changed; false where it was made for
// another size of canvas than the monitor's now (a resize on the way).
export function DrawPicture(rgba, width, height, first, count) {
  const { browserScales, shown, pictureAt } = drawing;
  const scaledHere = browserScales && width === shown.width && height === shown.height;
  if (!scaledHere && (browserScales || width !== picture.width || height !== picture.height)) return false;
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
  return true;
}

// Where the GPU looks the colours up: rows `first` to `first + count - 1`
// of `indices` (the picture's own size) that changed, and `colours` (RGBA,
// 256) when they did; the picture drawn again.
export function DrawIndices(indices, first, count, colours) {
  const { lookup, glCanvas, shown } = drawing;
  lookup.resize(shown.width, shown.height, glCanvas.width, glCanvas.height);
  lookup.rows(indices, first, count);
  if (colours) lookup.colours(colours);
  lookup.draw();
}

// For the tests: the picture's dots as drawn, RGBA, and their size.
export function ReadPicture() {
  const { lookup, glCanvas, pictureAt } = drawing;
  if (lookup) return { width: glCanvas.width, height: glCanvas.height, data: lookup.read() };
  const { width, height } = picture;
  return { width, height, data: pictureAt.context.getImageData(pictureAt.x, pictureAt.y, width, height).data };
}

// The palette view: `frame` (RGBA, the cells clear) when it changed,
// `colours` (RGBA, 256 entries) when they did, cells `pitch` dots apart
// from (`left`, `top`), the last `gap` dots of each the frame's; only its
// part in sight.
const viewColours = new Uint32Array(256), viewDrawn = new Uint32Array(256);
let viewLayout = null, viewInset = 0, viewMarked = -1;
export function DrawView(frame, colours, layout, marked) {
  const { side, left, top, pitch } = layout;
  const { context, x: viewX, y: viewY } = drawing.viewAt;
  const clip = drawing.viewAt.clip || { x: 0, y: 0, width: side, height: side };
  if (colours) viewColours.set(new Uint32Array(colours.buffer, colours.byteOffset, 256));
  if (frame) {
    const bytes = new Uint8ClampedArray(frame.buffer, frame.byteOffset, frame.length);
    if (clip.width > 0 && clip.height > 0) {
      context.putImageData(new ImageData(bytes, side, side), viewX, viewY, clip.x, clip.y, clip.width, clip.height);
    }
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
  if (!viewLayout || viewLayout.pitch === 0 || clip.width <= 0 || clip.height <= 0) return;
  const { gap } = viewLayout, cell = viewLayout.pitch - gap;
  context.save();
  context.beginPath();
  context.rect(viewX + clip.x, viewY + clip.y, clip.width, clip.height);
  context.clip();
  for (let entry = 0; entry < 256; entry += 1) {
    const colour = viewColours[entry];
    if (colour === viewDrawn[entry]) continue;
    viewDrawn[entry] = colour;
    context.fillStyle = `rgb(${colour & 255},${(colour >> 8) & 255},${(colour >>> 16) & 255})`;
    const inset = entry === viewMarked ? viewInset : 0;
    context.fillRect(viewX + viewLayout.left + (entry % 16) * viewLayout.pitch + inset,
                     viewY + viewLayout.top + Math.floor(entry / 16) * viewLayout.pitch + inset,
                     cell - 2 * inset, cell - 2 * inset);
  }
  context.restore();
}
