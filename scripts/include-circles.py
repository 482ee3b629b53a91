#!/usr/bin/env python3
"""Draws the house from the includes of src/: the circles of files that include each other (a header
and its source count as one file), and with --rooms which folder includes which.
    scripts/include-circles.py            the circles, one a line, biggest first
    scripts/include-circles.py --rooms    and each folder's includes of other folders
"""
import os
import re
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
included = re.compile(r'^#include "([^"]+)"', re.M)

sources = {}
for folder, _, names in os.walk(root):
    for name in names:
        if name.endswith((".h", ".cpp")):
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                sources[os.path.relpath(path, root)] = included.findall(f.read())

def unit(path):
    return os.path.splitext(path)[0]

graph = {}
for path, includes in sources.items():
    edges = graph.setdefault(unit(path), set())
    for header in includes:
        if header in sources:
            edges.add(unit(header))
graph = {u: sorted(e - {u}) for u, e in graph.items()}

# Tarjan's strongly connected components, without recursion.
index, low, on_stack, stack, circles = {}, {}, set(), [], []
for start in sorted(graph):
    if start in index:
        continue
    work = [(start, 0)]
    while work:
        node, i = work.pop()
        if i == 0:
            index[node] = low[node] = len(index)
            stack.append(node)
            on_stack.add(node)
        if i < len(graph[node]):
            work.append((node, i + 1))
            nxt = graph[node][i]
            if nxt not in index:
                work.append((nxt, 0))
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
            continue
        if low[node] == index[node]:
            circle = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                circle.append(member)
                if member == node:
                    break
            if len(circle) > 1:
                circles.append(sorted(circle))
        if work:
            parent = work[-1][0]
            low[parent] = min(low[parent], low[node])

for circle in sorted(circles, key=len, reverse=True):
    print(f"{len(circle)} files: {' '.join(circle)}")
if not circles:
    print("no circle")

if "--rooms" in sys.argv:
    def room(u):
        return u.split("/")[0] if "/" in u else "(main)"
    rooms = {}
    for u, edges in graph.items():
        rooms.setdefault(room(u), set()).update(room(e) for e in edges if room(e) != room(u))
    for r in sorted(rooms):
        print(f"{r} -> {', '.join(sorted(rooms[r])) or '(nothing)'}")
