// The .webm and .mp4 recordings in the client people will use: Debian's
// chromium, headless, driven by playwright-core, plays each in a <video>
// element served from 127.0.0.1. Its size and duration must be the
// recording's, it must play to the end, and the frames it shows at the
// fan's cycling (frame 350) and at the faded-in noise (frame 500) must be
// close to the program's own snapshots of them.
//
//   node video_playback_test.js PROGRAM
// Status 0 when both play, 1 on a fault, 77 where chromium, playwright-core
// or the video formats are missing.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const {chromiumPath: kChromium, chromiumArgs} = require('./chromium.cjs');
const kScript = '--keys=a,b@400,c@600,d@700,enter@800';
const kFrames = 701;
const kFrameSeconds = (800 * 449) / 25175000;

function Skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(77);
}

let chromium;
try {
  ({chromium} = require('playwright-core'));
} catch (error) {
  Skip('playwright-core is not installed (make test-deps installs it)');
}
if (!fs.existsSync(kChromium)) Skip(`${kChromium} is not installed (Debian: chromium)`);

const program = process.argv[2];
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'palette-video-'));

// Records the whole demonstration, with snapshots of frames 350 and 500.
function Record(extension) {
  const run = childProcess.spawnSync(program, [
    '--speed=max', '--display=none', kScript, `--record=${folder}/demo.${extension}`,
    `--snapshot=350:${folder}/fan-${extension}.png`, `--snapshot=500:${folder}/noise-${extension}.png`,
  ], {encoding: 'utf8', timeout: 60000});
  if (run.status === 64 && run.stderr.includes('not built into')) Skip(run.stderr.trim());
  if (run.status !== 13) throw new Error(`recording .${extension}: status ${run.status}: ${run.stderr}`);
}

const kTypes = {'.mp4': 'video/mp4', '.webm': 'video/webm', '.png': 'image/png', '.html': 'text/html'};

// Serves the folder, with the byte ranges a media player asks for.
function Serve(request, response) {
  const name = path.basename(decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
  const file = name === 'index.html' ? null : path.join(folder, name);
  if (file && !fs.existsSync(file)) {
    response.writeHead(404);
    response.end();
    return;
  }
  const headers = {'Content-Type': kTypes[path.extname(name)] || 'application/octet-stream', 'Accept-Ranges': 'bytes'};
  if (!file) {
    response.writeHead(200, headers);
    response.end('<!DOCTYPE html><html><body></body></html>');
    return;
  }
  const size = fs.statSync(file).size;
  const range = /^bytes=(\d*)-(\d*)$/.exec(request.headers.range || '');
  if (!range) {
    response.writeHead(200, {...headers, 'Content-Length': size});
    fs.createReadStream(file).pipe(response);
    return;
  }
  const start = range[1] ? Number(range[1]) : 0;
  const end = range[2] ? Math.min(Number(range[2]), size - 1) : size - 1;
  response.writeHead(206, {...headers, 'Content-Length': end - start + 1, 'Content-Range': `bytes ${start}-${end}/${size}`});
  fs.createReadStream(file, {start, end}).pipe(response);
}

// In the page: loads the video, plays it to the end at 16 times the speed,
// then shows frames 350 and 500 and compares them with the snapshots, each
// 320x200 pixel against the middle of its 5x6 block.
async function PlayInPage([name, extension, frameSeconds]) {
  const video = document.createElement('video');
  video.muted = true;
  video.src = name;
  document.body.appendChild(video);
  await new Promise((loaded, failed) => {
    video.onloadeddata = loaded;
    video.onerror = () => failed(new Error(`cannot play ${name}: ${video.error && video.error.message}`));
  });
  const result = {width: video.videoWidth, height: video.videoHeight, duration: video.duration};
  video.playbackRate = 16;
  await video.play();
  await new Promise((ended) => { video.onended = ended; });
  result.decoded = video.getVideoPlaybackQuality().totalVideoFrames;

  const canvas = document.createElement('canvas');
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  const context = canvas.getContext('2d', {willReadFrequently: true});
  for (const [frame, snapshot] of [[350, `fan-${extension}.png`], [500, `noise-${extension}.png`]]) {
    video.currentTime = (frame + 0.5) * frameSeconds;
    await new Promise((seeked) => { video.onseeked = seeked; });
    context.drawImage(video, 0, 0);
    const shown = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const image = new Image();
    image.src = snapshot;
    await image.decode();
    const original = document.createElement('canvas');
    original.width = 320;
    original.height = 200;
    const originalContext = original.getContext('2d', {willReadFrequently: true});
    originalContext.drawImage(image, 0, 0);
    const wanted = originalContext.getImageData(0, 0, 320, 200).data;
    let sum = 0;
    for (let y = 0; y < 200; ++y) {
      for (let x = 0; x < 320; ++x) {
        const at = ((y * 6 + 3) * canvas.width + x * 5 + 2) * 4;
        for (let c = 0; c < 3; ++c) sum += Math.abs(shown[at + c] - wanted[(y * 320 + x) * 4 + c]);
      }
    }
    result[`error_${frame}`] = sum / (320 * 200 * 3);
  }
  return result;
}

async function Main() {
  Record('webm');
  Record('mp4');
  const server = http.createServer(Serve);
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  const browser = await chromium.launch({executablePath: kChromium, args: chromiumArgs});
  const faults = [];
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(60000);
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    for (const extension of ['webm', 'mp4']) {
      const result = await page.evaluate(PlayInPage, [`demo.${extension}`, extension, kFrameSeconds]);
      console.log(`.${extension}: ${JSON.stringify(result)}`);
      const fault = (what) => faults.push(`.${extension}: ${what}`);
      if (result.width !== 1600 || result.height !== 1200) fault(`size ${result.width}x${result.height}`);
      // WebM counts in milliseconds.
      if (Math.abs(result.duration - kFrames * kFrameSeconds) > 0.001) fault(`duration ${result.duration} s`);
      if (!(result.decoded > 0)) fault('no frame was decoded');
      if (!(result.error_350 < 3)) fault(`frame 350 is ${result.error_350} levels from the snapshot`);
      if (!(result.error_500 < 8)) fault(`frame 500 is ${result.error_500} levels from the snapshot`);
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
  for (const fault of faults) console.error(fault);
  process.exit(faults.length ? 1 : 0);
}

Main().catch((error) => {
  console.error(error);
  fs.rmSync(folder, {recursive: true, force: true});
  process.exit(1);
});
