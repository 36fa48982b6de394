// Which chromium the browser tests and the page's benchmark drive, and how:
// PALETTE_DEMO_CHROMIUM names one, else the first chromium on PATH. Its
// sandbox is turned off only for root, where chromium will not start with it.
const fs = require('node:fs');
const path = require('node:path');

function FindChromium() {
  if (process.env.PALETTE_DEMO_CHROMIUM) return process.env.PALETTE_DEMO_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder || '.', name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  return '/usr/bin/chromium';
}

const chromiumPath = FindChromium();
const chromiumArgs = process.getuid?.() === 0 ? ['--no-sandbox'] : [];

module.exports = { chromiumPath, chromiumArgs };
