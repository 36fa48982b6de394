// What a run gives away: the query string that replays it, and the files
// it saves.
import { QueryOf } from './query.js';

// A key as the key script writes it.
const kScriptChars = { 13: 'enter', 27: 'esc', 32: 'space', 9: 'tab', 8: 'backspace', 44: 'comma', 64: 'at', 3: 'ctrl-c' };
const kScriptScans = { 72: 'up', 80: 'down', 75: 'left', 77: 'right' };
for (let n = 1; n <= 10; n += 1) kScriptScans[58 + n] = `f${n}`;
export function ScriptKey(packed) {
  const first = packed & 255, second = (packed >> 8) & 255, count = packed >> 16;
  if (count === 0) return 'pause';
  if (count === 1) return kScriptChars[first] || (first > 32 && first < 127 ? String.fromCharCode(first) : `#${first}`);
  // An extended key the script has no name for is written as F1, which
  // like it gives the program a 0 and then its scan code.
  return kScriptScans[second] || 'f1';
}

// The query string that replays a run of `args` that took the keys
// `given` (each with its frame) and ends at `speed`: every option it was
// given, its keys the ones it took (a run from a key script took no keys
// from the page: its script) and its speed the one it ends at. At maximum
// speed the replay is the run frame for frame; in real time the fan's
// drawing and the fades take the host's time, which the frames of another
// run need not match.
//
// `given` are the run's keys as the program keeps them (Pause and the key
// that ended it are the page's, not the run's); `pausedAt`, the frame a
// paused run stands at, opens the link paused there (-1 for none).
export function ShareQuery(args, given, speed, pausedAt = -1) {
  const keys = `--keys=${given.map(({ packed, frame }) => `${ScriptKey(packed)}@${frame}`).join(',')}`;
  const others = args.filter((arg) => !/^--(keys|speed|pause-at)=/.test(arg));
  return `?${QueryOf([keys, ...others, ...(speed === '1' ? [] : [`--speed=${speed}`]),
                      ...(pausedAt >= 0 ? [`--pause-at=${pausedAt}`] : [])])}`;
}

let savedCount = 0;  // the Snapshot button's files, numbered across runs

// The Snapshot button's PNG, saved as the next of palette-demo-NNN.png.
export function DownloadFrame(bytes) {
  savedCount += 1;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
  link.download = `palette-demo-${String(savedCount).padStart(3, '0')}.png`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
