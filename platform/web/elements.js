// The page's elements that its modules share, by their ids in index.html.
export const $ = (id) => document.getElementById(id);

export const stage = $('stage'), screen = $('screen'), monitor = $('monitor'), picture = $('picture');
export const textBox = $('text'), panel = $('panel'), panelBody = $('panel-body'), panelFoot = $('panel-foot');
export const palette = $('palette'), paletteBox = $('palette-box'), view = $('view'), caption = $('view-caption');
export const entryInfo = $('entry'), entryTold = $('entry-told'), endBox = $('end'), statusLine = $('status');
export const snapshotList = $('snapshots'), speedSelect = $('speed'), pauseButton = $('pause');
export const againButton = $('again'), shareButton = $('share'), shareLink = $('share-link'), hint = $('hint');
export const announce = $('announce');
export const timeline = $('timeline'), timelineCanvas = $('timeline-canvas');
export const stepButtons = ['stage-back', 'frame-back', 'frame-on', 'stage-on'].map($);
