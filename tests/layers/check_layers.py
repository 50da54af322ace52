#!/usr/bin/env python3
"""Checks the layering of src/: every #include of a source file names a
header of its own folder or of a lower one (src/LAYERS lists the folders,
bottom first), the graph of includes between folders has no cycle, and a
forward declaration of an SDK class (Ozm...) names one that its own folder
or a lower one defines, so that no file reaches a higher class by declaring
it instead of including it. An opaque handle (a struct that is declared and
never defined, such as a listing whose state the system holds) is the one
declaration that names no definition.

A lower class may declare thin methods whose bodies need a higher class; the
bodies then live in a higher folder and the forward declaration names their
file on its line, "class OzmMesh;  // bodies in geometry/node_geometry.cpp".
The file must exist, in the class's own folder or a higher one.

A class of a higher folder is not named in a lower one by a string either
(a class found by its name at run time): the lower folder names a role and
the start-up wiring gives the class (objects/class_roles.h).

A folder of src/ may hold a LAYERS file of its own that ranks its
subfolders the same way, bottom first; so may a folder it ranks, at any
depth, and two files are weighed by the innermost ranking that holds both. A line may name several folders:
they share one level and never include one another. The line that starts
with "formats:" names the folders of file formats; a folder ranked below
them is a helper shared by every format and names none of them, neither in
its file names nor in its text (its includes aside, which the ranks check).
Files directly in such a folder are ranked only where "." is listed; they
are the framework the formats build on, which may speak of a format (the
native one is part of its model) but includes none.

Usage: check_layers.py [SRC_DIR]   (default: the src/ beside tests/)

Prints one line per fault, "file:line: what", and exits 1 when there is any.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
FORWARD = re.compile(r"^\s*(class|struct)\s+(Ozm\w+)\s*;")
BODIES = re.compile(r"//\s*bodies in\s+(\S+)")
# A class written out, or one made by a class-defining macro whose first
# argument is the class name (OZM_..._CLASS(OzmName, ...)).
DEFINITION = re.compile(r"^\s*(?:(?:class|struct)\s+(Ozm\w+)\b(?!\s*;)|OZM_\w+_CLASS\(\s*(Ozm\w+)\s*,)")
NAMED = re.compile(r'"(Ozm\w+)"')
TOP = "(top)"  # files directly in src/


def read_layers(src):
    path = os.path.join(src, "LAYERS")
    layers = []
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            name = line.split("#", 1)[0].strip()
            if name:
                layers.append(name)
    return layers


def read_sublayers(src, folder):
    """The nested ranking of src/folder: (rank of each subfolder, the set of
    format folders), or None when the folder has no LAYERS file."""
    path = os.path.join(src, folder, "LAYERS")
    if not os.path.isfile(path):
        return None
    rank = {}
    formats = set()
    level = 0
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            is_formats = line.startswith("formats:")
            if is_formats:
                line = line[len("formats:"):]
            names = line.split()
            for name in names:
                rank[name] = level
                if is_formats:
                    formats.add(name)
            if names:
                level += 1
    return rank, formats


def child_of(src, folder, path):
    """The folder directly below folder (a path relative to src) that holds
    path; "." for a file directly in folder, None for a file outside it."""
    parts = os.path.relpath(path, os.path.join(src, folder)).split(os.sep)
    if parts[0] == "..":
        return None
    return parts[0] if len(parts) > 1 else "."


def nested_rankings(src, rank):
    """The nested rankings of src/, keyed by folder path ("fileio",
    "fileio/native"): a top-level folder's LAYERS file, and that of every
    folder it ranks, at any depth."""
    nested = {}
    pending = [entry for entry in sorted(rank) if entry != TOP]
    while pending:
        folder = pending.pop(0)
        if not os.path.isdir(os.path.join(src, folder)):
            continue
        ranking = read_sublayers(src, folder)
        if ranking:
            nested[folder] = ranking
            pending.extend(f"{folder}/{name}" for name in sorted(ranking[0]) if name != ".")
    return nested


def words(text):
    """The lower-case words of text, camelCase and snake_case split."""
    text = re.sub(r"([a-z0-9])([A-Z])", r"\1 \2", text)
    return re.findall(r"[a-z0-9]+", text.lower())


def source_files(src):
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def folder_of(src, path):
    """The top-level folder of src/ that holds path; TOP for src/ itself."""
    parts = os.path.relpath(path, src).split(os.sep)
    return parts[0] if len(parts) > 1 else TOP


def included_file(src, including, quote, name):
    """The file of src/ that an include names, or None for one outside src/
    (a system or third-party header)."""
    candidates = []
    if quote == '"':
        candidates.append(os.path.join(os.path.dirname(including), name))
    candidates.append(os.path.join(src, name))
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if os.path.isfile(candidate) and not os.path.relpath(candidate, src).startswith(".."):
            return candidate
    return None


def find_cycle(edges):
    """One cycle of the folder graph as a list of folders, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        trail.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                return trail[trail.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, trail)
                if found:
                    return found
        trail.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def bodies_fault(src, rank, own, home, bodies):
    """Why a declaration that names the file of its bodies is refused, or
    None when that file exists in a folder that may use the class."""
    path = os.path.normpath(os.path.join(src, bodies))
    if os.path.relpath(path, src).startswith("..") or not os.path.isfile(path):
        return f"its bodies file {bodies} does not exist"
    folder = folder_of(src, path)
    lowest = rank[home] if home is not None else rank[own]
    if rank.get(folder, -1) < lowest:
        return f"its bodies file {bodies} lies below the class's layer"
    return None


def check(src):
    src = os.path.abspath(src)
    layers = read_layers(src)
    rank = {name: i for i, name in enumerate(layers)}
    rank[TOP] = len(layers)
    faults = []

    for entry in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, entry)) and entry not in rank:
            faults.append(f"{os.path.join(src, entry)}: folder is not listed in {os.path.join(src, 'LAYERS')}")

    files = {}
    for path in source_files(src):
        if folder_of(src, path) in rank:  # others are reported above
            with open(path, encoding="utf-8", errors="replace") as source:
                files[path] = source.read().splitlines()

    # The lowest folder that defines each SDK class.
    defined_in = {}
    for path, lines in files.items():
        own = folder_of(src, path)
        for line in lines:
            match = DEFINITION.match(line)
            if match:
                name = match.group(1) or match.group(2)
                if name not in defined_in or rank[own] < rank[defined_in[name]]:
                    defined_in[name] = own

    # Nested rankings, and the faults of files that lie outside them or
    # name a format below the formats.
    nested = nested_rankings(src, rank)
    for path, lines in files.items():
        for own, (sub_rank, formats) in nested.items():
            sub = child_of(src, own, path)
            if sub is None:
                continue
            if sub != "." and sub not in sub_rank:
                faults.append(f"{os.path.relpath(path, src)}: folder {own}/{sub} is not listed in {own}/LAYERS")
                break  # the rankings below it do not apply
            if not formats or sub == "." or sub_rank[sub] >= min(sub_rank[f] for f in formats):
                continue
            relative = os.path.relpath(path, os.path.join(src, own, sub))
            for name in sorted(formats & set(words(relative))):
                faults.append(f"{os.path.relpath(path, src)}: {own}/{sub}/ names the format {name} in its file name")
            for number, line in enumerate(lines, 1):
                if INCLUDE.match(line):
                    continue
                for name in sorted(formats & set(words(line))):
                    faults.append(f"{os.path.relpath(path, src)}:{number}: {own}/{sub}/ names the format {name}")

    edges = {}
    for path, lines in files.items():
        own = folder_of(src, path)
        for number, line in enumerate(lines, 1):
            where = f"{os.path.relpath(path, src)}:{number}"
            forward = FORWARD.match(line)
            if forward:
                kind, name = forward.groups()
                home = defined_in.get(name)
                bodies = BODIES.search(line)
                if bodies:
                    fault = bodies_fault(src, rank, own, home, bodies.group(1))
                    if fault:
                        faults.append(f"{where}: {own}/ declares {name}: {fault}")
                    continue
                if home is None and kind == "class":
                    faults.append(f"{where}: {own}/ declares {name}, which no layer defines")
                elif home is not None and rank[home] > rank[own]:
                    faults.append(f"{where}: {own}/ declares {name} of {home}/, a higher layer")
                continue
            for named in NAMED.finditer(line):
                home = defined_in.get(named.group(1))
                if home is not None and rank[home] > rank[own]:
                    faults.append(f"{where}: {own}/ names {named.group(1)} of {home}/, a higher layer")
            match = INCLUDE.match(line)
            if not match:
                continue
            target = included_file(src, path, match.group(1), match.group(2))
            if target is None:
                continue
            other = folder_of(src, target)
            if other not in rank:
                continue  # reported above
            if other == TOP and own != TOP:
                faults.append(f"{where}: {own}/ includes {match.group(2)}, a start-up file above every folder")
            elif rank[other] > rank[own]:
                faults.append(f"{where}: {own}/ includes {match.group(2)} of {other}/, a higher layer")
            if other != own:
                edges.setdefault(own, set()).add(other)
            else:
                # Only the innermost ranking that holds both files parts them.
                for folder, (sub_rank, _) in nested.items():
                    mine, theirs = child_of(src, folder, path), child_of(src, folder, target)
                    if mine not in sub_rank or theirs not in sub_rank or mine == theirs:
                        continue
                    if sub_rank[theirs] > sub_rank[mine]:
                        faults.append(f"{where}: {folder}/{mine}/ includes {match.group(2)} of {folder}/{theirs}/, "
                                      "a higher layer")
                    elif sub_rank[theirs] == sub_rank[mine]:
                        faults.append(f"{where}: {folder}/{mine}/ includes {match.group(2)} of {folder}/{theirs}/, "
                                      "a folder of the same level")

    cycle = find_cycle(edges)
    if cycle:
        faults.append("folder include cycle: " + " -> ".join(cycle))
    return faults


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")
    faults = check(src)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s)")
        return 1
    print(f"layering of {os.path.abspath(src)}: no faults")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
