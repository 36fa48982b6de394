// The frame's activity beside the palette view: what the program did to the
// emulated PC in the frame on the monitor, as page_activity.cpp hands it
// over. The counts are a table and a sentence; a screen reader is told the
// sentence when the stage changes (the kinds of work a frame does), not
// every frame, and not at the page's first frame (the page says what it is
// then). The strip chart is a canvas of one column a frame. The sentence
// keeps the room of the tallest it has been at the panel's width, so that
// nothing under it moves when it grows a line.
'use strict';

(() => {
  const kStripWidth = 256, kStripHeight = 64;  // the strip's store: the frames the machine keeps
  const style = document.createElement('style');
  style.textContent = `
    #activity { font-variant-numeric: tabular-nums; container-type: inline-size; }
    #activity-sentence { margin: 0 0 6px; min-height: 2.8em; }
    #activity dt, #activity dd { white-space: nowrap; }
    #activity dl { display: grid; grid-template-columns: repeat(2, auto auto); gap: 0 8px; margin: 0;
                   font-size: 13px; line-height: 1.3; justify-content: start; }
    #activity dl div { display: contents; }
    #activity dt { color: var(--dim, #8a8a8a); grid-row: var(--row); grid-column: var(--column); }
    #activity dd { grid-row: var(--row); grid-column: calc(var(--column) + 1); }
    @container (max-width: 24em) {
      #activity dl { grid-template-columns: auto auto; }
      #activity dt, #activity dd { grid-row: auto; grid-column: auto; }
    }
    #activity dt.sub { padding-left: 1em; }
    #activity dd { margin: 0 10px 0 0; text-align: right; }
    #activity-strip { position: static; display: block; width: 100%; aspect-ratio: 5; margin-top: 8px;
                      image-rendering: pixelated; }
    #activity-legend { margin: 2px 0 0; font-size: 13px; color: var(--dim, #8a8a8a); }
    #activity-legend span { white-space: nowrap; }
    #activity-legend span::before { content: ''; display: inline-block; width: 0.8em; height: 0.8em;
                                    margin: 0 4px 0 6px; background: var(--swatch); }
    #activity-legend span:first-child::before { margin-left: 0; }
    .activity-told { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%);
                     white-space: nowrap; }`;
  document.head.append(style);

  const box = document.createElement('section');
  box.id = 'activity';
  box.setAttribute('aria-label', 'What the program did in the frame on the monitor');
  box.innerHTML = `<p id="activity-sentence" aria-hidden="true"></p>
    <p class="activity-told" role="status" aria-live="polite"></p>
    <dl aria-label="Counted by the emulated PC for the frame on the monitor"></dl>
    <canvas id="activity-strip" width="${kStripWidth}" height="${kStripHeight}" role="img"
      aria-label="The last frames: pixels drawn above, palette entries written and read below"></canvas>
    <p id="activity-legend" aria-hidden="true"><span style="--swatch:#ffb030">pixels (log)</span>
      <span style="--swatch:#307090">entries written</span> <span style="--swatch:#40d0ff">new</span>
      <span style="--swatch:#ff50d0">read</span></p>`;
  // In the panel under the palette view and its readout, the view's size
  // worked out from what else the panel holds; F12 hides both (page.js).
  const entry = document.getElementById('entry');
  if (entry) entry.after(box);
  else document.body.append(box);
  const sentence = box.querySelector('#activity-sentence'), told = box.querySelector('[role=status]');
  const list = box.querySelector('dl'), strip = box.querySelector('canvas');
  const stripContext = strip.getContext('2d', { alpha: false });
  let stage = -1, heldWidth = 0, heldHeight = 0;
  // The longest sentences of the run's stages: their room is held from the start.
  const kLongest = ['This frame drew 64,000 pixels and made 99,999 BIOS calls. The palette is all black: none of it shows.',
                    'This frame drew 0 pixels and read all 256 palette entries back and wrote them again, 256 with new colours.',
                    'This frame drew 99,999 pixels and wrote all 256 palette entries, 256 of them with new colours.'];
  const shownValues = [];
  const kNumber = new Intl.NumberFormat('en-US');

  window.paletteActivity = {
    frame: -1,  // the frame whose activity is shown
    stage: 0,  // its stage's bits (what kinds of work it did)
    // Nothing is drawn while the view is hidden.
    stripSize() { return box.hidden ? 0 : (strip.width << 16) | strip.height; },
    show(frame, rows, text, frameStage, pixels, width, height) {
      const lines = rows.split('\n').filter((line) => line);
      if (list.children.length !== lines.length) {
        list.textContent = '';
        shownValues.length = 0;
        // Two columns: the work in words, then the ports that did it.
        const half = Math.ceil(lines.length / 2);
        lines.forEach((line, i) => {
          const label = line.split('\t')[0];
          const group = document.createElement('div');
          const term = document.createElement('dt'), value = document.createElement('dd');
          term.textContent = label.trim();
          if (label.startsWith(' ')) term.className = 'sub';
          group.style.setProperty('--row', (i % half) + 1);
          group.style.setProperty('--column', 2 * Math.floor(i / half) + 1);
          group.append(term, value);
          list.append(group);
        });
      }
      // Only a count that changed is formatted and put on the page: the most
      // are the same from frame to frame.
      lines.forEach((line, i) => {
        const value = line.slice(line.indexOf('\t') + 1);
        if (value === shownValues[i]) return;
        shownValues[i] = value;
        list.children[i].lastChild.textContent = kNumber.format(Number(value));
      });
      if (sentence.textContent !== text) {
        sentence.textContent = text;
        // The tallest sentence at this width, of the longest ones and those
        // shown so far, holds its room.
        const width = sentence.clientWidth;
        if (width !== heldWidth) {
          heldWidth = width;
          heldHeight = 0;
          sentence.style.minHeight = '';
          for (const words of kLongest) {
            sentence.textContent = words;
            heldHeight = Math.max(heldHeight, sentence.getBoundingClientRect().height);
          }
          sentence.textContent = text;
        }
        heldHeight = Math.max(heldHeight, sentence.getBoundingClientRect().height);
        sentence.style.minHeight = `${heldHeight}px`;
      }
      if (frameStage !== stage && frame >= 0) {
        if (stage !== -1) told.textContent = text;
        stage = frameStage;
      }
      this.stage = frameStage;
      if (width === strip.width && height === strip.height) {
        const bytes = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length);
        stripContext.putImageData(new ImageData(bytes, width, height), 0, 0);
      }
      this.frame = frame;  // for the tests: a property, since an attribute would restyle the page each frame
    },
  };
})();
