"""Runs a command repeatedly or once and reports wall time and CPU share.

    measure.py repeat N -- COMMAND...   median, min and max wall time of N runs,
                                        with the median CPU time and peak memory
    measure.py cpu -- COMMAND...        user + sys over wall time of one run
    measure.py pair N -- A... -- B...   N runs of each, taken in turns, so that both
                                        meet the same load: both medians and B / A
"""
import os
import statistics
import subprocess
import sys
import time


def run_once(command):
    start = time.monotonic()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    return wall, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status), usage.ru_maxrss


def main():
    mode = sys.argv[1]
    if mode == "repeat":
        count = int(sys.argv[2])
        command = sys.argv[4:]
        runs = [run_once(command) for _ in range(count)]
        walls = [run[0] for run in runs]
        print(f"wall ms: median {statistics.median(walls) * 1000:.2f}, "
              f"min {min(walls) * 1000:.2f}, max {max(walls) * 1000:.2f} over {count} runs; "
              f"CPU median {statistics.median(run[1] for run in runs) * 1000:.0f} ms, "
              f"peak memory median {statistics.median(run[3] for run in runs) / 1024:.0f} MiB")
        print(f"median_ms={statistics.median(walls) * 1000:.3f}")
    elif mode == "pair":
        count = int(sys.argv[2])
        rest = sys.argv[4:]
        split = rest.index("--")
        commands = (rest[:split], rest[split + 1:])
        walls = ([], [])
        for _ in range(count):
            for side in (0, 1):
                walls[side].append(run_once(commands[side])[0])
        first, second = (statistics.median(side) * 1000 for side in walls)
        print(f"{first:.2f} ms, the other {second:.2f} ms: {second / first:.2f} times as long "
              f"(medians of {count} runs each)")
    elif mode == "cpu":
        command = sys.argv[3:]
        wall, cpu, status, _ = run_once(command)
        print(f"wall {wall:.2f} s, cpu {cpu * 1000:.1f} ms, share {100 * cpu / wall:.3f}% of one core "
              f"(status {status})")


main()
