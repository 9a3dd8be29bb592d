#!/usr/bin/env python3
"""Fails when a folder includes a header of a folder above it, or when engine folders include each other
in a circle.

    scripts/check-layers.py [source-dir]

From the bottom: the engine and Keel, then common (parameter indices, program log, per-user folders),
then library, then processor, then the program, the plug-in, the tools and everything else. Each folder
lists what it may include; a folder not listed here may include anything.

An include is followed as the compiler finds it: a quoted one beside the including file first, then from
the source root (the only include root); an angle-bracket one from the source root. So "x/y.h", <x/y.h>
and "../../x/y.h" are all checked by the file they reach, also when a backslash continues the line. One
that reaches no file of the tree (a system or package header) is not checked. One whose name comes from a
macro cannot be followed, so it is a fault: write the name out.
"""
import os
import pathlib
import re
import sys

KEEL = {"Keel/Platform", "Keel/Dependencies", "Keel/Core"}
ALLOWED = {
    "engine": {"engine"},
    "resources": {"resources"},
    "Keel/Platform": {"Keel/Platform"},
    "Keel/Dependencies": {"Keel/Dependencies"},
    "Keel/Core": KEEL,
    "common": {"common"} | KEEL,
    "library": {"library", "common", "resources", "engine"} | KEEL,
    "processor": {"processor", "library", "common", "resources", "engine"} | KEEL,
}
FOLDERS = sorted(ALLOWED | {"standalone": None, "plugin": None, "tools": None}, key=len, reverse=True)
SOURCES = {".h", ".hh", ".hpp", ".hxx", ".inc", ".ipp", ".c", ".cc", ".cpp", ".cxx", ".S"}
INCLUDE = re.compile(r'^\s*#\s*include\b[ \t]*(.*)$', re.M)
WRITTEN = re.compile(r'(<[^>]+>|"[^"]+")')


def folder_of(relative_path):
    for folder in FOLDERS:
        if relative_path == folder or relative_path.startswith(folder + "/"):
            return folder
    return relative_path.split("/", 1)[0]


def engine_folder(relative_path):
    """engine/fx for engine/fx/reverb/Reverb.h; None outside the engine's folders."""
    parts = relative_path.split("/")
    return "/".join(parts[:2]) if len(parts) > 2 and parts[0] == "engine" else None


def resolve(root, source, written):
    """The tree-relative path the include reaches, or None when it reaches no file of the tree."""
    name = written[1:-1]
    bases = ([source.parent] if written[0] == '"' else []) + [root]
    for base in bases:
        path = pathlib.Path(os.path.normpath(base / name))
        if path.is_file():
            try:
                return path.relative_to(root).as_posix()
            except ValueError:
                return None  # outside the tree
    return None


def circles(edges):
    """Each circle of the graph once, as the list of its folders starting from the smallest name."""
    found = set()

    def walk(node, path):
        for nxt in sorted(edges.get(node, ())):
            if nxt in path:
                loop = path[path.index(nxt):]
                first = loop.index(min(loop))
                found.add(tuple(loop[first:] + loop[:first]))
            else:
                walk(nxt, path + [nxt])

    for start in sorted(edges):
        walk(start, [start])
    return sorted(found)


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent).resolve()
    faults = []
    engine_edges = {}  # engine folder -> {engine folder it includes: an example line}
    for folder, allowed in ALLOWED.items():
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in SOURCES or not source.is_file():
                continue
            relative = source.relative_to(root).as_posix()
            if folder_of(relative) != folder:
                continue  # a nested folder with rules of its own
            # The preprocessor joins a line ended by a backslash with the next before it reads an include.
            text = source.read_text(errors="replace").replace("\\\n", "")
            for operand in INCLUDE.findall(text):
                written = WRITTEN.match(operand)
                if written is None:
                    faults.append(f"{relative}: includes {operand.strip()}, a name the check cannot follow")
                    continue
                written = written.group(1)
                included = resolve(root, source, written)
                if included is None:
                    continue
                target = folder_of(included)
                if target not in allowed:
                    faults.append(f"{relative}: includes {included} as {written} ({folder} may not include {target})")
                own, other = engine_folder(relative), engine_folder(included)
                if own and other and own != other:
                    engine_edges.setdefault(own, {}).setdefault(other, f"{relative} includes {included}")
    for loop in circles(engine_edges):
        steps = list(loop) + [loop[0]]
        because = "; ".join(engine_edges[a][b] for a, b in zip(steps, steps[1:]))
        faults.append(f"engine folders include each other in a circle: {' -> '.join(steps)} ({because})")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} fault(s)")
        return 1
    print("check-layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
