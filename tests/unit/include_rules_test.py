#!/usr/bin/env python3
"""The include rules: every arrow between folders is one that
docs/architecture.md's table of arrows draws, and every arrow it draws is
one that some file has.

    include_rules_test.py SOURCE_DIR

Every `#include "..."` of the sources is written from the root, so the folder
it reaches is the include's own folder. The table is read from the code block
under "## The arrows": a line is `FOLDER -> NAME...`, text in parentheses is
a remark, and a NAME is looked for at the root, then under platform/, then
under platform/host/, then under tests/ (so `pc/` is platform/pc/, `display/`
platform/host/display/ and `support/` tests/support/); a NAME that is a file
(`platform.h`) is an arrow to that one file. A folder includes its own files
freely.
"""
import os
import re
import subprocess
import sys

SOURCES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
LOOK_IN = ("", "platform/", "platform/host/", "tests/")


def source_files(root):
    """The sources, as git has them where the tree is a clone; otherwise
    every source below the root but build trees and hidden folders."""
    if os.path.isdir(os.path.join(root, ".git")) or os.path.isfile(os.path.join(root, ".git")):
        try:
            listed = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                                    capture_output=True, text=True)
        except OSError:
            listed = None
        if listed and listed.returncode == 0:
            return sorted(p for p in listed.stdout.splitlines()
                          if p.endswith(SOURCES) and os.path.isfile(os.path.join(root, p)))
    found = []
    for folder, folders, files in os.walk(root):
        folders[:] = [f for f in folders if not f.startswith(".") and f != "node_modules"
                      and not os.path.exists(os.path.join(folder, f, "CMakeCache.txt"))]
        found += [os.path.relpath(os.path.join(folder, f), root) for f in files if f.endswith(SOURCES)]
    return sorted(found)


def target_of(path):
    """What an include of `path` reaches: its folder, or platform/platform.h
    itself (the one file of platform/ that is not in a folder of its own)."""
    folder = os.path.dirname(path)
    return path if folder == "platform" else folder + "/"


def real_arrows(root, problems):
    """{(folder, target): [(file, included)...]} from the sources."""
    arrows = {}
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                if not os.path.isfile(os.path.join(root, included)):
                    problems.append(f"{path}:{number}: #include \"{included}\" is not written from the root")
                    continue
                source, target = target_of(path), target_of(included)
                if source != target:
                    arrows.setdefault((source, target), []).append((f"{path}:{number}", included))
    return arrows


def resolve(root, name):
    for prefix in LOOK_IN:
        candidate = prefix + name
        if os.path.isdir(os.path.join(root, candidate)) or os.path.isfile(os.path.join(root, candidate)):
            return candidate if os.path.isfile(os.path.join(root, candidate)) else candidate.rstrip("/") + "/"
    return None


def declared_arrows(root, doc, problems):
    """{(folder, target): line} from the table in `doc`."""
    with open(os.path.join(root, doc), encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^## The arrows\n(.*?)(?=^## )", text, re.M | re.S)
    block = section and re.search(r"^```\n(.*?)^```", section.group(1), re.M | re.S)
    if not block:
        problems.append(f"{doc}: no code block of arrows under \"## The arrows\"")
        return {}
    arrows = {}
    for line in block.group(1).splitlines():
        bare = re.sub(r"\([^)]*\)", "", line).strip()
        if not bare:
            continue
        source, arrow, names = bare.partition("->")
        source = source.strip()
        if not arrow or resolve(root, source) != source:
            problems.append(f"{doc}: arrows line \"{line.strip()}\" does not start with a folder from the root and ->")
            continue
        for name in names.split():
            target = resolve(root, name)
            if target is None:
                problems.append(f"{doc}: {source} -> {name}: no folder or file {name} at the root, "
                                f"under platform/, platform/host/ or tests/")
            else:
                arrows[(source, target)] = line.strip()
    return arrows


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    doc = "docs/architecture.md"
    problems = []
    real = real_arrows(root, problems)
    declared = declared_arrows(root, doc, problems)
    for (source, target), where in sorted(real.items()):
        if (source, target) not in declared:
            file, included = where[0]
            more = f" (and {len(where) - 1} more)" if len(where) > 1 else ""
            problems.append(f"{file}: includes \"{included}\", an arrow {source} -> {target} "
                            f"that {doc} does not draw{more}")
    for (source, target), line in sorted(declared.items()):
        if (source, target) not in real:
            problems.append(f"{doc}: draws {source} -> {target} (\"{line}\"), which no file of {source} includes")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{len(real)} arrows between folders, each drawn in {doc}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
