#!/usr/bin/env python3
"""The last line of `make test`: how many tests skipped, and what would run
them, so that a run that passed says what it left out.

    skipped-tests.py RESULTS.xml...

Each RESULTS.xml is what `ctest --output-junit` wrote for one pass. A test
skips with exit status 77 or GTEST_SKIP and says why; the Debian package (or
npm package, or build part) behind each reason is read from that text.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

# What a skip names, and what would give it. A reason that says
# "(Debian: PACKAGE...)" names its packages itself.
GIVERS = [
    (r"\bXvfb\b", "xvfb"),
    (r"\bxdotool\b", "xdotool"),
    (r"\bxauth\b", "xauth"),
    (r"\btmux\b", "tmux"),
    (r"\bxterm\b", "xterm"),
    (r"\bvalgrind\b", "valgrind"),
    (r"\b[Dd][Oo][Ss][Bb]ox\b|\bdosbox\b", "dosbox"),
    (r"\bffprobe\b|\bffmpeg\b", "ffmpeg"),
    (r"\bchromium\b", "chromium"),
    (r"emscripten|\bemcc\b|make web", "emscripten"),
    (r"playwright-core", "playwright-core (npm: make test-deps)"),
    (r"desktop-file-validate", "desktop-file-utils"),
    (r"\blintian\b", "lintian"),
    (r"\bman is not\b", "man-db"),
    (r"dpkg-deb|dpkg-shlibdeps", "dpkg-dev"),
    (r"\bobjdump\b", "binutils"),
    (r"\bfile is not\b", "file"),
    (r"\bcpack\b", "cmake"),
    (r"without SDL2", "libsdl2-dev"),
    (r"Xlib was not found", "libx11-dev"),
    (r"GIF recording is not built in", "libgif-dev"),
    (r"WebP recording|libwebp", "libwebp-dev"),
    (r"video recording is not built in|no recording format", "libavformat-dev libavcodec-dev libavutil-dev"),
]


def Reason(output):
    """The line of a skipped test's output that says why."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.rstrip().endswith(": Skipped") and i + 1 < len(lines):
            return lines[i + 1].strip()
        if re.search(r"\bskip", line, re.I) and not line.startswith("[  SKIPPED ]"):
            # "dosbox-test: SKIP: WHY", "skipped: WHY", "WHY: skipped".
            after = re.search(r"\bskip(?:ped)?:\s*(\S.*)", line, re.I)
            return after.group(1).strip() if after else line.strip()
    return lines[-1].strip() if lines else "no reason given"


def Givers(reason):
    """What would give what `reason` misses: read from its first clause, the
    rest being what is left untested for it."""
    missing = reason.split(";")[0]
    named = re.search(r"\(Debian: ([^)]*)\)", missing)
    if named:
        return named.group(1).split()
    return [giver for pattern, giver in GIVERS if re.search(pattern, missing)]


def main():
    skipped, passes, givers, unexplained = 0, 0, [], []
    for path in sys.argv[1:]:
        try:
            suite = ElementTree.parse(path).getroot()
        except (OSError, ElementTree.ParseError):
            continue
        passes += 1
        for case in suite.iter("testcase"):
            if case.get("status") != "notrun" or case.find("skipped") is None:
                continue
            skipped += 1
            out = case.find("system-out")
            reason = Reason(out.text if out is not None and out.text else "")
            found = Givers(reason)
            for giver in found:
                if giver not in givers:
                    givers.append(giver)
            if not found and reason not in unexplained:
                unexplained.append(reason)
    if passes == 0:
        print("palette-demo: no test results to count the skipped tests in")
        return 0
    if skipped == 0:
        print("palette-demo: 0 tests skipped: every part the tests need is here")
        return 0
    line = f"palette-demo: {skipped} test{'s' if skipped != 1 else ''} skipped"
    if givers:
        line += "; these would run them: " + " ".join(givers)
    if unexplained:
        line += ("; " if givers else ": ") + "; ".join(unexplained)
    print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
