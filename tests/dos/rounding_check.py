#!/usr/bin/env python3
"""The line drawing's rounding on both of PALDEMO.COM's paths, exhaustively.

Builds the DOS build's rounding-check (tests/dos/rounding_check.cpp: the
x87 and the integer path's line drawing built with the .COM's own flags for
a 32-bit host, against a reference with the host's roundings) and runs it
over all 2^32 inputs of RoundHalfUp and a line of every major length in both
axes, in slices on every core. First it plants a one-pixel change in the
integer path's output and expects the check to report it, and reads the
.COM's disassembly: no x87 instruction but in the x87 path's functions and
the start-up's probe for a coprocessor.

Exit status: 0 passed, 1 failed, 77 skipped (the host runs no 32-bit x86
programs, or has no SSE4.1).
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
import dosbox_test as dos  # noqa: E402

SKIP = 77
# Slices of each part: many more than cores, so that the last few to end
# leave little idle.
SLICES = 64


def Run(check, *arguments):
    return subprocess.run([check, *arguments], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)


def X87Outside(elf):
    """The functions of `elf` outside the x87 path that hold x87 instructions."""
    listing = subprocess.run(["objdump", "-d", "-m", "i8086", "--no-show-raw-insn", "-C", elf], check=True,
                             stdout=subprocess.PIPE, timeout=60).stdout.decode()
    found = set()
    function = ""
    for line in listing.splitlines():
        if line.endswith(">:"):
            function = line[line.index("<") + 1:-2]
        elif "\t" in line and line.split("\t")[1].startswith(("f", "wait")):
            if not function.startswith(("X87", "_start")):
                found.add(function)
    return sorted(found)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--dos-build", required=True, help="the DOS build folder")
    args = parser.parse_args()
    with open("/proc/cpuinfo") as f:
        if " sse4_1" not in f.read():
            print("rounding-check: SKIP: the reference's roundings need SSE4.1, which this processor lacks")
            return SKIP
    try:
        dos.BuildCom(args.source, args.dos_build)
        dos.Run(["cmake", "--build", args.dos_build, "--target", "rounding-check"], 300, check=True,
                stdout=subprocess.DEVNULL)
    except (dos.Failure, subprocess.CalledProcessError) as error:
        print(f"rounding-check: FAILED: the DOS build: {error}", flush=True)
        return 1
    outside = X87Outside(os.path.join(args.dos_build, "platform", "dos", "paldemo.elf"))
    if outside:
        print("rounding-check: FAILED: x87 instructions outside the x87 path, in " + ", ".join(outside))
        return 1
    check = os.path.join(args.dos_build, "platform", "dos", "rounding-check")
    try:
        planted = Run(check, "lines", "0", str(SLICES), "plant")
    except OSError as error:
        print(f"rounding-check: SKIP: this host does not run it: {error}")
        return SKIP
    output = planted.stdout.decode(errors="replace").strip()
    if planted.returncode != 1 or "integer path differs" not in output:
        print(f"rounding-check: FAILED: a planted one-pixel change gave status {planted.returncode}: {output}")
        return 1
    print(f"rounding-check: a planted one-pixel change is found: {output}", flush=True)

    cores = len(os.sched_getaffinity(0))
    counts = {"inputs": 0, "lines": 0}
    faults = []
    start = time.monotonic()
    cpu_start = os.times()
    slices = [(part, str(slice)) for slice in range(SLICES) for part in ("inputs", "lines")]
    with concurrent.futures.ThreadPoolExecutor(max_workers=cores) as pool:
        runs = pool.map(lambda job: (job[0], Run(check, job[0], job[1], str(SLICES))), slices)
        for part, result in runs:
            text = result.stdout.decode(errors="replace").strip()
            if result.returncode != 0:
                faults.append(text or f"status {result.returncode}")
            else:
                counts[part] += int(text.split()[0])
    cpu = os.times()
    cpu_seconds = cpu.children_user - cpu_start.children_user + cpu.children_system - cpu_start.children_system
    print(f"rounding-check: {counts['inputs']} inputs and {counts['lines']} lines in {time.monotonic() - start:.0f} s "
          f"on {cores} cores ({cpu_seconds:.0f} s of CPU)")
    if faults:
        print("rounding-check: FAILED: " + "; ".join(faults[:4]))
        return 1
    if counts["inputs"] != 1 << 32 or counts["lines"] != 2 * 32769:
        print("rounding-check: FAILED: the slices do not cover every input and length once")
        return 1
    print("rounding-check: both paths equal the host's rounding for every input and every line length")
    return 0


if __name__ == "__main__":
    sys.exit(main())
