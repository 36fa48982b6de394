#!/usr/bin/env python3
"""The README's and the manual page's blocks made from the code's tables.

Each block lies between two marker lines: in README.md
`<!-- generated: NAME -->` and `<!-- end generated -->` (NAME synopsis or
keys), in packaging/palette-demo.1 `.\\" generated: NAME` and
`.\\" end generated` (NAME options or keys). Everything outside the markers is
left as it is. The blocks come from the doc-blocks program of a build.

  scripts/doc-blocks.py [--build DIR]          rewrites the blocks in place
  scripts/doc-blocks.py --check [--build DIR]  says which differ; status 1 if any
"""
import argparse
import difflib
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FILES = [
    ("README.md", "markdown", r"<!-- generated: (\w+) -->", "<!-- end generated -->", ["synopsis", "keys"]),
    ("packaging/palette-demo.1", "roff", r'\.\\" generated: (\w+)', '.\\" end generated', ["options", "keys"]),
]


def main():
    parser = argparse.ArgumentParser(description="The README's and the manual page's generated blocks.")
    parser.add_argument("--check", action="store_true", help="compare the blocks, change nothing")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build holding doc-blocks")
    parser.add_argument("--root", default=ROOT, help="the tree whose files are read")
    args = parser.parse_args()
    tool = os.path.join(args.build, "doc-blocks")
    if not os.access(tool, os.X_OK):
        print(f"{tool} is not built (cmake --build {args.build} --target doc-blocks)", file=sys.stderr)
        return 1
    faults = 0
    for name, kind, start, end, blocks in FILES:
        path = os.path.join(args.root, name)
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        out, seen, i = [], [], 0
        while i < len(lines):
            out.append(lines[i])
            match = re.fullmatch(start, lines[i])
            i += 1
            if not match:
                continue
            block = match.group(1)
            j = i
            while j < len(lines) and lines[j] != end:
                j += 1
            if j == len(lines):
                print(f"{name}: the block {block} has no '{end}'", file=sys.stderr)
                return 1
            made = subprocess.run([tool, kind, block], capture_output=True, text=True)
            if made.returncode != 0:
                print(f"{name}: the block {block}: {made.stderr.strip()}", file=sys.stderr)
                return 1
            made = made.stdout
            made_lines = made.rstrip("\n").split("\n")
            if lines[i:j] != made_lines:
                faults += 1
                if args.check:
                    print(f"{name}: the block {block} differs from the tables (- the file, + the tables):")
                    sys.stdout.writelines(
                        line + "\n" for line in difflib.unified_diff(lines[i:j], made_lines, lineterm="", n=1))
            out.extend(made_lines)
            seen.append(block)
            i = j
        for block in blocks:
            if block not in seen:
                print(f"{name}: no block {block} (markers '{start}' ... '{end}')", file=sys.stderr)
                return 1
        if not args.check:
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(out))
    if args.check and faults:
        print("scripts/doc-blocks.py rewrites them from the tables.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
