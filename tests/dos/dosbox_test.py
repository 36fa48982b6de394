#!/usr/bin/env python3
"""PALDEMO.COM in DOSBox against the host build.

Builds the .COM and runs it twice in DOSBox under Xvfb, typing the keys at
DOSBox's window with xdotool and taking DOSBox's own screenshots (Ctrl+F5).
The first run writes to the screen: its intro and exit screens are checked
against the host's text snapshots of the same moments, cell for cell (which
cells hold ink in scan lines 0 to 12 of their glyph, so the cursor does not
count; DOSBox draws 8-dot cells at 640x400, the host 9-dot ones at 720x400,
each from its own font). The second run has its output redirected to a file
inside DOS; against the host build run with a matching key script it checks
the redirected text byte for byte (CR LF read as LF), the exit status (read
back with `if errorlevel`), the finished fan's pixels (its palette rotates
every frame) and the faded-in noise picture's pixels and palette, exactly.

Exit status: 0 passed, 1 failed, 77 skipped (DOSBox, Xvfb or xdotool
missing).
"""
import argparse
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
# The whole run stays well inside this; each step has its own bound too.
TOTAL_SECONDS = 150

# Keys: one for the intro, one once the fan is drawn (it is done at frame
# 321) to end the colour cycling, then three after the faded-in picture is
# seen: the fade-out, the restore and the exit prompt. The last is Enter.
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


def StartXvfb(screen="800x600"):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen + "x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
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
    if not number.strip().isdigit():
        Stop(xvfb)
        raise Failure("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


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


def WriteDosFiles(work, com, to_screen=False):
    """The C: drive, the captures folder, a home and a configuration, in
    `work`: RUN.BAT runs PALDEMO with its output in OUT.TXT and its status in
    RC.TXT, or, `to_screen`, straight to the screen."""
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
    with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(f"""[sdl]
fullscreen=false
output=surface
[dosbox]
captures={captures}
[cpu]
core=normal
cycles=max
[mixer]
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


def NewCaptures(captures, seen):
    return sorted(name for name in os.listdir(captures) if name.endswith(".png") and name not in seen)


def ShootUntil(display, window, captures, expected, with_palette, deadline, check=None):
    """Screenshots until one matches `expected` (or passes `check`, which
    gives a fault or None), two in a row are the same wrong picture, or time
    runs out. None on a match, else the last fault."""
    seen = set(os.listdir(captures))
    fault = "no screenshot was written"
    last_picture = None
    give_up = min(deadline - 30, time.monotonic() + 30)
    while time.monotonic() < give_up:
        Xdotool(display, "key", "--window", window, "ctrl+F5")
        wait_until = time.monotonic() + 5
        names = []
        while not names and time.monotonic() < wait_until:
            time.sleep(0.3)
            names = NewCaptures(captures, seen)
        for name in names:
            seen.add(name)
            time.sleep(0.3)  # let DOSBox finish writing it
            picture = ReadPng(os.path.join(captures, name))
            if check:
                fault = check(picture)
                Log(f"screenshot {name}: " + (fault or "the same cells hold ink as on the host"))
            else:
                if not with_palette:
                    picture = picture[:2] + ([],) + picture[3:]
                fault = ComparePictures(expected, picture, with_palette)
                Log(f"screenshot {name}: " + (fault or "matches the host's frame" +
                                             ("" if with_palette else " (pixels)")))
            if fault is None:
                return None
            # (Graphics on the way to a text screen may stand still a while.)
            if picture == last_picture and (check is None or IsTextScreen(picture)):
                return fault
            last_picture = picture
        time.sleep(0.7)
    return fault


def StartDosbox(work, conf, home, display, log):
    """DOSBox running the configuration, and its window once PALDEMO runs."""
    env = dict(os.environ, DISPLAY=display, HOME=home, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="x11")
    dosbox = subprocess.Popen(["dosbox", "-conf", conf], cwd=work, env=env, stdin=subprocess.DEVNULL,
                              stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    # DOSBox names the running program in its title: the keys go in once
    # PALDEMO has started and waits at the intro.
    found = Xdotool(display, "search", "--sync", "--name", "Program: +PALDEMO")
    windows = found.stdout.split()
    if found.returncode != 0 or not windows:
        Stop(dosbox)
        raise Failure("no DOSBox window running PALDEMO appeared")
    time.sleep(1)
    return dosbox, windows[0].decode()


def RunDosboxScreens(work, com, intro, closing, xvfb_display, deadline):
    """The intro and exit screens of a run to the screen: a fault for each."""
    work = os.path.join(work, "screens")
    os.makedirs(work)
    drive, captures, home, conf = WriteDosFiles(work, com, to_screen=True)
    dosbox = None
    log = open(os.path.join(work, "dosbox.log"), "wb")
    try:
        dosbox, window = StartDosbox(work, conf, home, xvfb_display, log)
        intro_fault = ShootUntil(xvfb_display, window, captures, None, False, deadline,
                                 lambda picture: CompareInk(intro, picture))
        # Typed ahead: the fan is drawn, the fade-in and the fade-out run,
        # and text mode comes back with the closing text.
        for key in ("a", "b", "c", "d"):
            Xdotool(xvfb_display, "key", "--window", window, key)
        time.sleep(6)
        closing_fault = ShootUntil(xvfb_display, window, captures, None, False, deadline,
                                   lambda picture: CompareInk(closing, picture))
        Xdotool(xvfb_display, "key", "--window", window, "Return")
        try:
            dosbox.wait(max(5, min(30, deadline - time.monotonic())))
        except subprocess.TimeoutExpired:
            raise Failure("DOSBox did not exit after the last key (the screens run)")
        return intro_fault, closing_fault
    finally:
        Stop(dosbox)
        log.close()


def RunDosbox(work, com, expected_fan, expected_noise, deadline, host_intro, host_closing):
    xvfb, display = StartXvfb()
    try:
        screen_faults = RunDosboxScreens(work, com, host_intro, host_closing, display, deadline)
        return RunDosboxRedirected(work, com, expected_fan, expected_noise, display, deadline) + screen_faults
    finally:
        Stop(xvfb)


def RunDosboxRedirected(work, com, expected_fan, expected_noise, display, deadline):
    drive, captures, home, conf = WriteDosFiles(work, com)
    dosbox = None
    log = open(os.path.join(work, "dosbox.log"), "wb")
    try:
        dosbox, window = StartDosbox(work, conf, home, display, log)
        Xdotool(display, "key", "--window", window, "a")

        # The fan takes at least 321 frames (4.6 s); its pixels then stay
        # while the colours cycle.
        time.sleep(4.5)
        fan_fault = ShootUntil(display, window, captures, expected_fan, False, deadline)
        Xdotool(display, "key", "--window", window, "b")
        # Blackout, noise and the 64 frames of the fade-in; the picture then
        # stays until the next key.
        time.sleep(1)
        noise_fault = ShootUntil(display, window, captures, expected_noise, True, deadline)

        for key in ("c", "d", "Return"):
            Xdotool(display, "key", "--window", window, key)
        try:
            dosbox.wait(max(5, min(30, deadline - time.monotonic())))
        except subprocess.TimeoutExpired:
            raise Failure("DOSBox did not exit after the last key")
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
        status = int(status_text)
        return text, status, fan_fault, noise_fault
    finally:
        Stop(dosbox)
        log.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True, help="the host build's palette-demo")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--dos-build", required=True, help="the DOS build folder")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    missing = [tool for tool in ("dosbox", "Xvfb", "xdotool") if shutil.which(tool) is None]
    if missing:
        Log("SKIP: not installed: " + ", ".join(missing))
        return SKIP
    # A kill by the test runner's time limit still stops Xvfb and DOSBox.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(1))

    work = tempfile.mkdtemp(prefix="paldemo-dosbox-")
    try:
        com = BuildCom(args.source, args.dos_build)
        # The time limit counts from here: the build is not DOSBox's time.
        deadline = time.monotonic() + TOTAL_SECONDS
        host_text, host_status, host_fan, host_noise = RunHost(args.host, work)
        if host_status != EXPECTED_STATUS:
            raise Failure(f"the host build exited with {host_status}, expected {EXPECTED_STATUS}")
        host_intro, host_closing = RunHostText(args.host, work)
        dos_text, dos_status, fan_fault, noise_fault, intro_fault, closing_fault = RunDosbox(
            work, com, host_fan, host_noise, deadline, host_intro, host_closing)

        faults = []
        if intro_fault:
            faults.append("intro screen: " + intro_fault)
        if closing_fault:
            faults.append("exit screen: " + closing_fault)
        if fan_fault:
            faults.append("fan: " + fan_fault)
        if noise_fault:
            faults.append("noise: " + noise_fault)
        if b"\n" in dos_text.replace(b"\r\n", b""):
            faults.append("text: an LF without CR before it")
        if dos_text.replace(b"\r\n", b"\n") != host_text:
            faults.append(f"text: {len(dos_text)} bytes differ from the host's {len(host_text)}")
        else:
            Log(f"text: {len(dos_text)} bytes, the same as the host's {len(host_text)} with CR LF as LF")
        if dos_status != host_status:
            faults.append(f"exit status {dos_status}, host {host_status}")
        else:
            Log(f"exit status: {dos_status}, as on the host")
        if faults:
            raise Failure("; ".join(faults))
        Log("PALDEMO.COM in DOSBox matches the host build")
        return 0
    except (Failure, subprocess.CalledProcessError) as error:
        Log(f"FAILED: {error} (work folder {work})")
        args.keep = True
        return 1
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
