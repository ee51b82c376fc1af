#!/usr/bin/env python3
"""Refuses includes that run up the engine's layers.

Reads the layer table (tools/layers.txt), finds every quoted include of
Runtime/, External/, Platform/, app/ and tools/ in the C and C++ sources under
those folders and fails, naming file, line and target, on each one that points
to a higher layer, unless the table's allow-list sanctions that very include.
Two areas that include each other (directly or round a longer loop) must be a
loop the table names with its reason. A source folder the table does not place
is refused too, so a new folder gets its layer on purpose.

--stats prints the counts instead: upward includes and loops between areas,
counting every include, sanctioned or not.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

ROOTS = ("Runtime", "External", "Platform", "app", "tools")
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc", ".mm")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
MAX_LOOP_AREAS = 3


class TableError(Exception):
    pass


class LayerTable:
    """The layers bottom up, the areas on each, the named loops and the
    sanctioned upward includes."""

    def __init__(self):
        self.layers = []          # names, bottom up
        self.area_layer = {}      # area folder -> layer index
        self.loops = []           # (set of areas, reason)
        self.allowed = {}         # (source file, included path) -> reason

    def area_of(self, path):
        """The longest area folder that holds path, or None."""
        best = None
        for area in self.area_layer:
            if path.startswith(area + "/") and (best is None or len(area) > len(best)):
                best = area
        return best


def read_table(text):
    table = LayerTable()
    section = None
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        where = "line %d" % number
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
            if section not in ("layers", "areas", "loops", "allow"):
                raise TableError("%s: unknown section [%s]" % (where, section))
            continue
        if section == "layers":
            if line in table.layers:
                raise TableError("%s: layer '%s' named twice" % (where, line))
            table.layers.append(line)
        elif section == "areas":
            fields = line.split()
            if len(fields) != 2:
                raise TableError("%s: an area line is 'folder layer'" % where)
            area, layer = fields
            if layer not in table.layers:
                raise TableError("%s: area %s is on unknown layer '%s'" % (where, area, layer))
            if area in table.area_layer:
                raise TableError("%s: area %s placed twice" % (where, area))
            table.area_layer[area] = table.layers.index(layer)
        elif section == "loops":
            areas, reason = split_reason(line, where)
            members = set(areas.split())
            if len(members) < 2 or len(members) > MAX_LOOP_AREAS:
                raise TableError("%s: a loop names 2 to %d areas" % (where, MAX_LOOP_AREAS))
            unknown = sorted(members - set(table.area_layer))
            if unknown:
                raise TableError("%s: loop names unknown area %s" % (where, unknown[0]))
            table.loops.append((members, reason))
        elif section == "allow":
            pair, reason = split_reason(line, where)
            fields = pair.split("->")
            if len(fields) != 2:
                raise TableError("%s: an allow line is 'file -> included file : reason'" % where)
            source, target = fields[0].strip(), fields[1].strip()
            for side in (source, target):
                if side in table.area_layer or not os.path.splitext(side)[1]:
                    raise TableError("%s: '%s' is not a file: an exception names one include, "
                                     "never a whole area or folder" % (where, side))
            table.allowed[(source, target)] = reason
        else:
            raise TableError("%s: text before the first section" % where)
    return table


def split_reason(line, where):
    if ":" not in line:
        raise TableError("%s: every exception and loop gives its reason after ':'" % where)
    head, reason = line.split(":", 1)
    if not reason.strip():
        raise TableError("%s: every exception and loop gives its reason after ':'" % where)
    return head.strip(), reason.strip()


def source_files(root):
    for top in ROOTS:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match and match.group(1).split("/", 1)[0] in ROOTS:
                yield number, match.group(1)


class Scan:
    def __init__(self, root, table):
        self.unknown = {}         # folder -> first file found in it
        self.upward = []          # (file, line, target, sanctioned)
        self.edges = defaultdict(set)          # area -> areas it includes, sanctioned or not
        self.unsanctioned = defaultdict(set)   # the same, less the allow-list
        self.used_allowances = set()
        for path in source_files(root):
            area = table.area_of(path)
            if area is None:
                self.unknown.setdefault(os.path.dirname(path), path)
                continue
            for number, target in includes(root, path):
                target_area = table.area_of(target)
                if target_area is None:
                    self.unknown.setdefault(os.path.dirname(target), "%s:%d" % (path, number))
                    continue
                if target_area == area:
                    continue
                sanctioned = (path, target) in table.allowed
                if sanctioned:
                    self.used_allowances.add((path, target))
                self.edges[area].add(target_area)
                if not sanctioned:
                    self.unsanctioned[area].add(target_area)
                if table.area_layer[target_area] > table.area_layer[area]:
                    self.upward.append((path, number, target, sanctioned))


def loops(edges):
    """Strongly connected sets of two or more areas (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    nodes = sorted(set(edges) | {b for targets in edges.values() for b in targets})
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                members = set()
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.add(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(members)
    return found


def check(root, table, out):
    scan = Scan(root, table)
    failures = 0
    for folder, first in sorted(scan.unknown.items()):
        out.write("%s: folder %s is on no layer: place it in tools/layers.txt (first seen at %s)\n"
                  % ("error", folder or ".", first))
        failures += 1
    for path, number, target, sanctioned in scan.upward:
        if not sanctioned:
            source_layer = table.layers[table.area_layer[table.area_of(path)]]
            target_layer = table.layers[table.area_layer[table.area_of(target)]]
            out.write("%s:%d: includes %s, which runs up from layer '%s' to '%s'\n"
                      % (path, number, target, source_layer, target_layer))
            failures += 1
    for members in loops(scan.unsanctioned):
        if not any(members <= named for named, _ in table.loops):
            out.write("error: areas %s include each other in a loop the table does not name\n"
                      % ", ".join(sorted(members)))
            failures += 1
    for source, target in sorted(set(table.allowed) - scan.used_allowances):
        out.write("error: the allowed include %s -> %s is no longer there: drop it from the table\n"
                  % (source, target))
        failures += 1
    if failures:
        out.write("%d layer fault%s\n" % (failures, "" if failures == 1 else "s"))
    return failures


def stats(root, table, out):
    scan = Scan(root, table)
    pairs = {(table.area_of(path), table.area_of(target)) for path, _, target, _ in scan.upward}
    sanctioned = sum(1 for entry in scan.upward if entry[3])
    found = loops(scan.edges)
    out.write("upward includes: %d in %d area pairs (%d of them sanctioned)\n"
              % (len(scan.upward), len(pairs), sanctioned))
    out.write("loops: %d, the largest of %d areas\n"
              % (len(found), max((len(members) for members in found), default=0)))
    for members in sorted(found, key=lambda m: (-len(m), sorted(m))):
        out.write("  loop: %s\n" % ", ".join(sorted(members)))
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.dirname(here), help="the source tree")
    parser.add_argument("--table", help="the layer table (default: ROOT/tools/layers.txt)")
    parser.add_argument("--stats", action="store_true", help="print include counts, check nothing")
    args = parser.parse_args(argv)
    table_path = args.table or os.path.join(args.root, "tools", "layers.txt")
    try:
        with open(table_path, encoding="utf-8") as text:
            table = read_table(text.read())
    except (OSError, TableError) as error:
        sys.stderr.write("%s: %s\n" % (table_path, error))
        return 2
    if args.stats:
        return stats(args.root, table, sys.stdout)
    return 1 if check(args.root, table, sys.stdout) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
