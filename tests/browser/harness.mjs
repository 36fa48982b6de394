// What the page's browser tests share: the skip, the page served from
// 127.0.0.1, and Debian's chromium and Firefox ESR started by puppeteer-core
// (chromium over CDP, Firefox over WebDriver BiDi).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import chromiumSettings from './chromium.cjs';

// Ends the test as skipped (77), saying why.
export function Skip(why) {
  console.log(`SKIP: ${why}`);
  process.exit(77);
}

// Skips where `make web` has not built the page into `site`.
export function NeedSite(site) {
  if (!site || !fs.existsSync(path.join(site, 'index.html'))) Skip(`no web page at ${site} (make web needs emscripten)`);
}

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves the files of `site` on a free port of 127.0.0.1: { server, origin }.
export async function ServeSite(site) {
  const server = http.createServer((request, response) => {
    let name = new URL(request.url, 'http://127.0.0.1').pathname;
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(site, path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
    fs.readFile(file, (error, data) => {
      response.writeHead(error ? 404 : 200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
      response.end(error ? undefined : data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

const firefoxPath = process.env.PALETTE_DEMO_FIREFOX || '/usr/bin/firefox-esr';
const kLaunch = {
  chromium: { path: chromiumSettings.chromiumPath,
              options: { executablePath: chromiumSettings.chromiumPath, args: chromiumSettings.chromiumArgs } },
  firefox: { path: firefoxPath,
             options: { browser: 'firefox', executablePath: firefoxPath, protocol: 'webDriverBiDi' } },
};

// The browsers installed here, each one missing said; skips where neither is.
export function InstalledBrowsers() {
  const names = Object.keys(kLaunch).filter((name) => {
    if (fs.existsSync(kLaunch[name].path)) return true;
    console.log(`# ${name}: ${kLaunch[name].path} is missing; its cases skip`);
    return false;
  });
  if (!names.length) Skip('neither chromium nor Firefox ESR is installed');
  return names;
}

// Starts the browsers `names` side by side: { name: browser } of those that
// started, each one that did not said; skips where none did.
export async function LaunchBrowsers(puppeteer, names) {
  const browsers = {};
  await Promise.all(names.map(async (name) => {
    try {
      browsers[name] = await puppeteer.launch({ headless: true, ...kLaunch[name].options });
    } catch (error) {
      console.log(`# ${name} could not be started (${error.message.split('\n')[0]}); its cases skip`);
    }
  }));
  if (!Object.keys(browsers).length) Skip('no browser could be started');
  return browsers;
}
