#!/usr/bin/env python3
"""Checks that the sources under src/ keep to the subsystem graph CMake builds.

Usage: check-includes.py GRAPH SRC_DIR

GRAPH is the file src/CMakeLists.txt writes (<build>/subsystems.txt): one line per target,
tab-separated: name, folder, direct links, sources (lists joined by ";"). The rules:
  - a file includes ("...") only headers of its own target or of a target its target links,
    directly or through others (an upward include such as host -> app breaks this);
  - every .cpp/.h under SRC_DIR belongs to one target, listed in that target's own folder;
  - the links between the targets form no cycle.
Prints one line per fault and exits 1 when there is any, 0 otherwise.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def read_graph(path):
    """Relative folders and sources are taken from the graph file's own folder."""
    targets = {}
    here = os.path.dirname(os.path.abspath(path))
    at = lambda p: os.path.realpath(os.path.join(here, p))
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            name, folder, links, sources = line.split("\t")
            targets[name] = {
                "folder": at(folder),
                "links": [l for l in links.split(";") if l],
                "sources": [at(s) for s in sources.split(";") if s],
            }
    return targets


def link_name(entry):
    # $<LINK_ONLY:x> and similar wrappers name the target inside them.
    m = re.fullmatch(r"\$<[A-Z_]+:(.*)>", entry)
    return m.group(1) if m else entry


def closures(targets, faults):
    """Each target's reachable targets (itself included); reports cycles."""
    direct = {n: [link_name(l) for l in t["links"] if link_name(l) in targets]
              for n, t in targets.items()}
    reach = {}
    state = {}

    def visit(n, path):
        if state.get(n) == "done":
            return reach[n]
        if state.get(n) == "open":
            cycle = path[path.index(n):] + [n]
            faults.append("link cycle: " + " -> ".join(cycle))
            return {n}
        state[n] = "open"
        r = {n}
        for d in direct[n]:
            r |= visit(d, path + [n])
        state[n] = "done"
        reach[n] = r
        return r

    for n in sorted(targets):
        visit(n, [])
    return reach


def resolve(include, including_file, src_dir):
    for base in (os.path.dirname(including_file), src_dir):
        candidate = os.path.realpath(os.path.join(base, include))
        if os.path.isfile(candidate):
            return candidate
    return None  # generated (moc, autogen) or outside the tree


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    targets = read_graph(argv[1])
    src_dir = os.path.realpath(argv[2])
    rel = lambda p: os.path.relpath(p, src_dir)
    faults = []

    owner = {}
    for name, t in sorted(targets.items()):
        for s in t["sources"]:
            if s in owner and owner[s] != name:
                faults.append(f"{rel(s)}: listed by both {owner[s]} and {name}")
            owner[s] = name
            if not s.startswith(t["folder"] + os.sep):
                faults.append(f"{rel(s)}: listed by {name} outside its folder {rel(t['folder'])}")

    for root, _dirs, files in os.walk(src_dir):
        for f in files:
            path = os.path.realpath(os.path.join(root, f))
            if f.endswith((".cpp", ".h")) and path not in owner:
                faults.append(f"{rel(path)}: in no target's sources")

    reach = closures(targets, faults)
    for path, name in sorted(owner.items()):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in INCLUDE.finditer(text):
            header = resolve(m.group(1), path, src_dir)
            if header is None or not header.startswith(src_dir + os.sep):
                continue
            other = owner.get(header)
            if other is None:
                continue  # reported above as in no target
            if other not in reach[name]:
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f"{rel(path)}:{line}: includes {m.group(1)} of {other}, "
                              f"which {name} does not link")

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) in the subsystem layout")
        return 1
    print(f"{len(owner)} files in {len(targets)} targets keep to the subsystem graph")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
