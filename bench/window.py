#!/usr/bin/env python3
"""The window's cost while the colours cycle, side by side with DOSBox
showing PALDEMO.COM, and with a reference build of the program (BEFORE=DIR,
a build directory) where one is given.

Each program runs under its own Xvfb (1024x768, so the window opens at its
default 819x614; DOSBox at its own default). Once all are up, the first key
is sent to all of them at once; 6 s later the fan is drawn and the colours
cycle, and the CPU time of each process (all its threads) is read over the
next 10 s. Three rounds; medians. Then the same for the window alone at
sizes from 640x480 to 2560x1920 (resized with xdotool on a 2600x2000
screen), its cost per million output dots (the slope of a least-squares
line through the sizes), the lateness of the frames shown in those 10 s
(from a frame's retrace to its window update, read from
PALETTE_DEMO_TIMING), and a profile's top five functions at the default
size (perf where it may sample, else callgrind).

Usage: window.py BUILD  (BEFORE=OTHER_BUILD, ROUNDS=N, DOS_COM=FILE)
"""
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROUNDS = int(os.environ.get("ROUNDS", "3"))
FAN_S = 6.0
MEASURE_S = 10.0
SIZES = [(640, 480), (960, 720), (1280, 960), (1920, 1440), (2560, 1920)]
FIRST_CYCLING_FRAME = 330  # the fan is done by frame 321

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "dos"))
from dosbox_test import StartXvfb, Stop  # noqa: E402


def Log(text):
    print(text, flush=True)


def Xdotool(display, *arguments, seconds=30):
    return subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=display), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=seconds).stdout.decode().split()


def CpuSeconds(pid):
    """CPU time of all the threads of `pid` (schedstat: nanoseconds on a CPU)."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (FileNotFoundError, ProcessLookupError):
                pass
    except FileNotFoundError:
        return None
    return total / 1e9


class Subject:
    """One program under its own Xvfb: ours (a build) or DOSBox."""

    def __init__(self, name, work, build=None, com=None, screen="1024x768", size=None):
        self.name, self.work, self.build, self.com, self.screen, self.size = name, work, build, com, screen, size
        self.timing = os.path.join(work, name + ".timing")

    def Start(self):
        self.xvfb, self.display = StartXvfb(self.screen)
        env = dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
        if self.com:
            drive = os.path.join(self.work, self.name + "-c")
            home = os.path.join(self.work, self.name + "-home")
            os.makedirs(drive, exist_ok=True)
            os.makedirs(home, exist_ok=True)
            shutil.copy(self.com, os.path.join(drive, "PALDEMO.COM"))
            conf = os.path.join(self.work, self.name + ".conf")
            # DOSBox's own defaults but for sound, which Xvfb cannot play.
            with open(conf, "w") as f:
                f.write(f"[mixer]\nnosound=true\n[autoexec]\nmount c \"{drive}\"\nc:\nPALDEMO\nexit\n")
            self.process = subprocess.Popen(["dosbox", "-conf", conf], cwd=self.work, env=dict(env, HOME=home),
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL, start_new_session=True)
            title = "PALDEMO"
        else:
            env["PALETTE_DEMO_TIMING"] = self.timing
            self.process = subprocess.Popen([os.path.join(self.build, "palette-demo"), "--display=window"],
                                            cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                            start_new_session=True)
            title = "^palette-demo$"
        windows = Xdotool(self.display, "search", "--sync", "--name", title)
        if not windows:
            raise SystemExit(f"{self.name}: no window")
        self.window = windows[0]
        if self.size:
            Xdotool(self.display, "windowsize", self.window, str(self.size[0]), str(self.size[1]))

    def KeyCommand(self):
        return subprocess.Popen(["xdotool", "key", "--window", self.window, "a"],
                                env=dict(os.environ, DISPLAY=self.display), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def Stop(self):
        Stop(self.process)
        Stop(self.xvfb)

    def Lateness(self, frames):
        """Median and 99th percentile (ms) of the frames shown from the first
        cycling frame on, `frames` of them."""
        late = []
        try:
            with open(self.timing) as f:
                for line in f:
                    fields = line.split()
                    if len(fields) < 4:
                        continue
                    frame, due, shown = int(fields[0]), int(fields[1]), int(fields[3])
                    if FIRST_CYCLING_FRAME <= frame < FIRST_CYCLING_FRAME + frames and shown > 0:
                        late.append((shown - due) / 1e6)
        except FileNotFoundError:
            return None
        if not late:
            return None
        late.sort()
        return statistics.median(late), late[min(len(late) - 1, int(len(late) * 0.99))]


def Round(subjects, profile=None):
    """One round: all started, the first key to all at once, CPU shares (%)
    over the steady cycling; `profile` names a subject to profile meanwhile."""
    try:
        for s in subjects:
            s.Start()
        time.sleep(1.5)  # DOSBox's intro up too
        keys = [s.KeyCommand() for s in subjects]
        for k in keys:
            k.wait(20)
        time.sleep(FAN_S)
        profiler = None
        if profile:
            profiler = Profiler(profile)
        start = {s.name: CpuSeconds(s.process.pid) for s in subjects}
        begun = time.monotonic()
        time.sleep(MEASURE_S)
        end = {s.name: CpuSeconds(s.process.pid) for s in subjects}
        real = time.monotonic() - begun
        top = profiler.Finish() if profiler else None
        shares = {}
        for s in subjects:
            if start[s.name] is None or end[s.name] is None:
                shares[s.name] = None
            else:
                shares[s.name] = 100 * (end[s.name] - start[s.name]) / real
        return shares, top
    finally:
        for s in subjects:
            s.Stop()


class Profiler:
    """perf record on a running subject for the measured seconds."""

    def __init__(self, subject):
        self.data = os.path.join(subject.work, subject.name + ".perf")
        self.process = subprocess.Popen(["perf", "record", "-q", "-o", self.data, "-p", str(subject.process.pid),
                                         "--", "sleep", str(MEASURE_S)], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def Finish(self):
        self.process.wait(30)
        report = subprocess.run(["perf", "report", "-i", self.data, "--no-children", "--sort", "symbol", "--stdio"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode(errors="replace")
        top = []
        for line in report.splitlines():
            m = re.match(r"\s*([\d.]+)%\s+\[[.k]\]\s+(.*\S)", line)
            if m:
                top.append((float(m.group(1)), m.group(2)))
        return top[:5]


def Median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def Slope(points):
    """Least squares: (intercept, slope) of y on x."""
    n = len(points)
    mx = sum(p[0] for p in points) / n
    my = sum(p[1] for p in points) / n
    sxx = sum((p[0] - mx) ** 2 for p in points)
    slope = sum((p[0] - mx) * (p[1] - my) for p in points) / sxx
    return my - slope * mx, slope


def PerfAllowed():
    if not shutil.which("perf"):
        return False
    return subprocess.run(["perf", "record", "-q", "-o", "/dev/null", "--", "true"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def main():
    # A SIGTERM stops the Xvfbs and programs of the round too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            Log(f"window: {tool} is not installed")
            return 0
    build = os.path.abspath(sys.argv[1])
    builds = [("after", build)]
    if os.environ.get("BEFORE"):
        builds.insert(0, ("before", os.path.abspath(os.environ["BEFORE"])))
    com = os.environ.get("DOS_COM", os.path.join(build, "dos", "PALDEMO.COM"))
    dosbox = shutil.which("dosbox") and os.path.isfile(com)
    work = tempfile.mkdtemp(prefix="window-bench-")
    try:
        names = [name for name, _ in builds]
        Log(f"{MEASURE_S:.0f} s of steady cycling a round, {ROUNDS} rounds, medians; each under its own Xvfb")
        if not dosbox:
            Log("DOSBox or PALDEMO.COM missing (make dos): the window alone")
        # At the default size, beside DOSBox.
        shares = {name: [] for name in names + ["dosbox"]}
        late = {name: [] for name in names}
        frames = int(MEASURE_S * 70)
        for _ in range(ROUNDS):
            subjects = [Subject(name, work, build=path) for name, path in builds]
            if dosbox:
                subjects.append(Subject("dosbox", work, com=com))
            got, _ = Round(subjects)
            for name, share in got.items():
                shares[name].append(share)
            for s in subjects[:len(builds)]:
                late[s.name].append(s.Lateness(frames))
        Log("At the default size (819x614 on 1024x768), CPU of one core:")
        dos = Median(shares["dosbox"]) if dosbox else None
        for name in names:
            line = f"  {name:6} window {Median(shares[name]):6.2f}%"
            if dos:
                line += f"   DOSBox {dos:6.2f}%   DOSBox / window {dos / Median(shares[name]):5.2f}x"
            lateness = [x for x in late[name] if x]
            if lateness:
                line += (f"   shown late: median {Median([x[0] for x in lateness]):.2f} ms,"
                         f" p99 {Median([x[1] for x in lateness]):.2f} ms")
            Log(line)
        Log("  rounds: " + "; ".join(f"{n} " + " ".join(f"{v:.2f}" for v in shares[n] if v is not None)
                                     for n in shares if shares[n]))

        # By window size.
        table = {name: [] for name in names}
        for width, height in SIZES:
            got_shares = {name: [] for name in names}
            got_late = {name: [] for name in names}
            for _ in range(ROUNDS):
                subjects = [Subject(name, work, build=path, screen="2600x2000", size=(width, height))
                            for name, path in builds]
                got, _ = Round(subjects)
                for s in subjects:
                    got_shares[s.name].append(got[s.name])
                    got_late[s.name].append(s.Lateness(frames))
            for name in names:
                lateness = [x for x in got_late[name] if x]
                table[name].append((width, height, Median(got_shares[name]), Median([x[0] for x in lateness]),
                                    Median([x[1] for x in lateness])))
        Log("By window size, CPU of one core (shown late: median, p99):")
        Log("  size        " + "".join(f"{name:>28}" for name in names) + ("   after / before" if len(names) > 1 else ""))
        for i, (width, height) in enumerate(SIZES):
            line = f"  {width}x{height:<6}"
            for name in names:
                _, _, share, median, p99 = table[name][i]
                line += f"{share:9.2f}% ({median:5.2f}, {p99:5.2f} ms)  "
            if len(names) > 1:
                line += f"  {table['after'][i][2] / table['before'][i][2]:.2f}"
            Log(line)
        slopes = {}
        for name in names:
            intercept, slope = Slope([(w * h / 1e6, share) for w, h, share, _, _ in table[name]])
            slopes[name] = slope
            Log(f"  {name:6} {intercept:.2f}% + {slope:.2f}% per million output dots")
        if len(names) > 1:
            Log(f"  per million dots, after / before: {slopes['after'] / slopes['before']:.2f}")

        # Where the time goes at the default size.
        if PerfAllowed():
            subjects = [Subject(name, work, build=path) for name, path in builds]
            for s in subjects:
                profiled = [s]
                _, top = Round(profiled, profile=s)
                Log(f"Profile at the default size ({s.name}), top five (perf, self time):")
                for share, symbol in top or []:
                    Log(f"  {share:5.1f}%  {symbol}")
        else:
            Log("Profile: perf may not sample here (perf_event_paranoid); run callgrind by hand:")
            Log("  valgrind --tool=callgrind palette-demo --display=window --keys=enter@0,ctrl-c@701")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
