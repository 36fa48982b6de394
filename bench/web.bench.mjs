// The web page in Debian's chromium, headless, served from 127.0.0.1: CPU
// of the page's renderer process (script, canvas and all) and of its main
// thread, from Chromium's own metrics, over 10 s while the colours cycle; the
// CPU of the GPU process too, where without a GPU the display compositor
// draws the page in software; and the time from navigation to the first
// picture of the fan. The same with the palette view hidden (F12), which
// gives what the view costs. For scale, two reference pages kept here
// (reference-frames.html, which only asks for every animation frame, and
// reference-picture.html, which puts a 320x200 picture whose every pixel
// changes into a canvas of the page's picture's on-screen size at each), and
// the page's ratios to the second. Going to a frame of a paused run (the
// timeline's seek, in the same instance): the median of 20 seeks to frames
// 10, 100, 330, 400, 700, 800 and back to 10 in that order, and to each by
// one frame back (the run again from power-on, unseen), each from the call
// to the frame on the page, beside the reference of the whole run to frame
// 850 from power-on; SEEK_ONLY=1 measures only that. The GPU's lookup (#draw=webgl2) is
// measured too, on this machine's GL, for information. Each run goes once
// through every page, so that they all share the machine's load. A second
// site folder, BEFORE (an earlier build of the page), is measured in the
// same runs beside it.
//   node web.bench.mjs SITE_FOLDER NODE_MODULES_FOLDER [RUNS [BEFORE_SITE_FOLDER]]
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import chromiumSettings from '../tests/browser/chromium.cjs';

const [site, modules, runsText, beforeSite] = process.argv.slice(2);
const runs = Number(runsText || 5);
const { chromium } = createRequire(path.join(path.resolve(modules), '/'))('playwright-core');
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const benchFolder = path.dirname(new URL(import.meta.url).pathname);
// `/` is the page, `/before/` the earlier one, `/bench/` this folder.
const server = http.createServer((request, response) => {
  let name = new URL(request.url, 'http://127.0.0.1').pathname;
  let folder = site;
  for (const [prefix, where] of [['/before/', beforeSite], ['/bench/', benchFolder]]) {
    if (where && name.startsWith(prefix)) {
      folder = where;
      name = name.slice(prefix.length - 1);
    }
  }
  if (name.endsWith('/')) name += 'index.html';
  fs.readFile(path.join(folder, path.normalize(name)), (error, data) => {
    response.writeHead(error ? 404 : 200, { 'Content-Type': kTypes[path.extname(name)] || 'application/octet-stream' });
    response.end(error ? undefined : data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: chromiumSettings.chromiumPath, args: chromiumSettings.chromiumArgs });

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// CPU seconds so far of chromium's renderer processes, of its GPU process
// and of all of them with the browser's own.
async function CpuSeconds(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const sum = (types) => processInfo.filter((p) => types.includes(p.type)).reduce((total, p) => total + p.cpuTime, 0);
  return { renderer: sum(['renderer']), gpu: sum(['GPU']), all: sum(['renderer', 'GPU', 'browser']) };
}

// One run of 10 s at `query`; `hideView` presses F12 first; `textWait`
// measures the intro waiting for a key.
async function Measure(query, { textWait = false, hideView = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const browserCdp = await browser.newBrowserCDPSession();
  await cdp.send('Performance.enable');
  // The fan at once, then the colours cycle until frame 100000.
  await page.goto(`${origin}/${query}`);
  let firstFanMs = 0;
  if (textWait) {
    // The intro text, waiting for a key, the cursor blinking.
    await page.waitForFunction(() => document.getElementById('text').textContent.includes('continue ...'));
    await page.waitForTimeout(1000);
  } else {
    await page.waitForFunction(() => window.paletteDemo && window.paletteDemo.firstGraphicsMs !== null);
    firstFanMs = await page.evaluate(() => window.paletteDemo.firstGraphicsMs);
    if (hideView) await page.keyboard.press('F12');
    // Frame 321 ends the fan; from 340 on only the palette changes.
    await page.waitForTimeout(340 / 70.0863 * 1000 + 500);
  }
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const before = await metrics();
  const cpuBefore = await CpuSeconds(browserCdp);
  // The page's counts with the page's own clock, read in one go.
  const counts = () => page.evaluate(() => ({ pictures: window.paletteDemo.pictures,
                                              frame: window.paletteDemo.frame, ms: performance.now() }));
  const countsBefore = await counts();
  const t0 = performance.now();
  await page.waitForTimeout(10000);
  const countsAfter = await counts();
  const seconds = (performance.now() - t0) / 1000;
  const after = await metrics();
  const cpuAfter = await CpuSeconds(browserCdp);
  const pageSeconds = (countsAfter.ms - countsBefore.ms) / 1000;
  const share = (key) => (100 * (cpuAfter[key] - cpuBefore[key])) / seconds;
  const picture = await page.evaluate(() => {
    const box = document.getElementById('picture')?.getBoundingClientRect();
    return box ? { width: Math.round(box.width), height: Math.round(box.height) } : null;
  });
  const result = {
    renderer: share('renderer'),
    gpu: share('gpu'),
    all: share('all'),
    task: (100 * (after.TaskDuration - before.TaskDuration)) / seconds,
    script: (100 * (after.ScriptDuration - before.ScriptDuration)) / seconds,
    picturesPerSecond: (countsAfter.pictures - countsBefore.pictures) / pageSeconds,
    framesPerSecond: (countsAfter.frame - countsBefore.frame) / pageSeconds,
    firstFanMs,
    scaling: await page.evaluate(() => window.paletteDemo.scaling || ''),
    picture,
  };
  await browserCdp.detach();
  await context.close();
  return result;
}

// Seeks in a run paused at 850 (keys to frame 900), timed in the page: from
// the seek asked to the frame shown, nothing asked left to do.
const kSeekFrames = [10, 100, 330, 400, 700, 800, 10];
async function MeasureSeeks(rounds) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${origin}/?keys=a@10,b@400,c@600,d@700,enter@900&speed=max&pause-at=850`);
  await page.waitForFunction(() => window.paletteDemo && window.paletteDemo.program && window.paletteDemo.isPaused &&
                             !window.paletteDemo.program._PageStepPending());
  const times = await page.evaluate(async ({ frames, count }) => {
    const run = window.paletteDemo, { program } = run;
    // A task's turn, without the timers' 4 ms clamp.
    const Turn = () => new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(0);
    });
    const SeekMs = async (frame) => {
      const t0 = performance.now();
      run.seek(frame);
      while (program._PageStepPending() || program._PageShownFrame() !== frame) await Turn();
      return performance.now() - t0;
    };
    const inOrder = frames.map(() => []), backByOne = frames.map(() => []), whole = [];
    for (let round = 0; round < count; round += 1) {
      for (const [i, frame] of frames.entries()) inOrder[i].push(await SeekMs(frame));
      for (const [i, frame] of frames.entries()) {
        await SeekMs(frame + 1);
        backByOne[i].push(await SeekMs(frame));
      }
      await SeekMs(851);
      whole.push(await SeekMs(850));
    }
    return { inOrder, backByOne, whole };
  }, { frames: kSeekFrames, count: rounds });
  await context.close();
  return times;
}
function ShowSeeks(times) {
  const ms = (values) => `${median(values).toFixed(2)} ms`;
  console.log('going to a frame of a paused run (median of 20 each; in order, and by one frame back):');
  kSeekFrames.forEach((frame, i) => console.log(`  frame ${frame}${i === kSeekFrames.length - 1 ? ' again' : ''}: ` +
                                                `${ms(times.inOrder[i])} in order, ${ms(times.backByOne[i])} back by one`));
  const worst = Math.max(...times.inOrder.map(median), ...times.backByOne.map(median));
  console.log(`  reference, the whole run to frame 850 from power-on: ${ms(times.whole)}; the worst seek ` +
              `${worst.toFixed(2)} ms, ${(worst / median(times.whole)).toFixed(2)}x it (aim: under 50 ms)`);
}
if (process.env.SEEK_ONLY) {
  ShowSeeks(await MeasureSeeks(20));
  await browser.close();
  server.close();
  process.exit(0);
}

const show = (results, name, key, unit, digits = 2) =>
  console.log(`${name}: median ${median(results.map((r) => r[key])).toFixed(digits)}${unit} ` +
              `(runs: ${results.map((r) => r[key].toFixed(digits)).join(', ')})`);
const kCycling = '?keys=a,b@100000';
// The picture's size on the screen, for the reference of the same size.
const sizeOf = async (prefix) => (await Measure(`${prefix}${kCycling}`)).picture;
const afterSize = await sizeOf('');
const beforeSize = beforeSite ? await sizeOf('before/') : null;
const reference = ({ width, height }) => `bench/reference-picture.html?width=${width}&height=${height}`;
const plan = {
  page: [kCycling],
  withoutView: [kCycling, { hideView: true }],
  browserScaled: [`${kCycling}#scale=browser`],
  webgl: [`${kCycling}#draw=webgl2`],
  intro: ['', { textWait: true }],
  frames: ['bench/reference-frames.html'],
  picture: [reference(afterSize)],
};
if (beforeSite) {
  Object.assign(plan, { beforePage: [`before/${kCycling}`], beforeWithoutView: [`before/${kCycling}`, { hideView: true }],
                        beforePicture: [reference(beforeSize)] });
}
const results = Object.fromEntries(Object.keys(plan).map((name) => [name, []]));
for (let run = 0; run < runs; run += 1) {
  for (const [name, [query, options]] of Object.entries(plan)) results[name].push(await Measure(query, options));
}
const medianOf = (name, key) => median(results[name].map((r) => r[key]));

const page = results.page;
console.log(`web page, ${runs} runs of 10 s while the colours cycle, chromium headless at 1280x800 ` +
            `(the picture ${afterSize.width}x${afterSize.height}), each run through every page in turn:`);
console.log(`the picture scaled by: ${[...new Set(page.map((r) => r.scaling))].join(', ')}`);
show(page, 'renderer process CPU, % of one core', 'renderer', '%');
show(page, 'main thread busy (TaskDuration), % of one core', 'task', '%');
show(page, 'of which script (ScriptDuration)', 'script', '%');
show(page, 'pictures drawn per second', 'picturesPerSecond', '', 1);
show(page, 'emulated frames per second', 'framesPerSecond', '', 2);
show(page, 'GPU process CPU (the display compositor), % of one core', 'gpu', '%');
show(page, 'all of chromium (renderer, GPU, browser), % of one core', 'all', '%');
show(page, 'navigation to the first picture of the fan', 'firstFanMs', ' ms', 0);
console.log('the same with the palette view hidden (F12):');
show(results.withoutView, '  renderer process CPU, % of one core', 'renderer', '%');
show(results.withoutView, '  GPU process CPU, % of one core', 'gpu', '%');
console.log('the same with the picture scaled by the browser (#scale=browser, the choice where a GPU draws the page):');
show(results.browserScaled, '  renderer process CPU, % of one core', 'renderer', '%');
show(results.browserScaled, '  GPU process CPU, % of one core', 'gpu', '%');
console.log('the same with the colours looked up on the GPU (#draw=webgl2, the choice where a GPU draws the page; ' +
            'here SwiftShader, for information):');
show(results.webgl, '  renderer process CPU, % of one core', 'renderer', '%');
show(results.webgl, '  GPU process CPU, % of one core', 'gpu', '%');
console.log('while the intro text waits for a key:');
show(results.intro, '  renderer process CPU, % of one core', 'renderer', '%');
show(results.intro, '  GPU process CPU, % of one core', 'gpu', '%');
show(results.intro, '  pictures drawn per second (the cursor blinks every 8 frames)', 'picturesPerSecond', '', 1);
for (const [name, what] of [['frames', 'reference-frames.html, which only asks for every animation frame'],
                            ['picture', `reference-picture.html, a 320x200 picture shown ${afterSize.width}x${afterSize.height}`]]) {
  console.log(`for scale, ${what}:`);
  show(results[name], '  renderer process CPU, % of one core', 'renderer', '%');
  show(results[name], '  GPU process CPU, % of one core', 'gpu', '%');
  show(results[name], '  all of chromium, % of one core', 'all', '%');
}
// The ratios of the medians to the picture reference's, and the palette
// view's share: the page less the page without it.
function Summary(label, pageName, withoutName, pictureName) {
  const ratio = (key) => (medianOf(pageName, key) / medianOf(pictureName, key)).toFixed(2);
  const view = (key) => (medianOf(pageName, key) - medianOf(withoutName, key)).toFixed(1);
  console.log(`${label}: against reference-picture.html the renderer ${ratio('renderer')}x, the GPU process ` +
              `${ratio('gpu')}x (aim: within 1.15x each); the palette view ${view('renderer')} points of the ` +
              `renderer, ${view('gpu')} of the GPU process (aim: under 2)`);
}
Summary('the page', 'page', 'withoutView', 'picture');
if (beforeSite) {
  console.log(`before (${beforeSite}, the picture ${beforeSize.width}x${beforeSize.height}):`);
  show(results.beforePage, '  renderer process CPU, % of one core', 'renderer', '%');
  show(results.beforePage, '  GPU process CPU, % of one core', 'gpu', '%');
  show(results.beforeWithoutView, '  the palette view hidden: renderer', 'renderer', '%');
  show(results.beforeWithoutView, '  the palette view hidden: GPU process', 'gpu', '%');
  show(results.beforePicture, `  reference-picture.html at ${beforeSize.width}x${beforeSize.height}: renderer`, 'renderer', '%');
  show(results.beforePicture, `  reference-picture.html at ${beforeSize.width}x${beforeSize.height}: GPU process`, 'gpu', '%');
  Summary('the page before', 'beforePage', 'beforeWithoutView', 'beforePicture');
}
ShowSeeks(await MeasureSeeks(20));
await browser.close();
server.close();
