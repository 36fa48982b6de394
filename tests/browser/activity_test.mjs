// The frame's activity beside the page's palette view, in Debian's chromium:
// the counts, the sentence and what a screen reader is told for a cycling
// frame and a fade step, the strip's bars, nothing drawn while F12 hides it.
//   NODE_PATH=NODE_MODULES node activity_test.mjs SITE_FOLDER
// Exits with 77 (skipped) where the page, playwright-core or chromium is
// missing, saying which.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import chromiumSettings from './chromium.cjs';

const [site] = process.argv.slice(2);
const { chromiumPath, chromiumArgs } = chromiumSettings;
function Skip(why) {
  console.log(`SKIP: ${why}`);
  process.exit(77);
}
if (!site || !fs.existsSync(path.join(site, 'index.html'))) Skip(`no web page at ${site} (make web needs emscripten)`);
if (!fs.existsSync(chromiumPath)) Skip(`${chromiumPath} is missing (Debian's chromium package)`);
let chromium;
try {
  ({ chromium } = createRequire(import.meta.url)('playwright-core'));
} catch (error) {
  Skip('playwright-core is not installed (make test-deps installs it)');
}

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
let server, origin, browser;

before(async () => {
  server = http.createServer((request, response) => {
    let name = new URL(request.url, 'http://127.0.0.1').pathname;
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(site, path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
    fs.readFile(file, (error, data) => {
      response.writeHead(error ? 404 : 200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
      response.end(error ? undefined : data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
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
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // Four times the refresh rate: the fan to frame 321 or so, the colours
  // cycling to 700, the noise, the fade in.
  await page.goto(`${origin}/?speed=4&keys=a,b@700,c@3000`);

  await WaitForStage(page, 'This frame drew 0 pixels and wrote');
  let shown = await Shown(page);
  const cycling = 'This frame drew 0 pixels and wrote all 256 palette entries, 200 of them with new colours.';
  assert.equal(shown.sentence, cycling);
  assert.equal(shown.told, cycling, 'a new stage is told');
  assert.deepEqual(shown.counts, {
    'pixels drawn': '0', 'DAC entries written': '256', 'with new colours': '200', 'DAC entries read': '0',
    'BIOS calls': '0', '3C8h writes (index)': '256', '3C9h writes (data)': '768', '3C7h writes (index)': '0',
    '3C9h reads (data)': '0', '3DAh reads (status)': shown.counts['3DAh reads (status)'],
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
  assert.equal(shown.counts['3C7h writes (index)'], '256');
  assert.equal(shown.counts['3C9h reads (data)'], '768');
  assert.match(shown.told, /read all 256 palette entries back/);

  // Hidden with the palette view (F12), the activity is left as it was.
  await page.keyboard.press('F12');
  const hidden = (await Shown(page)).frame;
  await page.waitForTimeout(300);
  assert.equal((await Shown(page)).frame, hidden);
  await page.keyboard.press('F12');
  await page.waitForFunction((f) => window.paletteActivity.frame > f, hidden);
  assert.deepEqual(errors, []);
  await page.close();
});
