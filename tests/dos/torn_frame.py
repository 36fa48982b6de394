#!/usr/bin/env python3
"""A torn frame of DOSBox's machine=vgaonly beside the host build's.

Runs PALDEMO.COM in DOSBox emulating a plain VGA, which draws each line of
the picture with the DAC as it stands when the line is drawn, with its video
recorded, and the keys typed at fixed times: the fan, the cycling, the
fade-in and the fade-out. Finds the first frame of the fade-out whose lower
rows equal a frame of the host build and whose top rows do not, and writes a
PNG of three panels: DOSBox's frame, the host's, and white where they
differ. DOSBox records this machine's video in 16-bit colour, 640x400; both
frames are compared in that colour at 320x200.

  torn_frame.py --host build/palette-demo --com build/dos/PALDEMO.COM \\
      --out docs/dosbox-vgaonly-torn-fade.png
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.dont_write_bytecode = True
import dosbox_test as dos  # noqa: E402

WIDTH, HEIGHT = 320, 200
# The keys at DOSBox's window, each with the seconds to wait after it, and
# the host's keys for the same run with room to spare: the fan is drawn by
# frame 331, the fade-out takes its first step at the frame after key c.
DOSBOX_KEYS = (("a", 10), ("b", 8), ("c", 6), ("d", 3))
HOST_KEYS = "a@10,b@1010,c@1300,d@1500,enter@1510"
HOST_FADE_OUT = (1301, 1370)
GAP = 8


def Rgb565(red, green, blue):
    value = (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3
    return bytes((value & 255, value >> 8))


def DosboxFrames(video):
    """Each frame of the 640x400 video as 200 rows of 320 pixels of RGB565."""
    source_width, source_height = 2 * WIDTH, 2 * HEIGHT
    decoder = subprocess.Popen(["ffmpeg", "-v", "error", "-i", video, "-fps_mode", "passthrough", "-f", "rawvideo",
                                "-pix_fmt", "rgb565le", "-"], stdout=subprocess.PIPE)
    frames = []
    size = source_width * source_height * 2
    while True:
        data = decoder.stdout.read(size)
        if len(data) < size:
            break
        rows = []
        for y in range(0, source_height, 2):
            line = data[y * source_width * 2:(y + 1) * source_width * 2]
            rows.append(b"".join(line[x * 4:x * 4 + 2] for x in range(WIDTH)))
        frames.append(rows)
    decoder.wait()
    return frames


def HostFrames(program, work, first, last):
    """The host's frames `first` to `last` under HOST_KEYS, in RGB565 rows."""
    paths = [os.path.join(work, f"host-{frame}.png") for frame in range(first, last + 1)]
    command = [program, "--speed=max", "--display=none", "--keys=" + HOST_KEYS]
    command += [f"--snapshot={frame}:{path}" for frame, path in zip(range(first, last + 1), paths)]
    subprocess.run(command, stdout=subprocess.DEVNULL, check=False, timeout=120)
    frames = {}
    for frame, path in zip(range(first, last + 1), paths):
        width, height, palette, pixels = dos.ReadPng(path)
        if (width, height) == (WIDTH, HEIGHT):
            colours = [Rgb565(*entry) for entry in palette] + [Rgb565(0, 0, 0)] * (256 - len(palette))
            frames[frame] = [b"".join(colours[p] for p in pixels[y * WIDTH:(y + 1) * WIDTH]) for y in range(HEIGHT)]
    return frames


def FirstTorn(dosbox, host):
    """(DOSBox frame, host frame, rows torn) of the first DOSBox frame whose
    bottom rows equal a host frame's and whose top ones do not."""
    for i, rows in enumerate(dosbox):
        for frame, expected in sorted(host.items()):
            if rows == expected or rows[-1] != expected[-1]:
                continue
            torn = max(y for y in range(HEIGHT) if rows[y] != expected[y]) + 1
            if torn < HEIGHT // 2:
                return i, frame, torn
    return None


def WritePanels(path, dosbox, host):
    def Rgb(row):
        pixels = []
        for x in range(WIDTH):
            value = row[2 * x] | row[2 * x + 1] << 8
            r, g, b = value >> 11, (value >> 5) & 63, value & 31
            pixels.append(bytes(((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))))
        return pixels

    lines = []
    for y in range(HEIGHT):
        left, middle = Rgb(dosbox[y]), Rgb(host[y])
        # White where they differ, the host's frame dimmed elsewhere.
        right = [b"\xff\xff\xff" if a != b else bytes(c // 4 for c in b) for a, b in zip(left, middle)]
        lines.append(b"\x00" + (b"\x40\x40\x40" * GAP).join(b"".join(panel) for panel in (left, middle, right)))

    def Chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", 3 * WIDTH + 2 * GAP, HEIGHT, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + Chunk(b"IHDR", header) + Chunk(b"IDAT", zlib.compress(b"".join(lines), 9))
                + Chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True, help="the host build's palette-demo")
    parser.add_argument("--com", required=True, help="PALDEMO.COM")
    parser.add_argument("--out", required=True, help="the PNG to write")
    parser.add_argument("--cycles", help="DOSBox's speed, as in its configuration; its default if not given")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="paldemo-torn-")
    xvfb = None
    try:
        xvfb, display = dos.StartXvfb()
        drive, captures, home, conf = dos.WriteDosFiles(work, args.com, to_screen=True, cycles=args.cycles,
                                                        machine="vgaonly")
        dosbox = dos.Dosbox(work, conf, home, display, captures)
        try:
            time.sleep(3)
            dosbox.StartVideo()
            for key, seconds in DOSBOX_KEYS:
                dosbox.Key(key)
                time.sleep(seconds)
            dosbox.Finish("Return")
        finally:
            dosbox.Close()
        videos = [os.path.join(captures, name) for name in dosbox.Files(".avi")]
        graphics = [video for video in videos if subprocess.run(
            ["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=width,height", "-of",
             "csv=p=0", video], stdout=subprocess.PIPE, check=True).stdout.decode().strip() == "640,400"]
        if len(graphics) != 1:
            raise dos.Failure(f"{len(graphics)} of the video's files hold the 640x400 picture, not one")
        frames = DosboxFrames(graphics[0])
        host = HostFrames(args.host, work, *HOST_FADE_OUT)
        found = FirstTorn(frames, host)
        if found is None:
            raise dos.Failure("no torn frame in the fade-out")
        frame, host_frame, rows = found
        WritePanels(args.out, frames[frame], host[host_frame])
        print(f"{args.out}: DOSBox frame {frame} beside host frame {host_frame}, the top {rows} rows torn")
        return 0
    except (dos.Failure, subprocess.CalledProcessError) as error:
        print(f"torn_frame: {error}")
        return 1
    finally:
        dos.Stop(xvfb)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
