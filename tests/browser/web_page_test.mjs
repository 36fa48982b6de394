// The web page in Debian's chromium, headless, driven by playwright-core
// (which downloads no browser), the page served from 127.0.0.1 by this test.
//   NODE_PATH=NODE_MODULES node web_page_test.mjs SITE_FOLDER HOST_PROGRAM
// Exits with 77 (skipped) where the page, playwright-core or chromium is
// missing, saying which.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [site, hostProgram] = process.argv.slice(2);
import chromiumSettings from './chromium.cjs';
import { NeedSite, ServeSite, Skip } from './harness.mjs';
const { chromiumPath, chromiumArgs } = chromiumSettings;
NeedSite(site);
if (!fs.existsSync(chromiumPath)) Skip(`${chromiumPath} is missing (Debian's chromium package)`);
// An ES module finds packages on NODE_PATH only through require.
let chromium;
try {
  ({ chromium } = createRequire(import.meta.url)('playwright-core'));
} catch (error) {
  Skip('playwright-core is not installed (make test-deps installs it)');
}

const kScript = 'a,b@400,c@600,d@700,enter@800';
let server, origin, browser;
const consoleErrors = [];

before(async () => {
  ({ server, origin } = await ServeSite(site));
  browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// A page of its own, at `viewport`, with the device scale `scale`, a touch
// screen where `touch`.
async function Open(query, { viewport = { width: 1280, height: 800 }, scale = 1, touch = false } = {}) {
  const page = await browser.newPage({ viewport, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(`${query}: ${message.text()}`);
  });
  page.on('pageerror', (error) => consoleErrors.push(`${query}: ${error.message}`));
  await page.goto(`${origin}/${query}`);
  await page.waitForFunction(() => window.paletteDemo);
  return page;
}

// How many of a grid of sample pixels are red only (r > 0, g = b = 0).
function RedSamples(page) {
  return page.evaluate(() => {
    // As drawn, by whichever path draws it.
    const { width, height, data } = window.paletteDemo.readPicture(), canvas = { width, height };
    let red = 0, samples = [];
    for (let y = 0; y < 200; y += 10) {
      for (let x = 0; x < 320; x += 10) {
        const i = 4 * (Math.floor(((y + 0.5) * canvas.height) / 200) * canvas.width +
                       Math.floor(((x + 0.5) * canvas.width) / 320));
        if (data[i] > 0 && data[i + 1] === 0 && data[i + 2] === 0) red += 1;
        samples.push(data[i]);
      }
    }
    return { red, samples: samples.join(',') };
  });
}

// The middle of entry `entry`'s cell in the palette view, in CSS pixels of
// the page.
function EntryPoint(page, entry) {
  return page.evaluate((e) => {
    const { left, top, pitch } = window.paletteDemo.viewLayout, canvas = document.getElementById('palette');
    const box = canvas.getBoundingClientRect(), ratio = canvas.width / box.width;
    return { x: box.left + (left + (e % 16) * pitch + pitch / 2) / ratio,
             y: box.top + (top + Math.floor(e / 16) * pitch + pitch / 2) / ratio };
  }, entry);
}

// Runs the host build; returns the files it wrote, by name.
function HostRun(args, files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'palette-demo-web-'));
  const run = spawnSync(hostProgram, ['--speed=max', '--display=none', ...args.map((a) => a.replace('@DIR', folder))],
                        { stdio: ['ignore', 'ignore', 'inherit'] });
  const read = Object.fromEntries(files.map((name) => [name, fs.readFileSync(path.join(folder, name))]));
  fs.rmSync(folder, { recursive: true });
  return { status: run.status, files: read };
}

// A snapshot the page made, by its file name.
const Snapshot = (page, name) =>
  page.evaluate((n) => [...(window.paletteDemo.snapshots.get(n) || [])], name).then(Buffer.from);

test('the intro text is on the canvas and in the page, as the host build shows it', async () => {
  const page = await Open('?speed=max&keys=a@100,b@400,c@600,d@700,enter@800&snapshot=5&snapshot=5:intro-5.txt' +
                          '&snapshot=720:closing-720.txt&snapshot=720');
  await page.waitForFunction(() => window.paletteDemo.status !== null);
  const host = HostRun(['--keys=a@100,b@400,c@600,d@700,enter@800', '--snapshot=5:@DIR/intro-5.png',
                        '--snapshot=5:@DIR/intro-5.txt', '--snapshot=720:@DIR/closing-720.png',
                        '--snapshot=720:@DIR/closing-720.txt'],
                       ['intro-5.png', 'intro-5.txt', 'closing-720.png', 'closing-720.txt']);
  assert.equal(host.status, 13);
  // Snapshots of the text screens: the same 720x400 PNG, byte for byte, and
  // the same rows of text.
  for (const [mine, theirs] of [['palette-demo-5.png', 'intro-5.png'], ['intro-5.txt', 'intro-5.txt'],
                                ['palette-demo-720.png', 'closing-720.png'], ['closing-720.txt', 'closing-720.txt']]) {
    const bytes = await Snapshot(page, mine);
    assert.ok(bytes.length > 100, `no ${mine}`);
    assert.ok(bytes.equals(host.files[theirs]), `${mine} differs from the host's ${theirs}`);
  }
  await page.close();

  // In real time: the intro on the canvas (light grey ink on black) and in
  // the page as rows of text; a tap moves it on to the fan. The program
  // scales the picture to the canvas, shown dot for dot, or (where a GPU
  // draws the page) the canvas holds it blown up by whole numbers for the
  // browser to scale.
  for (const scale of ['page', 'browser']) {
    const live = await Open(`#scale=${scale}`);
    await live.waitForFunction(() => document.getElementById('text').innerText.includes('Hit any key to continue ...'));
    assert.equal(await live.textContent('#text'), host.files['intro-5.txt'].toString());
    assert.equal(await live.evaluate(() => document.body.dataset.mode), 'text');
    const ink = await live.evaluate(() => {
      const area = window.paletteDemo.pictureArea, canvas = document.getElementById('picture');
      const box = canvas.getBoundingClientRect();
      // The first text row: cells 16 dots of 400 tall.
      const data = document.getElementById(area.canvas).getContext('2d')
                       .getImageData(area.x, area.y, canvas.width, Math.floor(canvas.height * 16 / 400)).data;
      let grey = 0, other = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] === 170 && data[i + 1] === 170 && data[i + 2] === 170) grey += 1;
        else if (data[i] || data[i + 1] || data[i + 2]) other += 1;
      }
      return { grey, other, width: canvas.width, height: canvas.height,
               deviceWidth: Math.round(box.width * devicePixelRatio), deviceHeight: Math.round(box.height * devicePixelRatio) };
    });
    assert.ok(ink.grey > 500, `${scale}: only ${ink.grey} grey dots in the first row`);
    if (scale === 'page') {
      assert.deepEqual([ink.width, ink.height], [ink.deviceWidth, ink.deviceHeight], 'the canvas is not shown dot for dot');
    } else {
      assert.deepEqual([ink.width % 720, ink.height % 400], [0, 0], 'the text screen is not blown up by whole numbers');
    }
    await live.click('#monitor');
    await live.waitForFunction(() => document.body.dataset.mode === 'graphics');
    // Some frames in, the fan is red, and its shades move from frame to frame.
    await live.waitForTimeout(1500);
    const first = await RedSamples(live);
    await live.waitForTimeout(300);
    const second = await RedSamples(live);
    assert.ok(first.red > 100, `${scale}: only ${first.red} red samples`);
    assert.ok(second.red > 100, `${scale}: only ${second.red} red samples`);
    assert.notEqual(first.samples, second.samples, `${scale}: the colours stood still`);
    await live.close();
  }
});

test('pointing at an entry of the palette view or at a pixel names its index and 6-bit colour', async () => {
  const page = await Open('?keys=a,b@100000');
  await page.waitForFunction(() => document.body.dataset.mode === 'graphics');
  await page.waitForFunction(() => window.paletteDemo.viewLayout);
  // Entry 0 of mode 13h's default palette is black; entry 15 white.
  const at = await EntryPoint(page, 15);
  await page.mouse.move(at.x, at.y);
  await page.waitForFunction(() => document.getElementById('entry').textContent.includes('entry 15'));
  const entry = await page.textContent('#entry');
  assert.match(entry, /^entry 15: red \d+, green \d+, blue \d+ \(of 63\)$/);
  const picture = await page.locator('#picture').boundingBox();
  await page.mouse.move(picture.x + 2, picture.y + picture.height / 2);
  await page.waitForFunction(() => document.getElementById('entry').textContent.startsWith('Pixel 0, '));
  assert.match(await page.textContent('#entry'), /^Pixel 0, \d+: entry \d+: red \d+, green 0, blue 0 \(of 63\)$/);
  await page.close();
});

test('typed keys drive the demonstration to its end, the speed changes as it runs, and the exit status is the last key', async () => {
  const page = await Open('');
  await page.waitForFunction(() => document.getElementById('text').innerText.includes('continue ...'));
  await page.keyboard.press('a');
  await page.waitForFunction(() => document.body.dataset.mode === 'graphics');
  // In real time the fan takes 4.6 s; at maximum speed it is done at once.
  await page.selectOption('#speed', 'max');
  for (const key of ['b', 'c', 'd']) {
    await page.waitForTimeout(300);
    await page.keyboard.press(key);
  }
  await page.waitForFunction(() => document.getElementById('text').innerText.includes('Hit any key to exit ...'),
                             null, { timeout: 5000 });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.paletteDemo.status !== null);
  assert.equal(await page.evaluate(() => window.paletteDemo.status), 13);
  assert.match(await page.textContent('#status'), /status 13/);
  assert.equal(await page.isVisible('#again'), true);
  await page.close();
});

test('Run again runs it afresh at the speed chosen; the last key\'s DOS code is the status, as the window gives it', async () => {
  const page = await Open('?speed=0.5');
  await page.selectOption('#speed', 'max');
  // Tab goes to the PC while its monitor has the focus, which a click on
  // Run again gives it.
  const lastKeys = [['Escape', 27], ['Control+c', 3], ['Backspace', 8], ['F1', 0], ['Tab', 9], ['x', 120]];
  for (const [last, status] of lastKeys) {
    await page.waitForFunction(() => window.paletteDemo.status === null &&
        document.getElementById('text').innerText.includes('continue ...'));
    for (const key of ['a', 'b', 'c', 'd']) {
      await page.keyboard.press(key);
      await page.waitForTimeout(100);
    }
    await page.waitForFunction(() => document.getElementById('text').innerText.includes('exit ...'));
    await page.keyboard.press(last);
    await page.waitForFunction(() => window.paletteDemo.status !== null);
    assert.equal(await page.evaluate(() => window.paletteDemo.status), status, last);
    await page.click('#again');
    assert.equal(await page.inputValue('#speed'), 'max');
    assert.deepEqual(await page.evaluate(() => window.paletteDemo.args), ['--speed=max']);
  }
  await page.close();
});

// The page from the start to the cycling colours, a click on the picture
// for the intro's key, then held there by the Pause key.
async function OpenPausedWhileCycling(options = {}) {
  const page = await Open('', options);
  await page.click('#monitor');
  await page.waitForFunction(() => document.body.dataset.mode === 'graphics');
  await page.waitForTimeout(500);
  await page.keyboard.press('Pause');
  await page.waitForFunction(() => document.getElementById('pause').textContent === 'Resume');
  return page;
}

test('the palette view shows each entry of the DAC in its cell, the gaps and the mark over them', async () => {
  // Entry 20 marked, as the page shows it: what the browser composites. At
  // 1280x1100 (room in the panel for the frame's activity under the view) the
  // view is 285 dots square, the panel's width less its body's scrollbar:
  // cells 17 dots apart, the last dot of each a gap, the mark one dot wide.
  const page = await OpenPausedWhileCycling({ viewport: { width: 1280, height: 1100 } });
  const box = await page.locator('#palette').boundingBox();
  assert.deepEqual([box.width, box.height], [285, 285]);
  await page.waitForFunction(() => window.paletteDemo.viewLayout);
  const layout = await page.evaluate(() => window.paletteDemo.viewLayout);
  assert.equal(layout.pitch, 17);
  const at = await EntryPoint(page, 20);
  await page.mouse.move(at.x, at.y);
  await page.waitForFunction(() => document.getElementById('entry').textContent.startsWith('entry 20:'));
  await page.waitForTimeout(100);
  const shot = await page.screenshot({ clip: box });
  const wrong = await page.evaluate(async ([data, { pitch, left, top }]) => {
    const image = await createImageBitmap(new Blob([new Uint8Array(data)], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const rgba = context.getImageData(0, 0, image.width, image.height).data;
    const at = (x, y) => [...rgba.slice(4 * (y * image.width + x), 4 * (y * image.width + x) + 3)];
    const expand = (v) => (v << 2) | (v >> 4);
    const { dac } = window.paletteDemo;
    const faults = [];
    for (let entry = 0; entry < 256; entry += 1) {
      const x = left + (entry % 16) * pitch, y = top + Math.floor(entry / 16) * pitch;
      const colour = [0, 1, 2].map((c) => expand(dac[3 * entry + c]));
      const checks = [[x + (pitch >> 1), y + (pitch >> 1), colour], [x + pitch - 1, y + (pitch >> 1), [22, 22, 22]],
                      [x + (pitch >> 1), y + pitch - 1, [22, 22, 22]]];
      if (entry === 20) checks.push([x, y, [255, 255, 255]], [x + pitch - 2, y + pitch - 2, [255, 255, 255]]);
      else checks.push([x, y, colour]);
      for (const [cx, cy, want] of checks) {
        if (at(cx, cy).join() !== want.join()) faults.push(`entry ${entry} at ${cx},${cy}: ${at(cx, cy)} not ${want}`);
      }
    }
    return faults;
  }, [[...shot], layout]);
  assert.deepEqual(wrong.slice(0, 5), []);
  await page.close();
});

test('Pause stands the picture still until the next key; a snapshot then is the frame shown', async () => {
  const page = await OpenPausedWhileCycling();
  const held = await RedSamples(page);
  await page.waitForTimeout(400);
  assert.equal((await RedSamples(page)).samples, held.samples, 'the picture moved while paused');
  // The snapshot button downloads the frame on the monitor: its pixels are
  // the DAC's colours of the picture's indices.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#snapshot')]);
  assert.equal(download.suggestedFilename(), 'palette-demo-001.png');
  const bytes = fs.readFileSync(await download.path());
  const mismatches = await page.evaluate(async (data) => {
    const image = await createImageBitmap(new Blob([new Uint8Array(data)], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const rgba = context.getImageData(0, 0, image.width, image.height).data;
    const { indices, dac } = window.paletteDemo;
    const expand = (v) => (v << 2) | (v >> 4);
    let wrong = image.width === 320 && image.height === 200 ? 0 : -1;
    for (let i = 0; wrong >= 0 && i < 320 * 200; i += 1) {
      const e = indices[i];
      if (rgba[4 * i] !== expand(dac[3 * e]) || rgba[4 * i + 1] !== expand(dac[3 * e + 1]) ||
          rgba[4 * i + 2] !== expand(dac[3 * e + 2])) wrong += 1;
    }
    return wrong;
  }, [...bytes]);
  assert.equal(mismatches, 0);
  // The Resume button presses a key, which only ends the pause.
  await page.click('#pause');
  await page.waitForFunction(() => document.getElementById('pause').textContent === 'Pause');
  await page.waitForTimeout(300);
  assert.notEqual((await RedSamples(page)).samples, held.samples, 'still paused');
  assert.equal(await page.evaluate(() => document.body.dataset.mode), 'graphics', 'the resuming key was taken');
  await page.close();
});

test('with a key script in the query string, the snapshot of frame 500 equals the host build\'s byte for byte', async () => {
  const page = await Open(`?speed=max&keys=${kScript}&snapshot=500`);
  await page.waitForFunction(() => window.paletteDemo.status !== null);
  assert.equal(await page.evaluate(() => window.paletteDemo.status), 13);
  const bytes = await Snapshot(page, 'palette-demo-500.png');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'palette-demo-web-'));
  const file = path.join(folder, 'host-500.png');
  const hostRun = spawnSync(hostProgram, ['--speed=max', '--display=none', `--keys=${kScript}`, `--snapshot=500:${file}`],
                            { stdio: ['ignore', 'ignore', 'inherit'] });
  assert.equal(hostRun.status, 13);
  const host = fs.readFileSync(file);
  fs.rmSync(folder, { recursive: true });
  assert.ok(bytes.length > 1000);
  assert.ok(bytes.equals(host), `the page's ${bytes.length} bytes differ from the host's ${host.length}`);
  assert.match(await page.textContent('#snapshots'), /Frame 500: palette-demo-500\.png/);
  await page.close();
});

test('a bad query option is refused on the page, as text, with the way back', async () => {
  const cases = [
    ['?speed=fast', "--speed: 'fast' is not realtime, max or a factor from 0.01 to 100"],
    // Numbers as the command line writes them, not as Number() reads them.
    ['?speed=0x10', "--speed: '0x10' is not realtime, max or a factor from 0.01 to 100 (decimal digits"],
    ['?speed=%202', "--speed: ' 2' is not"],
    ['?snapshot=1e3', "--snapshot: '1e3' is not FRAME:FILE"],
    ['?keys=a@%2B5', '@FRAME needs a frame number from 0 to 17592186044416 (decimal digits)'],
    ['?keys=a@9,b@3', '--keys: item 2'],
    ['?colour=red', "unknown option '--colour=red'"],
    ['?display=window', 'display: the page has one display'],
    ['?record=demo.webp', 'record: the page cannot record'],
    ['?keys=%3Cb%3Ebold%3C/b%3E', "'<b>bold</b>'"],
    ['?keys=#255', "Write '#' as %23"],
    ['?snapshot=500:%3Cb%3Ex%3C/b%3E.png', "snapshot: '<b>x</b>.png' is not a plain file name"],
    ['?snapshot=500:../x.png', "snapshot: '../x.png' is not a plain file name"],
    ['?keys=a%00b', 'a NUL byte (%00)'],
  ];
  for (const [query, fault] of cases) {
    const page = await Open(query);
    await page.waitForFunction(() => window.paletteDemo.error !== null);
    const shown = await page.textContent('#message');
    assert.ok(shown.includes(fault), `${query} showed: ${shown}`);
    assert.equal(await page.locator('#message b').count(), 0, 'the query string became markup');
    assert.equal(await page.isVisible('#message'), true);
    assert.equal(await page.isVisible('#palette'), false, 'the palette view is shown');
    assert.equal(await page.getAttribute('#back', 'href'), '/');
    await page.close();
  }
  // A '#' written as %23 is the key script's #N.
  const page = await Open('?speed=max&keys=%23255');
  await page.waitForFunction(() => window.paletteDemo.status !== null);
  assert.equal(await page.evaluate(() => window.paletteDemo.error), null);
  await page.close();
  for (const [query, text] of [['?version', /^palette-demo \d+\.\d+/], ['?help', /^Usage: palette-demo/]]) {
    const shown = await Open(query);
    await shown.waitForFunction(() => window.paletteDemo.over);
    assert.match(await shown.textContent('#message-text'), text);
    assert.equal(await shown.isVisible('#back'), true);
    await shown.close();
  }
});

test('the keyboard: the monitor holds the keys, a focused control keeps its own, every control is reached by Tab', async () => {
  const page = await Open('');
  await page.waitForFunction(() => document.getElementById('text').innerText.includes('continue ...'));
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
  const given = () => page.evaluate(() => window.paletteDemo.given.length);
  // From nothing focused Tab walks the palette view and the page's controls
  // to the monitor and gives the program nothing; Shift+Tab leaves the
  // monitor.
  const order = [];
  const want = ['palette-box', 'fullscreen', 'speed', 'pause', 'stage-back', 'frame-back', 'frame-on', 'stage-on',
                'snapshot', 'timeline', 'monitor'];
  for (let i = 0; i < want.length; i += 1) {
    await page.keyboard.press('Tab');
    order.push(await focused());
  }
  assert.deepEqual(order, want);
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(), 'timeline');
  assert.equal(await given(), 0, 'Tab reached the program');
  // Enter and Space on the focused Pause button are the button's.
  await page.focus('#pause');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('pause').textContent === 'Resume');
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.getElementById('pause').textContent === 'Pause');
  assert.equal(await page.evaluate(() => document.body.dataset.mode), 'text', 'a key of the button moved the intro on');
  // The speed list keeps its arrows, each a choice, until Esc hands the
  // focus to the monitor, which shows it and gives the next key to the
  // program.
  const buttonKeys = await given();
  await page.focus('#speed');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.inputValue('#speed'), '2');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.inputValue('#speed'), '4');
  assert.equal(await focused(), 'speed');
  assert.equal(await given(), buttonKeys, 'an arrow of the speed list reached the program');
  await page.keyboard.press('Escape');
  assert.equal(await focused(), 'monitor');
  assert.notEqual(await page.evaluate(() => getComputedStyle(document.getElementById('monitor')).boxShadow), 'none');
  // There Tab is the PC's.
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.body.dataset.mode === 'graphics');
  assert.equal(await page.evaluate(() => window.paletteDemo.given.at(-1).packed), 9 | (1 << 16));
  // The palette view's arrows walk its entries and read each out; a key it
  // does nothing with goes to the PC.
  await page.focus('#palette-box');
  await page.waitForFunction(() => document.getElementById('entry').textContent.startsWith('entry 0:'));
  for (const [key, entry] of [['ArrowRight', 1], ['ArrowDown', 17], ['End', 255], ['ArrowLeft', 254], ['Home', 0]]) {
    await page.keyboard.press(key);
    await page.waitForFunction((e) => document.getElementById('entry').textContent.startsWith(`entry ${e}:`), entry);
    assert.match(await page.textContent('#entry-told'), new RegExp(`^entry ${entry}: red`), key);
  }
  const before = await given();
  await page.keyboard.press('b');
  await page.waitForFunction((n) => window.paletteDemo.given.length > n, before);
  for (const id of ['fullscreen', 'speed', 'pause', 'snapshot']) assert.equal(await page.isVisible(`#${id}`), true, id);
  await page.close();
});

test('a tap shows an entry of the palette view or a pixel, and a tap on the picture presses Space; leaving clears the readout', async () => {
  const touch = await Open('', { viewport: { width: 390, height: 844 }, scale: 3, touch: true });
  await touch.waitForFunction(() => document.getElementById('text').innerText.includes('continue ...'));
  const view = await touch.locator('#palette').boundingBox();
  await touch.touchscreen.tap(view.x + view.width * (15.5 / 16), view.y + view.height * (0.5 / 16));
  await touch.waitForFunction(() => document.getElementById('entry').textContent.startsWith('entry 15:'));
  await touch.tap('#monitor');
  await touch.waitForFunction(() => document.body.dataset.mode === 'graphics');
  assert.match(await touch.textContent('#entry'), /^Pixel \d+, \d+: entry \d+/);
  await touch.close();
  const mouse = await Open('?keys=a,b@100000');
  await mouse.waitForFunction(() => document.body.dataset.mode === 'graphics');
  for (const element of ['#palette', '#monitor']) {
    const box = await mouse.locator(element).boundingBox();
    await mouse.mouse.move(box.x + box.width / 2 + 3, box.y + box.height / 2 + 3);
    await mouse.waitForFunction(() => / entry \d+|^entry \d+/.test(document.getElementById('entry').textContent));
    await mouse.mouse.move(box.x + box.width / 2, box.y - 5);
    await mouse.waitForFunction(() => document.getElementById('entry').textContent.startsWith('Point at'));
  }
  await mouse.close();
});

// The boxes of the page's parts, each with what elementFromPoint finds at
// points inside it: the palette view's last row of cells, the middle of each
// of the others.
function Parts(page) {
  return page.evaluate(() => {
    const parts = {};
    for (const id of ['picture', 'palette', 'fullscreen', 'speed', 'pause', 'snapshot', 'end', 'snapshots']) {
      const element = document.getElementById(id);
      element.scrollIntoView({ block: 'nearest' });
      const box = element.getBoundingClientRect();
      const probes = id === 'palette' ? [[box.left + 3, box.bottom - 3], [box.right - 3, box.bottom - 3]]
                                      : [[box.left + box.width / 2, box.top + box.height / 2]];
      const hits = probes.map(([x, y]) => {
        const hit = document.elementFromPoint(x, y);
        return hit === element || element.contains(hit) || (id === 'picture' && hit && hit.id === 'text');
      });
      const panel = document.getElementById('panel');
      parts[id] = { box: [box.left, box.top + (panel.contains(element) ? panel.scrollTop : 0), box.width, box.height],
                    hits: id === 'end' || id === 'snapshots' ? [true] : hits };
    }
    document.getElementById('panel').scrollTop = 0;
    return { parts };
  });
}

test('at every size the picture is the largest 4:3 box the panel leaves and no two parts overlap', async () => {
  // Width x height @ device scale: the picture's size in CSS pixels.
  const sizes = [
    ['360x640@3', 299.33, 224.33], ['390x844@3', 366, 274.5], ['600x900@2', 576, 432], ['700x900', 676, 507],
    ['768x1024', 744, 558], ['820x1180@2', 796, 597], ['844x390@3', 488, 366], ['1280x400', 501.33, 376],
    ['1280x800', 944, 708], ['1366x657', 844, 633], ['1920x1080', 1408, 1056], ['2560x1080', 1408, 1056],
    ['2560x1440', 1888, 1416], ['1440x2560@2', 1416, 1062],
  ];
  const faults = [];
  for (const [size, width, height] of sizes) {
    const [w, h, scale = 1] = size.split(/[x@]/).map(Number);
    const page = await Open('', { viewport: { width: w, height: h }, scale });
    await page.waitForFunction(() => document.getElementById('text').innerText.includes('continue ...'));
    const { parts } = await Parts(page);
    const [, , pw, ph] = parts.picture.box;
    if (Math.abs(pw - width) > 1 || Math.abs(ph - height) > 1) faults.push(`${size}: the picture is ${pw}x${ph}`);
    const names = Object.keys(parts);
    for (const [i, a] of names.entries()) {
      if (!parts[a].hits.every(Boolean)) faults.push(`${size}: ${a} is covered`);
      for (const b of names.slice(i + 1)) {
        const [ax, ay, aw, ah] = parts[a].box, [bx, by, bw, bh] = parts[b].box;
        if (ax < bx + bw - 0.5 && bx < ax + aw - 0.5 && ay < by + bh - 0.5 && by < ay + ah - 0.5) {
          faults.push(`${size}: ${a} overlaps ${b}`);
        }
      }
    }
    if (parts.palette.box[2] < 120) faults.push(`${size}: the palette view is ${parts.palette.box[2]} wide`);
    await page.close();
  }
  assert.deepEqual(faults, []);
});

test('nothing changes size when the run ends or its snapshots are listed', async () => {
  for (const size of [[1366, 657], [390, 844], [844, 390]]) {
    const page = await Open(`?speed=max&keys=${kScript}&snapshot=5&snapshot=200&snapshot=300&snapshot=400&snapshot=500`,
                            { viewport: { width: size[0], height: size[1] } });
    await page.waitForFunction(() => document.body.dataset.mode);
    const before = await Parts(page);
    await page.waitForFunction(() => window.paletteDemo.status !== null);
    const after = await Parts(page);
    for (const id of ['picture', 'palette', 'pause', 'end', 'snapshots']) {
      assert.deepEqual(after.parts[id].box, before.parts[id].box, `${size}: ${id} moved`);
    }
    assert.equal(await page.locator('#snapshots li').count(), 5);
    await page.close();
  }
});

test('the text screen is a text layer over the canvas\'s cells, empty while the graphics are shown', async () => {
  const page = await Open('');
  await page.waitForFunction(() => document.getElementById('text').innerText.includes('continue ...'));
  const layer = await page.evaluate(() => {
    const text = document.getElementById('text'), monitor = document.getElementById('monitor').getBoundingClientRect();
    // The word "program" of the first row, columns 5 to 11.
    const range = document.createRange();
    range.setStart(text.children[0].firstChild, 5);
    range.setEnd(text.children[0].firstChild, 12);
    const word = range.getBoundingClientRect();
    const last = text.children[24].getBoundingClientRect();
    const cell = [monitor.width / 80, monitor.height / 25];
    return { word: [(word.left - monitor.left) / cell[0], word.width / cell[0], (word.top - monitor.top) / cell[1]],
             last: (last.top - monitor.top) / cell[1], colour: getComputedStyle(text).color, words: range.toString() };
  });
  assert.equal(layer.words, 'program');
  const near = (a, b) => Math.abs(a - b) < 0.25;
  assert.ok(near(layer.word[0], 5) && near(layer.word[1], 7) && near(layer.word[2], 0), `the word lies at ${layer.word}`);
  assert.ok(near(layer.last, 24), `row 25 lies at row ${layer.last + 1}`);
  assert.equal(layer.colour, 'rgba(0, 0, 0, 0)');
  // Nothing else on the page shows the intro's text.
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('body *:not(#text):not(#text *)')]
      .filter((e) => e.childElementCount === 0 && e.textContent.includes('pallette')).length), 0);
  await page.keyboard.press('a');
  await page.waitForFunction(() => document.body.dataset.mode === 'graphics');
  assert.equal(await page.textContent('#text'), '');
  assert.match(await page.textContent('#announce'), /Graphics on: a fan of lines/);
  // The heading, the caption and the hint tell a visitor what this is.
  assert.match(await page.textContent('h1'), /palette/);
  // The caption says to watch the entries travel only while they do.
  assert.doesNotMatch(await page.textContent('figcaption'), /travel/);
  await page.waitForFunction(() => document.getElementById('view-caption').textContent.includes('entries 1 to 200 travel'),
                             null, { timeout: 15000 });
  await page.close();
});

test('the speed control shows the speed the run has; snapshot numbers go on across runs; a page that ran nothing saves none', async () => {
  for (const [query, shown] of [['?speed=0.3', '0.3'], ['?speed=2.5&keys=a', '2.5'], ['?speed=realtime', '1'],
                                ['?speed=max', 'max'], ['', '1']]) {
    const page = await Open(query);
    assert.equal(await page.inputValue('#speed'), shown, query);
    await page.close();
  }
  const page = await Open(`?speed=max&keys=${kScript}`);
  for (const name of ['palette-demo-001.png', 'palette-demo-002.png']) {
    await page.waitForFunction(() => window.paletteDemo.status !== null);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#snapshot')]);
    assert.equal(download.suggestedFilename(), name);
    await page.click('#again');
  }
  await page.close();
  for (const query of ['?help', '?speed=fast']) {
    const nothing = await Open(query);
    await nothing.waitForFunction(() => window.paletteDemo.over);
    let downloads = 0;
    nothing.on('download', () => { downloads += 1; });
    await nothing.evaluate(() => document.getElementById('snapshot').click());
    await nothing.keyboard.press('Control+F5');
    await nothing.waitForTimeout(300);
    assert.equal(downloads, 0, query);
    await nothing.close();
  }
});

// At maximum speed the frames a run goes through are the keys' alone.
test('a shared run replays exactly: the same keys at the same frames, the same snapshot', async () => {
  const page = await Open('?speed=max');
  await page.waitForFunction(() => document.getElementById('text').innerText.includes('continue ...'));
  await page.keyboard.press('a');
  await page.waitForTimeout(300);
  // Held in the colour cycling, some thousand frames on: the frame shown.
  await page.click('#pause');
  await page.waitForFunction(() => window.paletteDemo.isPaused);
  const frame = await page.evaluate(() => window.paletteDemo.frame + 1);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#snapshot')]);
  const first = fs.readFileSync(await download.path());
  await page.click('#pause');
  for (const key of ['b', 'c', 'd', 'Enter']) {
    await page.waitForTimeout(200);
    await page.keyboard.press(key);
  }
  await page.waitForFunction(() => window.paletteDemo.status !== null);
  await page.click('#share');
  const link = await page.getAttribute('#share-link', 'href');
  // Pause and the key that ended it are the page's, not the run's.
  assert.match(link, /\?keys=a@\d+,b@\d+,c@\d+,d@\d+,enter@\d+&speed=max$/);
  await page.close();
  const replay = await Open(`${new URL(link).search}&snapshot=${frame}`);
  await replay.waitForFunction(() => window.paletteDemo.status !== null);
  assert.equal(await replay.evaluate(() => window.paletteDemo.status), 13);
  assert.ok((await Snapshot(replay, `palette-demo-${frame}.png`)).equals(first), `the replay shows another frame ${frame}`);
  await replay.close();
});

// What the page shows of the frame's activity now.
const Shown = (page) => page.evaluate(() => {
  const box = document.getElementById('activity');
  const counts = {};
  for (const group of box.querySelectorAll('dl > div')) {
    counts[group.firstChild.textContent] = group.lastChild.textContent;
  }
  return { frame: window.paletteActivity.frame, sentence: box.querySelector('#activity-sentence').textContent,
           told: box.querySelector('[role=status]').textContent, counts };
});

// Which of the strip's colours (RGB words) its pixels hold.
const StripColours = (page) => page.evaluate(() => {
  const strip = document.getElementById('activity-strip');
  const data = strip.getContext('2d').getImageData(0, 0, strip.width, strip.height).data;
  const colours = new Set();
  for (let i = 0; i < data.length; i += 4) colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
  return [...colours];
});

// Waits for a frame whose sentence starts with `words`. (Frames a busy
// machine could not run in time count nothing, and the stages last longer:
// they are found by what they do, not by their frames.)
const WaitForStage = (page, words) => page.waitForFunction((w) => {
  const sentence = document.getElementById('activity-sentence');
  return sentence && sentence.textContent.startsWith(w);
}, words, { timeout: 60000 });

test('the page counts a cycling frame and a fade step as the machine did them, and tells the stage', async () => {
  // Four times the refresh rate: the fan to frame 321 or so, the colours
  // cycling to 700, the noise, the fade in.
  const page = await Open('?speed=4&keys=a,b@700,c@3000');

  await WaitForStage(page, 'This frame drew 0 pixels and wrote');
  let shown = await Shown(page);
  const cycling = 'This frame drew 0 pixels and wrote all 256 palette entries, 200 of them with new colours.';
  assert.equal(shown.sentence, cycling);
  assert.equal(shown.told, cycling, 'a new stage is told');
  assert.deepEqual(shown.counts, {
    'pixels drawn': '0', 'DAC entries written': '256', 'with new colours': '200', 'DAC entries read': '0',
    'BIOS calls': '0', '3C8h writes': '256', '3C9h writes': '768', '3C7h writes': '0', '3C9h reads': '0',
    '3DAh reads': shown.counts['3DAh reads'],
  });
  // The fan's pixels above, the palette written below, with new colours.
  const colours = new Set(await StripColours(page));
  for (const [name, rgb] of [['pixels', 0xffb030], ['written', 0x307090], ['new colours', 0x40d0ff]]) {
    assert.ok(colours.has(rgb), `the strip has no ${name}`);
  }

  await WaitForStage(page, 'This frame drew 0 pixels and read');
  shown = await Shown(page);
  assert.match(shown.sentence, /^This frame drew 0 pixels and read all 256 palette entries back and wrote them again, [0-9]+ with new colours\.$/);
  assert.equal(shown.counts['DAC entries read'], '256');
  assert.equal(shown.counts['3C7h writes'], '256');
  assert.equal(shown.counts['3C9h reads'], '768');
  assert.match(shown.told, /read all 256 palette entries back/);

  // Hidden with the palette view (F12), the activity is left as it was.
  await page.keyboard.press('F12');
  const hidden = (await Shown(page)).frame;
  await page.waitForTimeout(300);
  assert.equal((await Shown(page)).frame, hidden);
  await page.keyboard.press('F12');
  await page.waitForFunction((f) => window.paletteActivity.frame > f, hidden);
  await page.close();
});

test('no errors on the console', () => {
  assert.deepEqual(consoleErrors, []);
});
