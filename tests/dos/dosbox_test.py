#!/usr/bin/env python3
"""PALDEMO.COM in DOSBox against the host build.

Builds the .COM and runs it in DOSBox under Xvfb, typing the keys at
DOSBox's window with xdotool once DOSBox's own screenshots (Ctrl+F5) show
that the step before is done.

Two runs write to the screen while DOSBox records its video (Ctrl+Alt+F5, a
ZMBV file a mode, decoded frame by frame with ffmpeg): one with the
coprocessor and one with NO87 set so that the program takes its integer
path, both at DOSBox's default speed (RECORDED_RUNS). Every frame of the
fan, the colours cycling after it and both fades must equal a frame of the
host build run with the same keys at the frames where DOSBox got them, the
host's frame numbers running on by one, and the two paths' frames must be
the same. DOSBox's own ways are allowed for: it shows a mode
switch a few frames late and the first frame of a mode may be torn, and the
noise takes real time behind the black palette (the emulated PC's processor
takes none). The intro and exit screens are checked against the host's text
snapshots of the same moments, cell for cell (which cells hold ink in scan
lines 0 to 12 of their glyph, so the cursor, whose blink phase is DOSBox's,
does not count; DOSBox draws 8-dot cells, the host 9-dot ones, each from its
own font).

A third run, at DOSBox's default speed, has its output redirected to a file
inside DOS; against the host build run with a matching key script it checks
the redirected text byte for byte (CR LF read as LF) and the exit status
(read back with `if errorlevel`). Two more, with DOSBox emulating an EGA and
a CGA, expect the one line that refuses a PC without a VGA and status 1.

Exit status: 0 passed, 1 failed, 77 skipped (DOSBox, Xvfb, xdotool or ffmpeg
missing).
"""
import argparse
import hashlib
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77
# How long one step may take to show on DOSBox's screen, on a loaded machine.
STEP_SECONDS = 60

# The redirected run's keys on the host: one for the intro, one once the fan
# is drawn (it is done at frame 321) to end the colour cycling, then three
# after the faded-in picture is seen: the fade-out, the restore and the exit
# prompt. The last is Enter.
HOST_KEYS = "a@0,b@400,c@700,d@700,enter@700"
HOST_FAN_FRAME = 399
# Two frames after the fade-in and before the next key: the same picture.
HOST_NOISE_FRAMES = (600, 699)
EXPECTED_STATUS = 13
# The text screens: the intro stands for frames 0 to 9, the closing text
# from frame 710 to the last key.
HOST_TEXT_KEYS = "a@10,b@410,c@610,d@710,enter@810"
HOST_INTRO_FRAME = 5
HOST_CLOSING_FRAME = 720
TEXT_COLUMNS, TEXT_ROWS, CELL_HEIGHT, INK_LINES = 80, 25, 16, 13
GRAPHICS_WIDTH, GRAPHICS_HEIGHT = 320, 200

# The recorded runs: what, NO87 set, DOSBox's speed (None: its default).
# Both paths show every frame from below DOSBox's default speed on
# (bench/dos_cycles.bench.sh).
RECORDED_RUNS = (("x87 path", False, None), ("integer path", True, None))

# PCs without a VGA, as DOSBox emulates them, and what PALDEMO tells them.
NO_VGA_MACHINES = ("ega", "cga")
NO_VGA_TEXT = b"PALDEMO needs a VGA.\r\n"

# The host's key for the intro in the frame-by-frame comparison; the others
# follow from how long DOSBox took.
NATIVE_FIRST_KEY = 10
# DOSBox's frames that need not equal the host's: the first of the mode
# (it may be torn) and, after the last frame that does, the mode switch
# that DOSBox shows late.
TORN_FRAMES = 1
LATE_SWITCH_FRAMES = 6
# How many runs of frames and faults the log shows.
SHOWN_RUNS = 8


class Failure(Exception):
    pass


def Log(message):
    print("dosbox-test: " + message, flush=True)


def ReadPng(path):
    """An 8-bit indexed, non-interlaced PNG as (width, height, palette, pixels)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path}: not a PNG")
    pos = 8
    header = None
    palette = b""
    idat = []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise Failure(f"{path}: no IHDR")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type != 3 or interlace != 0:
        raise Failure(f"{path}: depth {depth}, colour type {colour_type}, interlace {interlace}:"
                      " not an 8-bit indexed, non-interlaced PNG")
    raw = zlib.decompress(b"".join(idat))
    pixels = bytearray(width * height)
    previous = bytearray(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(width):
            left = row[x - 1] if x > 0 else 0
            up = previous[x]
            up_left = previous[x - 1] if x > 0 else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                row[x] = (row[x] + predictor) & 255
            elif kind != 0:
                raise Failure(f"{path}: bad filter {kind} on row {y}")
        pixels[y * width:(y + 1) * width] = row
        previous = row
    entries = [tuple(palette[i:i + 3]) for i in range(0, len(palette) - len(palette) % 3, 3)]
    return width, height, entries, bytes(pixels)


def ComparePictures(expected, actual, with_palette=True):
    """None when equal, else a one-line account of the first differences."""
    ew, eh, epal, epix = expected
    aw, ah, apal, apix = actual
    if (ew, eh) != (aw, ah):
        return f"size {aw}x{ah}, expected {ew}x{eh}"
    faults = []
    if not with_palette:
        epal = apal = []
    if len(epal) != len(apal):
        faults.append(f"{len(apal)} palette entries, expected {len(epal)}")
    wrong_entries = [i for i in range(min(len(epal), len(apal))) if epal[i] != apal[i]]
    if wrong_entries:
        i = wrong_entries[0]
        faults.append(f"{len(wrong_entries)} palette entries differ, first {i}: {apal[i]}, expected {epal[i]}")
    wrong_pixels = [i for i in range(len(epix)) if epix[i] != apix[i]]
    if wrong_pixels:
        i = wrong_pixels[0]
        faults.append(f"{len(wrong_pixels)} pixels differ, first ({i % ew}, {i // ew}): {apix[i]}, expected {epix[i]}")
    return "; ".join(faults) or None


def CellInk(picture):
    """Which text cells hold ink in scan lines 0 to 12: one string per row,
    '#' for ink, '.' for none. Cells are a 80th of the width wide; only their
    first 8 dots count (a 9-dot cell's ninth is blank or repeats the eighth)."""
    width, height, palette, pixels = picture
    cell_width = width // TEXT_COLUMNS
    dark = {i for i, rgb in enumerate(palette) if rgb == (0, 0, 0)}
    rows = []
    for row in range(TEXT_ROWS):
        cells = ""
        for column in range(TEXT_COLUMNS):
            ink = False
            for y in range(row * CELL_HEIGHT, row * CELL_HEIGHT + INK_LINES):
                start = y * width + column * cell_width
                if any(p not in dark for p in pixels[start:start + 8]):
                    ink = True
                    break
            cells += "#" if ink else "."
        rows.append(cells)
    return rows


def IsTextScreen(picture):
    return picture[1] == TEXT_ROWS * CELL_HEIGHT and picture[0] % TEXT_COLUMNS == 0


def CompareInk(expected, picture):
    """None when the same cells of `picture` hold ink as `expected` says,
    else a one-line account."""
    if not IsTextScreen(picture):
        return f"a {picture[0]}x{picture[1]} picture, not yet the text screen"
    actual = CellInk(picture)
    wrong = [(r, c) for r in range(TEXT_ROWS) for c in range(TEXT_COLUMNS) if expected[r][c] != actual[r][c]]
    if not wrong:
        return None
    r, c = wrong[0]
    return (f"{len(wrong)} cells differ, first row {r} column {c}: "
            f"{'ink' if actual[r][c] == '#' else 'blank'}, expected {'ink' if expected[r][c] == '#' else 'blank'}")


def Run(command, seconds, **kwargs):
    try:
        return subprocess.run(command, timeout=seconds, **kwargs)
    except subprocess.TimeoutExpired:
        raise Failure(f"{command[0]} took more than {seconds} s")


def BuildCom(source, dos_build):
    Run(["cmake", "-S", source, "-B", dos_build, "-DPALETTE_DEMO_PLATFORM=dos",
         "-DCMAKE_BUILD_TYPE=Release"], 120, check=True, stdout=subprocess.DEVNULL)
    Run(["cmake", "--build", dos_build], 300, check=True, stdout=subprocess.DEVNULL)
    com = os.path.join(dos_build, "PALDEMO.COM")
    if not os.path.isfile(com):
        raise Failure(f"{com} was not built")
    Log(f"PALDEMO.COM: {os.path.getsize(com)} bytes")
    return com


def RunHost(program, work):
    frames = (HOST_FAN_FRAME,) + HOST_NOISE_FRAMES
    snapshots = [os.path.join(work, f"host-{frame}.png") for frame in frames]
    command = [program, "--speed=max", "--display=none", "--keys=" + HOST_KEYS]
    command += [f"--snapshot={frame}:{path}" for frame, path in zip(frames, snapshots)]
    result = Run(command, 60, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.stderr:
        raise Failure("host build: " + result.stderr.decode(errors="replace").strip())
    fan, *noise = [ReadPng(path) for path in snapshots]
    if ComparePictures(noise[0], noise[1]):
        raise Failure(f"host frames {HOST_NOISE_FRAMES} differ: the fade-in is not over by the first")
    return result.stdout, result.returncode, fan, noise[0]


def RunHostText(program, work):
    """The host's intro and closing screens as cell ink."""
    paths = [os.path.join(work, f"host-text-{frame}.png") for frame in (HOST_INTRO_FRAME, HOST_CLOSING_FRAME)]
    command = [program, "--speed=max", "--display=none", "--keys=" + HOST_TEXT_KEYS,
               f"--snapshot={HOST_INTRO_FRAME}:{paths[0]}", f"--snapshot={HOST_CLOSING_FRAME}:{paths[1]}"]
    result = Run(command, 60, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.stderr or result.returncode != EXPECTED_STATUS:
        raise Failure(f"host build, text screens: status {result.returncode} "
                      + result.stderr.decode(errors="replace").strip())
    pictures = [ReadPng(path) for path in paths]
    if not all(IsTextScreen(picture) for picture in pictures):
        raise Failure("host build: the text snapshots are not text screens")
    return [CellInk(picture) for picture in pictures]


def XvfbDisplays():
    """The display numbers to try in turn: PALETTE_DEMO_TEST_DISPLAY=N or
    N-M where it is set (as for the other tests' X screens), else the first
    free one (None)."""
    wanted = os.environ.get("PALETTE_DEMO_TEST_DISPLAY", "")
    if not wanted:
        return [None]
    first, _, last = wanted.partition("-")
    if not first.isdigit() or not (last or first).isdigit():
        raise Failure(f"PALETTE_DEMO_TEST_DISPLAY={wanted}: not N or N-M")
    return [str(n) for n in range(int(first), max(int(first), int(last or first)) + 1)]


def StartXvfb(screen="800x600"):
    for display in XvfbDisplays():
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", *([":" + display] if display else []), "-displayfd", str(write_end),
                                 "-screen", "0", screen + "x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                break
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if number.strip().isdigit():
            return xvfb, ":" + number.decode().strip()
        Stop(xvfb)
    raise Failure("Xvfb did not start")


def Stop(process):
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(5)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(5)


def WriteDosFiles(work, com, to_screen=False, cycles=None, no_coprocessor=False, machine=None):
    """The C: drive, the captures folder, a home and a configuration, in
    `work`: RUN.BAT runs PALDEMO with its output in OUT.TXT and its status in
    RC.TXT, or, `to_screen`, straight to the screen. DOSBox's own speed
    unless `cycles` is given (as in its configuration: "fixed 3000"), and its
    own machine unless `machine` is ("ega")."""
    drive = os.path.join(work, "c")
    captures = os.path.join(work, "captures")
    home = os.path.join(work, "home")
    for folder in (drive, captures, home):
        os.makedirs(folder)
    shutil.copy(com, os.path.join(drive, "PALDEMO.COM"))
    # The exit status comes back through errorlevel: "if errorlevel N" is
    # true for a status of N or more, so each test pins one value. DOSBox's
    # shell opens a line's redirection even when its "if" fails, so each
    # value jumps to its own label and one echo writes the file.
    lines = ["@echo off", "PALDEMO > OUT.TXT", "if not errorlevel 1 goto s0"]
    lines += [f"if errorlevel {n} if not errorlevel {n + 1} goto s{n}" for n in range(1, 255)]
    lines += ["if errorlevel 255 goto s255", "goto end"]
    for n in range(256):
        lines += [f":s{n}", f"echo {n} > RC.TXT", "goto end"]
    lines += [":end"]
    if to_screen:
        lines = ["@echo off", "PALDEMO"]
    if no_coprocessor:
        lines.insert(1, "set NO87=1")
    with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
    conf = os.path.join(work, "dosbox.conf")
    speed = f"cycles={cycles}\n" if cycles else ""
    adapter = f"machine={machine}\n" if machine else ""
    with open(conf, "w") as f:
        f.write(f"""[sdl]
fullscreen=false
output=surface
[dosbox]
{adapter}captures={captures}
[cpu]
{speed}[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[autoexec]
mount c "{drive}"
c:
call RUN.BAT
exit
""")
    return drive, captures, home, conf


def Xdotool(display, *arguments):
    return Run(["xdotool", *arguments], 20, env=dict(os.environ, DISPLAY=display),
               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)


def WaitFor(condition, seconds, what):
    """Polls `condition` until it gives something true; that, or a Failure
    naming `what` after `seconds`."""
    give_up = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > give_up:
            raise Failure(f"{what} within {seconds} s")
        time.sleep(0.2)


def ReadWhole(path):
    """The PNG at `path` once DOSBox has written all of it, else None."""
    try:
        return ReadPng(path)
    except (Failure, zlib.error, struct.error, OSError):
        return None


class Dosbox:
    """DOSBox running a configuration under Xvfb, with its window."""

    def __init__(self, work, conf, home, display, captures):
        self.display, self.captures = display, captures
        self.log = open(os.path.join(work, "dosbox.log"), "wb")
        env = dict(os.environ, DISPLAY=display, HOME=home, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="x11")
        self.process = subprocess.Popen(["dosbox", "-conf", conf], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        # DOSBox names the running program in its title.
        found = Xdotool(display, "search", "--sync", "--name", "Program: +PALDEMO")
        windows = found.stdout.split()
        if found.returncode != 0 or not windows:
            self.Close()
            raise Failure("no DOSBox window running PALDEMO appeared")
        self.window = windows[0].decode()

    def Key(self, key):
        Xdotool(self.display, "key", "--window", self.window, key)

    def Files(self, extension):
        return sorted(name for name in os.listdir(self.captures) if name.endswith(extension))

    def Screenshot(self):
        """A new screenshot of DOSBox's screen, as ReadPng gives it."""
        seen = set(self.Files(".png"))
        self.Key("ctrl+F5")
        name = WaitFor(lambda: [n for n in self.Files(".png") if n not in seen], STEP_SECONDS,
                       "no screenshot was written")[0]
        return WaitFor(lambda: ReadWhole(os.path.join(self.captures, name)), STEP_SECONDS,
                       f"screenshot {name} was not finished")

    def ShootUntil(self, check, settled, what):
        """Screenshots until `check` (a fault or None for a picture) passes.
        Fails with the fault when a picture that `settled` says will not
        change stays wrong in two screenshots running, or after STEP_SECONDS."""
        give_up = time.monotonic() + STEP_SECONDS
        last = None
        while True:
            picture = self.Screenshot()
            fault = check(picture)
            if fault is None:
                Log(f"{what}: shown")
                return
            if (picture == last and settled(picture)) or time.monotonic() > give_up:
                raise Failure(f"{what}: {fault}")
            last = picture
            time.sleep(0.5)

    def StartVideo(self):
        self.Key("ctrl+alt+F5")
        WaitFor(lambda: self.Files(".avi"), STEP_SECONDS, "DOSBox started no video")

    def Finish(self, key):
        """Types the last key and waits for DOSBox to end."""
        self.Key(key)
        try:
            self.process.wait(STEP_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure("DOSBox did not exit after the last key")

    def Close(self):
        Stop(self.process)
        self.log.close()


def IsGraphics(picture):
    return picture[:2] == (GRAPHICS_WIDTH, GRAPHICS_HEIGHT)


def PixelsAre(expected):
    return lambda picture: ComparePictures(expected, picture, with_palette=False)


def PictureIs(expected):
    return lambda picture: ComparePictures(expected, picture)


def BlackOver(expected):
    """The check for `expected`'s pixels under an all-black palette."""
    def Check(picture):
        if any(any(entry) for entry in picture[2]):
            return "the palette is not black yet"
        return ComparePictures(expected, picture, with_palette=False)
    return Check


def InkIs(expected):
    return lambda picture: CompareInk(expected, picture)


def RecordScreens(work, com, display, host, cycles=None, no_coprocessor=False):
    """A run to the screen with DOSBox's video recorded: a key once each step
    is seen done. The video's files, one a mode, in order."""
    drive, captures, home, conf = WriteDosFiles(work, com, to_screen=True, cycles=cycles,
                                                no_coprocessor=no_coprocessor)
    dosbox = Dosbox(work, conf, home, display, captures)
    try:
        dosbox.ShootUntil(InkIs(host["intro"]), IsTextScreen, "the intro")
        dosbox.StartVideo()
        steps = (("a", PixelsAre(host["fan"]), IsGraphics, "the fan drawn"),
                 ("b", PictureIs(host["noise"]), IsGraphics, "the noise faded in"),
                 ("c", BlackOver(host["noise"]), IsGraphics, "the noise faded out"),
                 ("d", InkIs(host["closing"]), IsTextScreen, "the exit screen"))
        for key, check, settled, what in steps:
            dosbox.Key(key)
            dosbox.ShootUntil(check, settled, what)
        # Leaving DOSBox closes the video's last file.
        dosbox.Finish("Return")
        return [os.path.join(captures, name) for name in dosbox.Files(".avi")]
    finally:
        dosbox.Close()


def RunRedirected(work, com, display, host):
    """A run with its output in a file: the text it wrote and its status."""
    drive, captures, home, conf = WriteDosFiles(work, com)
    dosbox = Dosbox(work, conf, home, display, captures)
    blank = ["." * TEXT_COLUMNS] * TEXT_ROWS
    try:
        # The program clears the screen before it writes to the file.
        dosbox.ShootUntil(InkIs(blank), IsTextScreen, "the cleared screen")
        dosbox.Key("a")
        dosbox.ShootUntil(PixelsAre(host["fan"]), IsGraphics, "the fan drawn")
        dosbox.Key("b")
        dosbox.ShootUntil(PictureIs(host["noise"]), IsGraphics, "the noise faded in")
        for key in ("c", "d"):
            dosbox.Key(key)
        dosbox.Finish("Return")
    finally:
        dosbox.Close()
    return ReadOutput(drive)


def RunRefused(work, com, display, machine):
    """A run on a PC without a VGA, output in a file and no key typed: the
    text and the status, once DOSBox has ended by itself."""
    drive, captures, home, conf = WriteDosFiles(work, com, machine=machine)
    env = dict(os.environ, DISPLAY=display, HOME=home, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="x11")
    with open(os.path.join(work, "dosbox.log"), "wb") as log:
        process = subprocess.Popen(["dosbox", "-conf", conf], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            process.wait(STEP_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure(f"machine={machine}: PALDEMO did not end by itself within {STEP_SECONDS} s")
        finally:
            Stop(process)
    return ReadOutput(drive)


def ReadOutput(drive):
    """What RUN.BAT left: PALDEMO's redirected text and its exit status."""
    text_path = os.path.join(drive, "OUT.TXT")
    status_path = os.path.join(drive, "RC.TXT")
    if not os.path.isfile(text_path) or not os.path.isfile(status_path):
        raise Failure("PALDEMO left no OUT.TXT or RC.TXT")
    with open(text_path, "rb") as f:
        text = f.read()
    with open(status_path, "rb") as f:
        status_text = f.read().strip()
    if not status_text.isdigit():
        raise Failure(f"RC.TXT holds {status_text!r}, not an exit status")
    return text, int(status_text)


class Frame:
    """One frame as the comparison sees it: its pixels and palette as one
    digest, its pixels alone as another, and whether the palette is black."""

    def __init__(self, pixels, palette_rgb):
        self.key = hashlib.sha1(pixels + palette_rgb).digest()
        self.pixels = hashlib.sha1(pixels).digest()
        self.black = not any(palette_rgb)


def GraphicsVideo(paths):
    """The frames of the one video file that holds mode 13h."""
    found = []
    for path in paths:
        probe = Run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=width,height",
                     "-of", "csv=p=0", path], 60, stdout=subprocess.PIPE, check=True)
        if probe.stdout.decode().strip() == f"{GRAPHICS_WIDTH},{GRAPHICS_HEIGHT}":
            found.append(path)
    if len(found) != 1:
        raise Failure(f"{len(found)} of the video's {len(paths)} files hold mode 13h, not one")
    # Every frame as DOSBox stored it, each followed by its palette as 256
    # entries of blue, green, red and an unused byte.
    frame_bytes = GRAPHICS_WIDTH * GRAPHICS_HEIGHT + 1024
    decoder = subprocess.Popen(["ffmpeg", "-v", "error", "-i", found[0], "-fps_mode", "passthrough", "-f", "rawvideo",
                                "-pix_fmt", "pal8", "-"], stdout=subprocess.PIPE)
    frames = []
    while True:
        data = decoder.stdout.read(frame_bytes)
        if len(data) < frame_bytes:
            break
        palette = data[-1024:]
        rgb = bytes(palette[i + c] for i in range(0, 1024, 4) for c in (2, 1, 0))
        frames.append(Frame(data[:-1024], rgb))
    if decoder.wait() != 0:
        raise Failure(f"ffmpeg could not decode {found[0]}")
    return frames


def NativeFrames(program, work, keys, last_frame):
    """The host build's frames 0 to `last_frame` under `keys`: a Frame for
    each in mode 13h, None for the text screens."""
    folder = os.path.join(work, "native")
    os.makedirs(folder)
    paths = [os.path.join(folder, f"{frame}.png") for frame in range(last_frame + 1)]
    command = [program, "--speed=max", "--display=none", "--keys=" + keys]
    command += [f"--snapshot={frame}:{path}" for frame, path in enumerate(paths)]
    result = Run(command, 120, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != EXPECTED_STATUS:
        raise Failure(f"host build under {keys}: status {result.returncode} "
                      + result.stderr.decode(errors="replace").strip())
    frames = []
    for path in paths:
        width, height, palette, pixels = ReadPng(path)
        frames.append(Frame(pixels, bytes(c for entry in palette for c in entry)) if (width, height) ==
                      (GRAPHICS_WIDTH, GRAPHICS_HEIGHT) else None)
    shutil.rmtree(folder)
    return frames


def NativeKeysFor(dos):
    """The host's keys where DOSBox got them, with room to spare: the intro's
    key, then each later key after what DOSBox showed before it."""
    blackout = next((i for i, frame in enumerate(dos) if i >= TORN_FRAMES and frame.black), len(dos))
    after = len(dos) - blackout
    a = NATIVE_FIRST_KEY
    b = a + blackout + 30
    c = b + after + 30
    d = c + after + 30
    return f"a@{a},b@{b},c@{c},d@{d},enter@{d + 10}", d + 5


def NativeStages(native):
    """The stretches of the host's frames that DOSBox must show, each as
    (name, first frame, last frame), found in the frames themselves."""
    def First(start, test):
        return next(f for f in range(start, len(native)) if native[f] is not None and test(native[f]))

    first = First(0, lambda frame: True)
    last = max(f for f in range(len(native)) if native[f] is not None)
    # The finished fan is what the cycling shows just before the blackout.
    blackout = First(first, lambda frame: frame.black)
    drawn = First(first, lambda frame: frame.pixels == native[blackout - 1].pixels)
    fade_in = First(blackout, lambda frame: not frame.black)
    # The fade-in is over where the picture first stands still.
    faded_in = next(f for f in range(fade_in, last) if native[f + 1] is not None and native[f + 1].key == native[f].key)
    held = native[faded_in].key
    fade_out = First(faded_in, lambda frame: frame.key != held)
    faded_out = First(fade_out, lambda frame: frame.black)
    if faded_out >= last:
        raise Failure("the host's frames end before its fade-out does")
    # DOSBox shows the switch to mode 13h late: the fan's first few frames
    # are still text there.
    return (("the fan drawn, a line pair a frame", first + LATE_SWITCH_FRAMES, drawn),
            ("the colours cycling", drawn + 1, drawn + 1),
            ("the fade-in", fade_in, faded_in),
            ("the fade-out", fade_out, faded_out))


def Runs(dos, native):
    """DOSBox's frames as runs of the host's: [first DOSBox frame, last,
    host frame of the first]; a frame that continues no run and begins none
    later than the last host frame used is left out."""
    where = {}
    for f, frame in enumerate(native):
        if frame is not None:
            where.setdefault(frame.key, []).append(f)
    runs = []
    for i, frame in enumerate(dos):
        if runs and runs[-1][1] == i - 1 and runs[-1][2] + i - runs[-1][0] in where.get(frame.key, ()):
            runs[-1][1] = i
            continue
        used = runs[-1][2] + runs[-1][1] - runs[-1][0] if runs else -1
        later = [f for f in where.get(frame.key, ()) if f > used]
        if later:
            runs.append([i, i, later[0]])
    return runs


def CompareFrames(dos, native):
    """Faults of DOSBox's frames against the host's, after logging how they
    line up."""
    stages = NativeStages(native)
    runs = Runs(dos, native)
    for first, last, f in runs[:SHOWN_RUNS]:
        Log(f"  DOSBox frames {first}-{last}: host frames {f}-{f + last - first}")
    if len(runs) > SHOWN_RUNS:
        Log(f"  and {len(runs) - SHOWN_RUNS} runs more")
    in_runs = {i for first, last, _ in runs for i in range(first, last + 1)}
    last_matched = max(in_runs, default=-1)
    faults = []
    for i, frame in enumerate(dos):
        if i in in_runs or i < TORN_FRAMES or last_matched < i <= last_matched + LATE_SWITCH_FRAMES:
            continue
        if frame.black and runs and runs[0][1] < i < runs[-1][0]:
            continue  # the noise being filled behind the black palette
        faults.append(f"DOSBox frame {i} equals no host frame in its place")
    for name, first, last in stages:
        covering = [run for run in runs if run[2] <= first and last <= run[2] + run[1] - run[0]]
        if covering:
            run_first, _, f = covering[0]
            Log(f"  {name}: host frames {first}-{last} as DOSBox frames {run_first + first - f}-{run_first + last - f}")
        else:
            faults.append(f"{name}: host frames {first}-{last} are not shown one a frame")
    if len(faults) > SHOWN_RUNS:
        faults[SHOWN_RUNS:] = [f"and {len(faults) - SHOWN_RUNS} faults more"]
    if last_matched < len(dos) - 1 - LATE_SWITCH_FRAMES:
        faults.append(f"DOSBox frames {last_matched + 1}-{len(dos) - 1} after the fade-out equal no host frame")
    black = sum(1 for i, frame in enumerate(dos) if frame.black and i not in in_runs)
    Log(f"  {black} frames of the noise behind the black palette, "
        f"{len(dos) - 1 - last_matched} of the switch to text shown late")
    return faults, stages, runs


def CheckVideo(program, work, paths, what):
    """The frames of a recorded run against the host's: the faults, and the
    DOSBox frames of each stage for comparing runs."""
    Log(f"{what}: {len(paths)} video files")
    dos = GraphicsVideo(paths)
    keys, last_frame = NativeKeysFor(dos)
    native = NativeFrames(program, work, keys, last_frame)
    Log(f"{what}: {len(dos)} frames in mode 13h against the host's frames under {keys}")
    faults, stages, runs = CompareFrames(dos, native)
    shown = {}
    for name, first, last in stages:
        for run_first, run_last, f in runs:
            if f <= first and last <= f + run_last - run_first:
                shown[name] = [frame.key for frame in dos[run_first + first - f:run_first + last - f + 1]]
    return [f"{what}: {fault}" for fault in faults], shown


def HostReference(program, work):
    host_text, host_status, host_fan, host_noise = RunHost(program, work)
    if host_status != EXPECTED_STATUS:
        raise Failure(f"the host build exited with {host_status}, expected {EXPECTED_STATUS}")
    intro, closing = RunHostText(program, work)
    return {"text": host_text, "status": host_status, "fan": host_fan, "noise": host_noise, "intro": intro,
            "closing": closing}


def Missing():
    return [tool for tool in ("dosbox", "Xvfb", "xdotool", "ffmpeg", "ffprobe") if shutil.which(tool) is None]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True, help="the host build's palette-demo")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--dos-build", required=True, help="the DOS build folder")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    missing = Missing()
    if missing:
        Log("SKIP: not installed: " + ", ".join(missing))
        return SKIP
    # A kill by the test runner's time limit still stops Xvfb and DOSBox.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(1))

    work = tempfile.mkdtemp(prefix="paldemo-dosbox-")
    xvfb = None
    try:
        com = BuildCom(args.source, args.dos_build)
        host = HostReference(args.host, work)
        xvfb, display = StartXvfb()
        faults = []
        shown = {}
        for what, no_coprocessor, cycles in RECORDED_RUNS:
            folder = os.path.join(work, what.replace(" ", "-"))
            os.makedirs(folder)
            Log(f"{what}: cycles={cycles or 'as DOSBox sets it'}")
            videos = RecordScreens(folder, com, display, host, cycles=cycles, no_coprocessor=no_coprocessor)
            video_faults, shown[what] = CheckVideo(args.host, folder, videos, what)
            faults += video_faults
        for name in shown["x87 path"]:
            if shown["x87 path"][name] != shown["integer path"].get(name):
                faults.append(f"{name}: the integer path's frames differ from the x87 path's")
        if not faults:
            Log("the integer path's frames equal the x87 path's")

        text, status = RunRedirected(os.path.join(work, "redirected"), com, display, host)
        if b"\n" in text.replace(b"\r\n", b""):
            faults.append("text: an LF without CR before it")
        if text.replace(b"\r\n", b"\n") != host["text"]:
            faults.append(f"text: {len(text)} bytes differ from the host's {len(host['text'])}")
        else:
            Log(f"text: {len(text)} bytes, the same as the host's with CR LF as LF")
        if status != host["status"]:
            faults.append(f"exit status {status}, host {host['status']}")
        else:
            Log(f"exit status: {status}, as on the host")
        for machine in NO_VGA_MACHINES:
            text, status = RunRefused(os.path.join(work, machine), com, display, machine)
            if (text, status) != (NO_VGA_TEXT, 1):
                faults.append(f"machine={machine}: {text!r} and status {status}, expected {NO_VGA_TEXT!r} and 1")
            else:
                Log(f"machine={machine}: refused in one line, status 1")
        if faults:
            raise Failure("; ".join(faults))
        Log("PALDEMO.COM in DOSBox matches the host build frame for frame")
        return 0
    except (Failure, subprocess.CalledProcessError) as error:
        Log(f"FAILED: {error} (work folder {work})")
        args.keep = True
        return 1
    finally:
        Stop(xvfb)
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
