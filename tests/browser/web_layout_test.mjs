// The web page as visitors meet it, in Debian's chromium and Firefox ESR,
// both driven by puppeteer-core (chromium over CDP, Firefox over WebDriver
// BiDi), the page served from 127.0.0.1 by this test: what is in view at
// each size and stage, what moves, what scrolling the panel draws, where the
// keys go, what a screen reader is told (and axe-core's rules). Each case
// is a table of sizes, inputs and browsers; the browsers run side by side.
//   NODE_PATH=NODE_MODULES node web_layout_test.mjs SITE_FOLDER
// PALETTE_DEMO_SHOTS=FOLDER saves a screenshot of each size and stage there.
// Exits with 77 (skipped) where the page, puppeteer-core or every browser is
// missing; a missing Firefox alone is said and its cases skip.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

import { InstalledBrowsers, LaunchBrowsers, NeedSite, ServeSite, Skip } from './harness.mjs';

const [site] = process.argv.slice(2);
const shots = process.env.PALETTE_DEMO_SHOTS;
NeedSite(site);
const require = createRequire(import.meta.url);
let puppeteer, axeSource;
try {
  puppeteer = require('puppeteer-core');
  axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
} catch (error) {
  Skip('puppeteer-core or axe-core is not installed (make test-deps installs them)');
}
const names = InstalledBrowsers();

let server, origin;
let browsers = {};
const pageErrors = [];
// The pages open now: a case that fails leaves none open for the next.
const openPages = new Set();
afterEach(async () => {
  await Promise.all([...openPages].map((page) => page.close().catch(() => {})));
  openPages.clear();
});

before(async () => {
  ({ server, origin } = await ServeSite(site));
  browsers = await LaunchBrowsers(puppeteer, names);
});

after(async () => {
  await Promise.all(Object.values(browsers).map((browser) => browser.close()));
  if (server) server.close();
});

// Runs `Case(name, browser)` for each browser at once.
const EachBrowser = (Case) => Promise.all(Object.entries(browsers).map(([name, browser]) => Case(name, browser)));

// Runs `Work(item)` over `items`, `width` at a time, in order of starting.
async function Parallel(items, width, Work) {
  const queue = [...items];
  await Promise.all(Array.from({ length: width }, async () => {
    while (queue.length) await Work(queue.shift());
  }));
}

// A size as the tables write it: WIDTHxHEIGHT[@SCALE][t] (t: a touch screen).
function Viewport(size) {
  const [, width, height, scale, touch] = /^(\d+)x(\d+)(?:@(\d+))?(t?)$/.exec(size);
  return { width: Number(width), height: Number(height), deviceScaleFactor: Number(scale || 1), hasTouch: !!touch,
           isMobile: !!touch, isLandscape: Number(width) > Number(height) };
}

// A page of its own at `size`, the address `query` loaded: in a window of
// its own, since a tab behind another gets no animation frames.
async function Open(browser, name, query, size = '1280x800') {
  const page = await browser.newPage({ type: 'window' });
  page.label = `${name} ${size} ${query}`;
  openPages.add(page);
  page.once('close', () => openPages.delete(page));
  page.on('pageerror', (error) => pageErrors.push(`${name} ${query}: ${error.message}`));
  await page.setViewport(Viewport(size));
  await page.goto(`${origin}/${query}`);
  await page.waitForFunction(() => window.paletteDemo, { timeout: 30000 });
  return page;
}

// Waits for `Test` to hold in the page; a time-out names the page and what
// it waited for.
const WaitFor = (page, Test, ...args) => page.waitForFunction(Test, { timeout: 30000 }, ...args).catch((error) => {
  throw new Error(`${page.label}: ${error.message} waiting for ${Test}`);
});

// The run's stages, each reached by its address: the intro waiting for its
// key, the fan being drawn, the colours cycling, the end with its
// snapshots; and the cycling held by the Pause key, for a picture that
// stands still.
const kEndScript = 'a,b@400,c@600,d@700,enter@800';
const kStages = {
  intro: { query: '', Ready: () => document.getElementById('text').textContent.includes('continue ...') },
  fan: { query: '?speed=0.5&keys=a,b@100000',
         Ready: () => document.body.dataset.mode === 'graphics' && (window.paletteActivity.stage & 1) === 1 },
  cycling: { query: '?speed=4&keys=a,b@100000',
             Ready: () => document.getElementById('view-caption').textContent.includes('travel') },
  end: { query: `?speed=max&keys=${kEndScript}&snapshot=5&snapshot=300&snapshot=400&snapshot=500&snapshot=600`,
         Ready: () => window.paletteDemo.status !== null },
};
async function OpenAt(browser, name, stage, size) {
  if (stage === 'paused') {
    const page = await Open(browser, name, '?speed=4', size);
    await WaitFor(page, kStages.intro.Ready);
    await page.keyboard.press('a');
    await WaitFor(page, kStages.cycling.Ready);
    await page.keyboard.press('Pause');
    await WaitFor(page, () => window.paletteDemo.isPaused);
    await new Promise((resolve) => setTimeout(resolve, 200));
    return page;
  }
  const page = await Open(browser, name, kStages[stage].query, size);
  await WaitFor(page, kStages[stage].Ready);
  return page;
}

// Which of the elements named by the selectors are out of the viewport or
// covered at their middle, each as 'SELECTOR: why'.
const Unseen = (page, selectors) => page.evaluate((list) => list.flatMap((selector) => {
  const element = document.querySelector(selector);
  if (!element) return [`${selector}: missing`];
  const box = element.getBoundingClientRect();
  if (box.width === 0 || box.height === 0 || getComputedStyle(element).visibility !== 'visible') return [`${selector}: not shown`];
  if (box.left < 0 || box.top < 0 || box.right > innerWidth + 0.5 || box.bottom > innerHeight + 0.5) {
    return [`${selector}: at ${box.left},${box.top} to ${box.right},${box.bottom}`];
  }
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return hit === element || element.contains(hit) ? [] : [`${selector}: covered by ${hit && (hit.id || hit.tagName)}`];
}), selectors);

const kControls = ['#fullscreen', '#speed', '#pause', '#snapshot', '#stage-back', '#frame-back', '#frame-on', '#stage-on',
                   '#timeline'];
const kEnd = ['#status', '#again', '#share', '#snapshots li:last-child a'];

test('at every size and stage the controls are in view, and at the end the status, Run again, Share and the latest snapshot', async () => {
  const sizes = ['360x640@3t', '390x844@3t', '844x390@3t', '640x360', '600x900@2', '768x1024', '1280x720', '1280x800',
                 '1280x1000', '1366x657', '1920x1080@2', '2560x1440'];
  const faults = [];
  await EachBrowser((name, browser) => Parallel(sizes.flatMap((size) => Object.keys(kStages).map((stage) => [size, stage])),
                                                 3, async ([size, stage]) => {
    const page = await OpenAt(browser, name, stage, size);
    const unseen = await Unseen(page, stage === 'end' ? [...kControls, ...kEnd, '#monitor'] : [...kControls, '#monitor']);
    faults.push(...unseen.map((fault) => `${name} ${size} ${stage}: ${fault}`));
    const wider = await page.evaluate(() => {
      const body = document.getElementById('panel-body');
      return body.scrollWidth - body.clientWidth;
    });
    if (wider > 0) faults.push(`${name} ${size} ${stage}: the panel's body is ${wider} px too narrow for what it holds`);
    if (shots) await page.screenshot({ path: path.join(shots, `${name}-${size}-${stage}.png`) });
    await page.close();
  }));
  assert.deepEqual(faults, []);
});

// The boxes of the parts that must not move, as one string, sampled at
// every animation frame while `Act` runs; the distinct ones.
async function Boxes(page, Act) {
  await page.evaluate(() => {
    const ids = ['monitor', 'palette-box', 'fullscreen', 'speed', 'pause', 'snapshot', 'end', 'share', 'snapshots', 'entry',
                 'steps', 'frame-on', 'timeline'];
    window.seenBoxes = new Set();
    const Sample = () => {
      if (!window.seenBoxes) return;
      window.seenBoxes.add(ids.map((id) => {
        const box = document.getElementById(id).getBoundingClientRect();
        return `${id} ${box.left.toFixed(1)},${box.top.toFixed(1)} ${box.width.toFixed(1)}x${box.height.toFixed(1)}`;
      }).join('; '));
      if (window.seenBoxes) requestAnimationFrame(Sample);
    };
    Sample();
  });
  await Act();
  return page.evaluate(() => {
    const seen = [...window.seenBoxes];
    window.seenBoxes = null;
    return seen;
  });
}

test('nothing moves as the run goes on: the fan, a pause and its end, the end; a second click on Pause resumes', async () => {
  const sizes = ['1366x657', '1280x800', '390x844@3', '844x390@3', '768x1024'];
  const faults = [];
  await EachBrowser((name, browser) => Parallel(sizes, 3, async (size) => {
    const page = await Open(browser, name, '', size);
    await WaitFor(page, kStages.intro.Ready);
    const seen = await Boxes(page, async () => {
      await page.keyboard.press('a');
      // The fan in real time, its sentence growing and shrinking.
      await WaitFor(page, () => document.body.dataset.mode === 'graphics');
      await new Promise((resolve) => setTimeout(resolve, 1500));
      // Pause becomes Resume; a second click at the same place resumes.
      const box = await page.evaluate(() => {
        const { left, top, width, height } = document.getElementById('pause').getBoundingClientRect();
        return { x: left + width / 2, y: top + height / 2 };
      });
      await page.mouse.click(box.x, box.y);
      await WaitFor(page, () => window.paletteDemo.isPaused);
      await new Promise((resolve) => setTimeout(resolve, 100));
      await page.mouse.click(box.x, box.y);
      await WaitFor(page, () => !window.paletteDemo.isPaused);
      await page.evaluate(() => {
        const speed = document.getElementById('speed');
        speed.value = 'max';
        speed.dispatchEvent(new Event('change'));
      });
      for (const key of ['b', 'c', 'd', 'Enter']) {
        await new Promise((resolve) => setTimeout(resolve, 150));
        await page.keyboard.press(key);
      }
      await WaitFor(page, () => window.paletteDemo.status !== null);
      await new Promise((resolve) => setTimeout(resolve, 100));
    });
    if (seen.length !== 1) faults.push(`${name} ${size}: ${seen.length} layouts:\n  ${seen.join('\n  ')}`);
    await page.close();
  }));
  assert.deepEqual(faults, []);
});

// The picture as the page drew it into its canvas, as one hash of its dots.
const PictureHash = (page) => page.evaluate(() => {
  const area = window.paletteDemo.pictureArea;
  const data = document.getElementById(area.canvas).getContext('2d').getImageData(area.x, area.y, area.width, area.height).data;
  let hash = 0;
  for (let i = 0; i < data.length; i += 1) hash = (Math.imul(hash, 31) + data[i]) | 0;
  return hash;
});

// What a screenshot shows of the palette view where the body shows it and
// of the ground between the monitor and the body: the cells in sight whose
// middle is not their DAC colour, and the dots of the ground that are not
// the ground.
async function ViewFaults(page) {
  const parts = await page.evaluate(() => {
    const rect = (element) => {
      const { left, top, right, bottom } = element.getBoundingClientRect();
      return { left, top, right, bottom };
    };
    return { view: rect(document.getElementById('palette')), body: rect(document.getElementById('panel-body')),
             monitor: rect(document.getElementById('monitor')) };
  });
  const shot = await page.screenshot();
  return page.evaluate(async ([data, { view, body, monitor }]) => {
    const image = await createImageBitmap(new Blob([new Uint8Array(data)], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(image.width, image.height), context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const rgba = context.getImageData(0, 0, image.width, image.height).data, ratio = image.width / innerWidth;
    const at = (x, y) => {
      const i = 4 * (Math.floor(y * ratio) * image.width + Math.floor(x * ratio));
      return [rgba[i], rgba[i + 1], rgba[i + 2]];
    };
    const { left, top, pitch } = window.paletteDemo.viewLayout, dots = document.getElementById('palette').width;
    const scale = (view.right - view.left) / dots, expand = (v) => (v << 2) | (v >> 4), { dac } = window.paletteDemo;
    const faults = [];
    for (let entry = 0; entry < 256; entry += 1) {
      const x = view.left + (left + (entry % 16) * pitch + pitch / 2) * scale;
      const y = view.top + (top + Math.floor(entry / 16) * pitch + pitch / 2) * scale;
      if (y < body.top + 2 || y > body.bottom - 2) continue;
      const want = [0, 1, 2].map((c) => expand(dac[3 * entry + c]));
      if (at(x, y).join() !== want.join()) faults.push(`entry ${entry} shows ${at(x, y)}, not ${want}`);
    }
    // Where the panel sits under the monitor, the ground between them.
    for (let y = Math.ceil(monitor.bottom) + 2; y < Math.floor(body.top) - 1; y += 1) {
      for (let x = Math.ceil(body.left); x < body.right; x += 7) {
        if (at(x, y).join() !== '22,22,22') faults.push(`the ground at ${x},${y} shows ${at(x, y)}`);
      }
    }
    return faults.slice(0, 3);
  }, [[...shot], parts]);
}

test('scrolling the panel by finger or wheel draws nothing over the picture, and the palette view scrolls with it', async () => {
  const cases = ['390x844@3t', '600x900@2t', '768x1024t'].flatMap((size) => [[size, 'wheel'], [size, 'finger']]);
  const faults = [];
  await EachBrowser((name, browser) => Parallel(cases, 3, async ([size, input]) => {
    // Firefox here takes a synthesized finger's touch events but scrolls
    // nothing with them, in any page.
    if (name === 'firefox' && input === 'finger') {
      console.log(`# ${name} ${size}: no finger scroll (headless Firefox scrolls nothing by synthesized touch)`);
      return;
    }
    const page = await OpenAt(browser, name, 'paused', size);
    const body = await page.evaluate(() => {
      const element = document.getElementById('panel-body'), box = element.getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2, room: element.scrollHeight - element.clientHeight };
    });
    if (body.room <= 0) faults.push(`${name} ${size}: the panel's body has nothing to scroll`);
    const before = await PictureHash(page);
    faults.push(...(await ViewFaults(page)).map((fault) => `${name} ${size} before scrolling: ${fault}`));
    if (input === 'wheel') {
      await page.mouse.move(body.x, body.y);
      await page.mouse.wheel({ deltaY: 150 });
    } else {
      await page.touchscreen.touchStart(body.x, body.y);
      for (let step = 1; step <= 10; step += 1) await page.touchscreen.touchMove(body.x, body.y - 15 * step);
      await page.touchscreen.touchEnd();
    }
    await WaitFor(page, () => document.getElementById('panel-body').scrollTop > 0).catch(() => {});
    await new Promise((resolve) => setTimeout(resolve, 300));
    const scrolled = await page.evaluate(() => document.getElementById('panel-body').scrollTop);
    if (scrolled <= 0) faults.push(`${name} ${size} ${input}: the panel did not scroll`);
    if (await PictureHash(page) !== before) faults.push(`${name} ${size} ${input}: the picture's dots changed`);
    faults.push(...(await ViewFaults(page)).map((fault) => `${name} ${size} ${input}: ${fault}`));
    if (shots) await page.screenshot({ path: path.join(shots, `${name}-${size}-${input}-scrolled.png`) });
    await page.close();
  }));
  assert.deepEqual(faults, []);
});

test('keys stay where the visitor put them: the speed list keeps its arrows, Esc leaves it, no Tab stop swallows keys', async () => {
  const faults = [];
  await EachBrowser(async (name, browser) => {
    const page = await Open(browser, name, '');
    await WaitFor(page, kStages.intro.Ready);
    const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    await page.focus('#speed');
    for (const want of ['2', '4']) {
      await page.keyboard.press('ArrowDown');
      const value = await page.evaluate(() => document.getElementById('speed').value);
      if (value !== want) faults.push(`${name}: the speed list chose ${value}, not ${want}`);
    }
    if (await focused() !== 'speed') faults.push(`${name}: the speed list lost the focus to ${await focused()}`);
    if (await page.evaluate(() => window.paletteDemo.given.length)) faults.push(`${name}: an arrow reached the PC`);
    await page.keyboard.press('Escape');
    if (await focused() !== 'monitor') faults.push(`${name}: Esc left the focus on ${await focused()}`);
    await page.close();
    // One Tab at the intro, or a button focused, then a key: it moves the
    // demonstration on, wherever the focus is.
    for (const Focus of [(tabbed) => tabbed.keyboard.press('Tab'), (tabbed) => tabbed.focus('#fullscreen')]) {
      const tabbed = await Open(browser, name, '');
      await WaitFor(tabbed, kStages.intro.Ready);
      await Focus(tabbed);
      const at = await tabbed.evaluate(() => document.activeElement.id || document.activeElement.tagName);
      await tabbed.keyboard.press('a');
      await WaitFor(tabbed, () => document.body.dataset.mode === 'graphics')
          .catch(() => faults.push(`${name}: with the focus on ${at} a key did nothing`));
      await tabbed.close();
    }
  });
  assert.deepEqual(faults, []);
});

test('a screen reader is told what the page is, that a key goes on, and the readout only when another entry or pixel is pointed at', async () => {
  const faults = [];
  await EachBrowser(async (name, browser) => {
    const page = await Open(browser, name, '?keys=a,b@100000');
    await WaitFor(page, () => document.body.dataset.mode === 'graphics');
    const told = await page.evaluate(() => [document.getElementById('announce').textContent,
                                            document.querySelector('#activity [role=status]').textContent]);
    if (!/key moves the demonstration on/.test(told[0])) faults.push(`${name}: in graphics the page told "${told[0]}"`);
    if (/^This frame drew 0 pixels and made/.test(told[1])) faults.push(`${name}: the first word at load was "${told[1]}"`);
    if (await page.evaluate(() => document.getElementById('entry').hasAttribute('aria-live'))) {
      faults.push(`${name}: the readout itself is a live region`);
    }
    // The pointer rests on the picture for 2 s while the colours cycle.
    await WaitFor(page, () => document.getElementById('view-caption').textContent.includes('travel'));
    const box = await page.evaluate(() => {
      const { left, top, width, height } = document.getElementById('monitor').getBoundingClientRect();
      return { x: left + width * 0.1, y: top + height / 2 };
    });
    await page.evaluate(() => {
      window.toldCount = 0;
      new MutationObserver(() => { window.toldCount += 1; })
          .observe(document.getElementById('entry-told'), { childList: true, characterData: true, subtree: true });
    });
    await page.mouse.move(box.x, box.y);
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const count = await page.evaluate(() => window.toldCount);
    const readout = await page.evaluate(() => document.getElementById('entry').textContent);
    if (count !== 1) faults.push(`${name}: ${count} announcements of the readout in 2 s at one pixel`);
    if (!/^Pixel \d+, 100: entry \d+: red/.test(readout)) faults.push(`${name}: the readout is "${readout}"`);
    await page.close();
  });
  assert.deepEqual(faults, []);
});

test('axe finds nothing at the intro, the fan, the cycling, the end and a refusal', async () => {
  const places = [...Object.keys(kStages), 'refusal'];
  const faults = [];
  await EachBrowser((name, browser) => Parallel(places, 3, async (place) => {
    const page = place === 'refusal' ? await Open(browser, name, '?speed=fast') : await OpenAt(browser, name, place);
    if (place === 'refusal') await WaitFor(page, () => window.paletteDemo.error !== null);
    await page.evaluate(axeSource);
    const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] }))
        .violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    faults.push(...violations.map((v) => `${name} ${place}: ${v}`));
    await page.close();
  }));
  assert.deepEqual(faults, []);
});

test('Share carries every option of the run, and #top is refused as the other addresses the page does not know', async () => {
  const faults = [];
  await EachBrowser(async (name, browser) => {
    const page = await Open(browser, name, `?speed=max&keys=${kEndScript}&snapshot=500&snapshot=5:intro.txt`);
    await WaitFor(page, () => window.paletteDemo.status !== null);
    await page.click('#share');
    const link = new URL(await page.evaluate(() => document.getElementById('share-link').href));
    const options = [...link.searchParams].map(([key, value]) => `${key}=${value}`);
    // The keys as the run took them, each with its frame.
    const want = [`keys=${kEndScript.replace(/^a,/, 'a@0,')}`, 'snapshot=500', 'snapshot=5:intro.txt', 'speed=max'];
    if (options.join('&') !== want.join('&')) faults.push(`${name}: shared ${options.join('&')}`);
    await page.close();
    for (const [address, refused] of [['#top', true], ['?speed=max#top', true], ['#scale=page', false]]) {
      const shown = await Open(browser, name, address);
      await WaitFor(shown, () => window.paletteDemo.over || window.paletteDemo.watching);
      const error = await shown.evaluate(() => window.paletteDemo.error);
      if (!!error !== refused) faults.push(`${name} ${address}: ${error || 'ran'}`);
      await shown.close();
    }
  });
  assert.deepEqual(faults, []);
});

// The picture as drawn, after the run of `query` ended (the keys ran out,
// the noise picture shown), by the path `draw` at `size`; null where the
// browser has no WebGL2 for it.
async function EndPicture(browser, name, query, draw, size) {
  const page = await Open(browser, name, `${query}#draw=${draw}`, size);
  await WaitFor(page, () => window.paletteDemo.status !== null);
  const path = await page.evaluate(() => window.paletteDemo.drawing);
  const dots = path === draw.split('&')[0] ? await page.evaluate(() => {
    const { width, height, data } = window.paletteDemo.readPicture();
    let text = '';
    for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return { width, height, data: text };
  }) : null;
  await page.close();
  return dots;
}

test('the GPU\'s lookup draws the picture dot for dot as the 2D path does, at every size and either scaling', async () => {
  // The noise picture, every dot another colour; the closing text screen.
  const kNoise = '?speed=max&keys=a,b@500', kText = '?speed=max&keys=a,b@400,c@600,d@700';
  const cases = ['1280x800', '1366x657', '390x844@3', '600x900@2', '844x390@3', '2560x1440']
      .flatMap((size) => ['', '&scale=browser'].map((scale) => [size, scale, kNoise]))
      .concat([['1280x800', '', kText], ['390x844@3', '', kText]]);
  const faults = [];
  await EachBrowser((name, browser) => Parallel(cases, 3, async ([size, scale, query]) => {
    const [flat, gpu] = [await EndPicture(browser, name, query, `2d${scale}`, size),
                         await EndPicture(browser, name, query, `webgl2${scale}`, size)];
    if (!gpu) {
      console.log(`# ${name} ${size}: no WebGL2 here; the GPU's lookup is not compared`);
      return;
    }
    if (gpu.width !== flat.width || gpu.height !== flat.height) {
      faults.push(`${name} ${size}${scale} ${query}: the GPU drew ${gpu.width}x${gpu.height}, the 2D path ${flat.width}x${flat.height}`);
    } else if (gpu.data !== flat.data) {
      const [a, b] = [Buffer.from(flat.data, 'binary'), Buffer.from(gpu.data, 'binary')];
      let differ = 0;
      for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) differ += 1;
      faults.push(`${name} ${size}${scale} ${query}: ${differ} of ${a.length} bytes differ`);
    }
  }));
  assert.deepEqual(faults, []);
});

test('a lost WebGL2 context falls back to the 2D path with the picture on it at once', async () => {
  const faults = [];
  await EachBrowser(async (name, browser) => {
    const page = await Open(browser, name, '?keys=a,b@100000#draw=webgl2');
    await WaitFor(page, () => document.body.dataset.mode === 'graphics');
    if (await page.evaluate(() => window.paletteDemo.drawing) !== 'webgl2') {
      console.log(`# ${name}: no WebGL2 here; no context to lose`);
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 500));
    const shown = await page.evaluate(() => new Promise((resolve) => {
      const Red = () => {
        const { data } = window.paletteDemo.readPicture();
        let red = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i] > 0 && data[i + 1] === 0 && data[i + 2] === 0) red += 1;
        return red;
      };
      const before = Red();
      document.getElementById('picture-gl').getContext('webgl2').getExtension('WEBGL_lose_context').loseContext();
      // The first animation frame after the context went.
      const Look = () => {
        if (window.paletteDemo.drawing !== '2d') {
          requestAnimationFrame(Look);
          return;
        }
        resolve({ red: Red(), before, gl: !!document.getElementById('picture-gl') });
      };
      requestAnimationFrame(Look);
    }));
    if (shown.gl) faults.push(`${name}: the lost canvas stayed`);
    // The colours go on cycling: some other dots are red, about as many.
    if (shown.red < shown.before / 2) faults.push(`${name}: the 2D path showed ${shown.red} red dots, the GPU ${shown.before}`);
    await page.close();
  });
  assert.deepEqual(faults, []);
});

test('no errors on the page', () => {
  assert.deepEqual(pageErrors, []);
});
