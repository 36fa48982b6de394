#!/usr/bin/env python3
"""The lowest DOSBox speed at which PALDEMO.COM shows every frame exactly.

Runs the .COM in DOSBox at `cycles=fixed N` with its video recorded, as the
DOS test does, and compares every frame of the fan, the cycling and both
fades with the host build's; halves the range between a speed that falls
behind and one that keeps up until they are STEP apart. With --no87 the
program takes its integer path.
"""
import argparse
import os
import shutil
import sys
import tempfile

# The test's module is read, not compiled into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "dos"))
import dosbox_test as dos  # noqa: E402


def Exact(args, host, display, work, cycles):
    folder = tempfile.mkdtemp(prefix=f"cycles-{cycles}-", dir=work)
    try:
        videos = dos.RecordScreens(folder, args.com, display, host, cycles=f"fixed {cycles}",
                                   no_coprocessor=args.no87)
        faults, _ = dos.CheckVideo(args.host, folder, videos, f"cycles {cycles}")
    except dos.Failure as error:
        faults = [str(error)]
    print(f"cycles=fixed {cycles}: " + ("every frame exact" if not faults else faults[0]), flush=True)
    shutil.rmtree(folder, ignore_errors=True)
    return not faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True, help="the host build's palette-demo")
    parser.add_argument("--com", required=True, help="PALDEMO.COM")
    parser.add_argument("--low", type=int, default=1000, help="a speed that falls behind")
    parser.add_argument("--high", type=int, default=20000, help="a speed that keeps up")
    parser.add_argument("--step", type=int, default=100)
    parser.add_argument("--no87", action="store_true", help="the integer path")
    args = parser.parse_args()
    missing = dos.Missing()
    if missing:
        print("dos cycles: not installed: " + ", ".join(missing))
        return 0
    work = tempfile.mkdtemp(prefix="paldemo-cycles-")
    xvfb = None
    try:
        host = dos.HostReference(args.host, work)
        xvfb, display = dos.StartXvfb()
        low, high = args.low, args.high
        if not Exact(args, host, display, work, high):
            print(f"not exact even at {high}")
            return 1
        while high - low > args.step:
            middle = (low + high) // 2 // args.step * args.step
            if middle <= low:
                break
            if Exact(args, host, display, work, middle):
                high = middle
            else:
                low = middle
        print(f"lowest exact: cycles=fixed {high} (falls behind at {low}); "
              f"{os.path.getsize(args.com)} bytes of .COM" + (", integer path" if args.no87 else ""))
        return 0
    finally:
        dos.Stop(xvfb)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
