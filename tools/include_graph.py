#!/usr/bin/env python3
"""The include graph of the sources, one node per module (X.h with X.cpp),
and the circles in it.

Usage: tools/include_graph.py [--edges] [FOLDER ...]   (default: core ui assets tools bench)

An #include "name" is looked up beside the including file first, then by
file name among all the scanned sources (as the build's include paths
make them reachable). Prints each circle and exits with 1 if there is one;
with --edges, also every module's includes.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".h", ".hpp", ".cpp", ".in")


def scan(root, folders):
    files = []
    for folder in folders:
        for top, dirs, names in os.walk(os.path.join(root, folder)):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
            files += [os.path.relpath(os.path.join(top, n), root) for n in names if n.endswith(SOURCES)]
    return sorted(files)


def module(path):
    stem = path[:-3] if path.endswith(".in") else path
    return os.path.splitext(stem)[0]


def graph(root, files):
    by_name = {}
    for f in files:
        by_name.setdefault(os.path.basename(f[:-3] if f.endswith(".in") else f), []).append(f)
    edges = {}
    for f in files:
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as src:
            text = src.read()
        node = edges.setdefault(module(f), set())
        for name in INCLUDE.findall(text):
            beside = os.path.normpath(os.path.join(os.path.dirname(f), name))
            target = beside if beside in files else None
            if target is None and len(by_name.get(os.path.basename(name), [])) == 1:
                target = by_name[os.path.basename(name)][0]
            if target is not None and module(target) != module(f):
                node.add(module(target))
    return edges


def circles(edges):
    """Strongly connected components of more than one module (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    sys.setrecursionlimit(10000)
    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def main(argv):
    show_edges = "--edges" in argv
    folders = [a for a in argv[1:] if a != "--edges"] or ["core", "ui", "assets", "tools", "bench"]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    edges = graph(root, scan(root, folders))
    if show_edges:
        for v in sorted(edges):
            print("%s -> %s" % (v, ", ".join(sorted(edges[v])) or "-"))
    found = circles(edges)
    for part in found:
        print("circle: " + " <-> ".join(part))
    print("%d modules in %s, %d circles" % (len(edges), " ".join(folders), len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
