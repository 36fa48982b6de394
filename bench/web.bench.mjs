// The web page in Debian's chromium, headless, served from 127.0.0.1: CPU
// of the page's renderer process (script, canvas and all) and of its main
// thread, from Chromium's own metrics, over 10 s while the colours cycle; the
// CPU of the GPU process too, where without a GPU the display compositor
// draws the page in software; and the time from navigation to the first
// picture of the fan. For scale, the same CPU figures of two pages that do
// next to nothing: one that only asks for every animation frame, and one
// that also puts a 320x200 picture into a canvas at each (what any animated
// picture costs this browser here).
//   node web.bench.mjs SITE_FOLDER NODE_MODULES_FOLDER [RUNS]
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import chromiumSettings from '../tests/browser/chromium.cjs';

const [site, modules, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const { chromium } = createRequire(path.join(path.resolve(modules), '/'))('playwright-core');
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const kReference = `<!doctype html><body style="margin:0;background:#161616">
<canvas id="c" width="320" height="200" style="width:640px;height:480px"></canvas><script>
const context = document.getElementById('c').getContext('2d', { alpha: false });
const picture = new ImageData(320, 200), words = new Uint32Array(picture.data.buffer);
window.paletteDemo = { firstGraphicsMs: 0, pictures: 0, frame: 0 };
let n = 0;
function Frame() {
  if (location.hash !== '#idle') {
    n += 1;
    for (let i = 0; i < words.length; i += 1) words[i] = 0xFF000000 | ((i + n) & 255);
    context.putImageData(picture, 0, 0);
  }
  window.paletteDemo.pictures += 1;
  requestAnimationFrame(Frame);
}
requestAnimationFrame(Frame);
</script>`;
const server = http.createServer((request, response) => {
  let name = new URL(request.url, 'http://127.0.0.1').pathname;
  if (name === '/reference.html') {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end(kReference);
    return;
  }
  if (name.endsWith('/')) name += 'index.html';
  fs.readFile(path.join(site, path.normalize(name)), (error, data) => {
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

async function Measure(query, runs, textWait = false) {
  const results = [];
  for (let run = 0; run < runs; run += 1) {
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
    const pictures = (countsAfter.pictures - countsBefore.pictures) / pageSeconds;
    const frames = (countsAfter.frame - countsBefore.frame) / pageSeconds;
    const share = (key) => (100 * (cpuAfter[key] - cpuBefore[key])) / seconds;
    results.push({
      renderer: share('renderer'),
      gpu: share('gpu'),
      all: share('all'),
      task: (100 * (after.TaskDuration - before.TaskDuration)) / seconds,
      script: (100 * (after.ScriptDuration - before.ScriptDuration)) / seconds,
      picturesPerSecond: pictures,
      framesPerSecond: frames,
      firstFanMs,
      scaling: await page.evaluate(() => window.paletteDemo.scaling || ''),
    });
    await browserCdp.detach();
    await context.close();
  }
  return results;
}

const show = (results, name, key, unit, digits = 2) =>
  console.log(`${name}: median ${median(results.map((r) => r[key])).toFixed(digits)}${unit} ` +
              `(runs: ${results.map((r) => r[key].toFixed(digits)).join(', ')})`);
const page = await Measure('?keys=a,b@100000', runs);
console.log(`web page, ${runs} runs of 10 s while the colours cycle, chromium headless at 1280x800:`);
console.log(`the picture scaled by: ${[...new Set(page.map((r) => r.scaling))].join(', ')}`);
show(page, 'renderer process CPU, % of one core', 'renderer', '%');
show(page, 'main thread busy (TaskDuration), % of one core', 'task', '%');
show(page, 'of which script (ScriptDuration)', 'script', '%');
show(page, 'pictures drawn per second', 'picturesPerSecond', '', 1);
show(page, 'emulated frames per second', 'framesPerSecond', '', 2);
show(page, 'GPU process CPU (the display compositor), % of one core', 'gpu', '%');
show(page, 'all of chromium (renderer, GPU, browser), % of one core', 'all', '%');
show(page, 'navigation to the first picture of the fan', 'firstFanMs', ' ms', 0);
const browserScaled = await Measure('?keys=a,b@100000#scale=browser', runs);
console.log('the same with the picture scaled by the browser (#scale=browser, the choice where a GPU draws the page):');
show(browserScaled, '  renderer process CPU, % of one core', 'renderer', '%');
show(browserScaled, '  GPU process CPU, % of one core', 'gpu', '%');
const intro = await Measure('', runs, true);
console.log('while the intro text waits for a key:');
show(intro, '  renderer process CPU, % of one core', 'renderer', '%');
show(intro, '  GPU process CPU, % of one core', 'gpu', '%');
show(intro, '  pictures drawn per second (the cursor blinks every 8 frames)', 'picturesPerSecond', '', 1);
for (const [query, what] of [['reference.html#idle', 'a page that only asks for every animation frame'],
                             ['reference.html', 'a page that puts a 320x200 picture into a canvas at each']]) {
  const reference = await Measure(query, runs);
  console.log(`for scale, ${what}:`);
  show(reference, '  renderer process CPU, % of one core', 'renderer', '%');
  show(reference, '  GPU process CPU, % of one core', 'gpu', '%');
  show(reference, '  all of chromium, % of one core', 'all', '%');
}
await browser.close();
server.close();
