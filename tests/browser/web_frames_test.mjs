// The page frame by frame, in Debian's chromium and Firefox ESR (puppeteer-
// core, as web_layout_test.mjs drives them): every frame reached in the page
// (by a shared link that opens paused, a step on, a step back, a step by
// stage, the timeline) is, byte for byte, the host build's --snapshot of that
// frame in a --speed=max run with the same keys. The frames span the switch
// from text to graphics, the fan, the noise, the fades and the closing text
// waiting for its key. A link shared while paused opens there and plays on
// to the run's end.
//   NODE_PATH=NODE_MODULES node web_frames_test.mjs SITE_FOLDER PALETTE_DEMO
// Exits with 77 (skipped) where the page, puppeteer-core or every browser is
// missing.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { InstalledBrowsers, LaunchBrowsers, NeedSite, ServeSite, Skip } from './harness.mjs';

const [site, program] = process.argv.slice(2);
NeedSite(site);
const require = createRequire(import.meta.url);
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (error) {
  Skip('puppeteer-core is not installed (make test-deps installs it)');
}
const names = InstalledBrowsers();

// The run: its keys, and the frames looked at. 9 is the intro's text screen,
// 10 the first of the graphics, 330 the fan, 401 the noise, 450 inside its
// fade in, 650 inside the fade out, 701 and 790 the closing text waiting for
// its key.
const kKeys = 'a@10,b@400,c@600,d@700,enter@800';
const kFrames = [9, 10, 11, 330, 401, 450, 650, 701, 790];
// The last frame gone to: the one before the Enter that ends the run, whose
// snapshot the host build takes as the run ends, its cursor gone.
const kLastFrame = 798;

let server, origin, snapshots;
let browsers = {};
const pageErrors = [];
const openPages = new Set();
afterEach(async () => {
  await Promise.all([...openPages].map((page) => page.close().catch(() => {})));
  openPages.clear();
});

before(async () => {
  // The host build's snapshots of every frame of the run.
  snapshots = fs.mkdtempSync(path.join(os.tmpdir(), 'palette-demo-frames-'));
  const args = [`--keys=${kKeys}`, '--speed=max', '--display=none'];
  for (let frame = 0; frame <= kLastFrame + 1; frame += 1) args.push(`--snapshot=${frame}:${snapshots}/${frame}.png`);
  // Ended by its Enter: status 13.
  const host = spawnSync(program, args, { stdio: 'ignore' });
  assert.equal(host.status, 13, 'the host build\'s run');
  ({ server, origin } = await ServeSite(site));
  browsers = await LaunchBrowsers(puppeteer, names);
});

after(async () => {
  await Promise.all(Object.values(browsers).map((browser) => browser.close()));
  if (server) server.close();
  if (snapshots) fs.rmSync(snapshots, { recursive: true, force: true });
  assert.deepEqual(pageErrors, []);
});

const EachBrowser = (Case) => Promise.all(Object.entries(browsers).map(([name, browser]) => Case(name, browser)));

async function Open(browser, name, query, size = '1280x800') {
  const page = await browser.newPage({ type: 'window' });
  page.label = `${name} ${query}`;
  openPages.add(page);
  page.once('close', () => openPages.delete(page));
  page.on('pageerror', (error) => pageErrors.push(`${name} ${query}: ${error.message}`));
  const [width, height] = size.split('x').map(Number);
  await page.setViewport({ width, height });
  await page.goto(`${origin}/${query}`);
  return page;
}

const WaitFor = (page, Test, ...args) => page.waitForFunction(Test, { timeout: 30000 }, ...args).catch((error) => {
  throw new Error(`${page.label}: ${error.message} waiting for ${Test}`);
});

// The run stands paused, nothing asked of it left to do.
const Standing = (page) => WaitFor(page, () => {
  const run = window.paletteDemo;
  return run && run.program && run.isPaused && !run.program._PageStepPending();
});

// Opens the run paused at `frame`, as a shared link does.
async function OpenPaused(browser, name, frame) {
  const page = await Open(browser, name, `?keys=${kKeys}&speed=max&pause-at=${frame}`);
  await Standing(page);
  return page;
}

// The frame on the monitor and its PNG as the Snapshot button saves it.
async function ShownFrame(page) {
  await Standing(page);
  return page.evaluate(() => {
    const run = window.paletteDemo;
    let bytes = null;
    const own = run.snapshot;
    run.snapshot = (frame, name, data) => { bytes = data; };
    run.program._PageSaveFrame();
    run.snapshot = own;
    return { frame: run.program._PageShownFrame(), png: btoa(String.fromCharCode(...bytes)) };
  });
}

// Whether the page shows `frame` byte for byte as the host build saved it.
async function Check(page, how, faults, want) {
  const { frame, png } = await ShownFrame(page);
  if (want !== undefined && frame !== want) {
    faults.push(`${page.label}: ${how} stands at frame ${frame}, not ${want}`);
    return frame;
  }
  const host = fs.readFileSync(path.join(snapshots, `${frame}.png`));
  if (!Buffer.from(png, 'base64').equals(host)) faults.push(`${page.label}: ${how}: frame ${frame} differs from --snapshot`);
  return frame;
}

const Step = (page, how) => page.evaluate((h) => window.paletteDemo.step(h), how);
const Seek = (page, frame) => page.evaluate((f) => window.paletteDemo.seek(f), frame);

test('each frame reached by a shared link, a step on, a step back and the timeline is the host build\'s --snapshot', async () => {
  const faults = [];
  await EachBrowser(async (name, browser) => {
    for (const frame of kFrames) {
      const page = await OpenPaused(browser, name, frame);
      await Check(page, 'the link', faults, frame);
      await page.close();
    }
    // One page goes everywhere: on and back across the whole run.
    const page = await OpenPaused(browser, name, 5);
    for (const frame of kFrames) {
      await Seek(page, frame - 1);
      await Step(page, 1);
      await Check(page, 'a step on', faults, frame);
      await Seek(page, frame + 1);
      await Step(page, -1);
      await Check(page, 'a step back', faults, frame);
    }
    // The points and the arrows of the monitor, typed in a row.
    await Seek(page, 400);
    await Standing(page);
    await page.focus('#monitor');
    await page.keyboard.press('.');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press(',');
    await Check(page, 'the keys', faults, 402);
    await page.close();
  });
  assert.deepEqual(faults, []);
});

test('stepping by stage and the timeline go to frames that are the host build\'s --snapshot', async () => {
  const faults = [];
  await EachBrowser(async (name, browser) => {
    const page = await OpenPaused(browser, name, kLastFrame);
    // The first frame of each stage, back from the end to the start and on again.
    const starts = [];
    for (let at = kLastFrame; at > 0 && starts.length < 40;) {
      await Step(page, -2);
      at = await Check(page, 'a stage back', faults);
      starts.push(at);
    }
    if (starts.at(-1) !== 0) faults.push(`${name}: the stages back end at ${starts.at(-1)}, not 0`);
    for (const start of starts.reverse().slice(1)) {
      await Step(page, 2);
      await Check(page, 'a stage on', faults, start);
    }
    // The timeline's keys: End, Home, the arrows and the Page keys.
    await page.focus('#timeline');
    for (const [key, want] of [['End', kLastFrame], ['Home', 0], ['ArrowRight', 1], ['PageUp', undefined],
                               ['PageDown', undefined], ['ArrowLeft', undefined]]) {
      await page.keyboard.press(key);
      await Check(page, `the timeline's ${key}`, faults, want);
    }
    // A click at places along it.
    const box = await page.$eval('#timeline', (element) => {
      const { left, top, width, height } = element.getBoundingClientRect();
      return { left, top, width, height };
    });
    for (const fraction of [0.02, 0.4, 0.52, 0.81, 0.97, 0.2]) {
      await page.mouse.click(box.left + fraction * box.width, box.top + box.height / 2);
      const frame = await Check(page, `the timeline at ${fraction}`, faults);
      if (Math.abs(frame - fraction * (kLastFrame + 1)) > 2) faults.push(`${name}: ${fraction} of the timeline is ${frame}`);
    }
    const told = await page.$eval('#timeline', (element) => [element.getAttribute('aria-valuenow'),
                                                             element.getAttribute('aria-valuetext')]);
    if (!/^Frame \d+ of 798: \w/.test(told[1])) faults.push(`${name}: the timeline tells ${told}`);
    await page.close();
  });
  assert.deepEqual(faults, []);
});

test('a link shared while paused opens paused there, no Pause among its keys, and plays on to the end', async () => {
  const faults = [];
  await EachBrowser(async (name, browser) => {
    // Paused by the button in the cycling, stepped back, and shared.
    const page = await Open(browser, name, `?keys=${kKeys}&speed=0.5`);
    await WaitFor(page, () => window.paletteDemo.program && window.paletteActivity &&
                  window.paletteActivity.frame > 40);
    await page.click('#pause');
    await Standing(page);
    await Step(page, -1);
    const { frame } = await ShownFrame(page);
    await page.click('#share');
    const link = new URL(await page.$eval('#share-link', (element) => element.href));
    if (link.search !== `?keys=${kKeys}&speed=0.5&pause-at=${frame}`) faults.push(`${name}: shared ${link.search}`);
    await page.close();
    const shared = await Open(browser, name, `${link.search.replace('speed=0.5', 'speed=max')}`);
    await Check(shared, 'the shared link', faults, frame);
    await shared.click('#pause');
    await WaitFor(shared, () => window.paletteDemo.status !== null);
    const status = await shared.evaluate(() => window.paletteDemo.status);
    if (status !== 13) faults.push(`${name}: the shared run ended with ${status}`);
    await shared.close();
  });
  assert.deepEqual(faults, []);
});

test('a held step key keeps up, and 1,000 seeks leave the program\'s memory as it was', async () => {
  const faults = [];
  await EachBrowser(async (name, browser) => {
    const page = await OpenPaused(browser, name, 300);
    // A key held down: its repeats come faster than frames are shown.
    await page.focus('#monitor');
    await page.evaluate(() => {
      for (let i = 0; i < 60; i += 1) {
        document.getElementById('monitor').dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', repeat: i > 0,
                                                                                         bubbles: true }));
      }
    });
    await Check(page, 'a held Right', faults, 360);
    const before = await page.evaluate(() => window.paletteDemo.program.HEAPU8.length);
    await page.evaluate(async () => {
      const run = window.paletteDemo, { program } = run;
      for (let i = 0; i < 1000; i += 1) {
        run.seek([10, 700, 330, 790, 0][i % 5]);
        while (program._PageStepPending()) await new Promise((resolve) => setTimeout(resolve, 0));
      }
    });
    await Check(page, 'after 1,000 seeks', faults, 0);
    const after = await page.evaluate(() => window.paletteDemo.program.HEAPU8.length);
    if (after !== before) faults.push(`${name}: the memory grew from ${before} to ${after} bytes in 1,000 seeks`);
    await page.close();
  });
  assert.deepEqual(faults, []);
});
