// The address as the program's command line. The query string gives the
// program's options; the part after '#' gives the page's own, which never
// reach the program: who scales the picture (`scale`) and who looks its
// colours up (`draw`: the GPU with WebGL2, or the 2D canvas path).
export const kHashOptions = { scale: ['page', 'browser'], draw: ['webgl2', '2d'] };

// Text as the page shows it: control characters escaped, long text cut.
export function Printable(text, limit = 40) {
  const shown = [...text].map((c) => (c < ' ' || c === '\x7f' ? `\\x${c.charCodeAt(0).toString(16).padStart(2, '0')}` : c));
  return shown.length > limit ? `${shown.slice(0, limit).join('')}...` : shown.join('');
}

// The page's own options from the address's '#' part, `name=value` joined
// by '&'; null where it holds anything else.
export function ReadHash(hash = location.hash) {
  const options = {};
  if (!hash || hash === '#') return options;
  for (const item of hash.slice(1).split('&')) {
    const [name, value] = item.split('=');
    if (!Object.hasOwn(kHashOptions, name) || !kHashOptions[name].includes(value) || name in options) return null;
    options[name] = value;
  }
  return options;
}

const kHashForms = Object.entries(kHashOptions).map(([name, values]) => `#${name}=${values.join('|')}`).join(', ');

// The query string as command-line arguments: `name=value` is
// `--name=value`, a bare `name` is `--name`; `snapshot=FRAME` names its
// file after the frame. What the page cannot pass on is refused here: a
// NUL byte (which would end the argument), a snapshot name that is not a
// plain file name, and a '#' part that is none of the page's own (with a
// query string, most likely a '#' meant for the program).
export function ReadQuery() {
  const args = [];
  let speed = null, snapshots = 0;
  for (const [name, value] of new URLSearchParams(location.search)) {
    if (`${name}${value}`.includes('\0')) return { refusal: `${Printable(name)}: a NUL byte (%00) is no part of any option` };
    if (name === 'snapshot') {
      snapshots += 1;
      const file = value.slice(value.indexOf(':') + 1);
      if (value.includes(':') && /[/\\<>"'&\x00-\x1f\x7f]/.test(file)) {
        return { refusal: `snapshot: '${Printable(file)}' is not a plain file name: the page names its downloads ` +
                          'without / \\ < > " \' & or control characters' };
      }
    }
    if (name === 'speed') speed = value;
    if (name === 'snapshot' && /^[0-9]+$/.test(value)) {
      args.push(`--snapshot=${value}:palette-demo-${value}.png`);
    } else if (value === '' && !location.search.includes(`${name}=`)) {
      args.push(`--${name}`);
    } else {
      args.push(`--${name}=${value}`);
    }
  }
  if (!ReadHash()) {
    const hash = Printable(location.hash);
    return { refusal: location.search
      ? `the address goes on after a '#' (${hash}), and '#' ends a query string: what follows it never reached ` +
        "the program. Write '#' as %23 (keys=%23255 for the code 255)."
      : `the address ends in ${hash}, which is none of the page's own options (${kHashForms})` };
  }
  return { args, speed, snapshots };
}

// The query string of a run's arguments (as ReadQuery made them), each
// option as the page reads it back.
export function QueryOf(args) {
  return args.map((arg) => {
    const at = arg.indexOf('=');
    const name = arg.slice(2, at < 0 ? arg.length : at);
    if (at < 0) return encodeURIComponent(name);
    const value = arg.slice(at + 1);
    const frame = /^([0-9]+):palette-demo-\1\.png$/.exec(value);
    if (name === 'snapshot' && frame) return `snapshot=${frame[1]}`;
    return `${encodeURIComponent(name)}=${encodeURIComponent(value).replace(/%2C/g, ',').replace(/%40/g, '@')
        .replace(/%3A/g, ':')}`;
  }).join('&');
}
