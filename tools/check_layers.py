#!/usr/bin/env python3
"""Holds every #include "..." of src/ against the floors of tools/layers.txt.

  python3 tools/check_layers.py [SOURCE_ROOT]

A file in src/FOLDER may include its own folder's headers and those of the
folders FOLDER's line names; the table itself has no circle. An include without a folder ("xxhash.h") is a
third-party header and not checked. Prints each include that breaks the
table, with its file and line, and exits 1; exits 0 when none does.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_table(path):
    table = {}
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folder, sep, allowed = line.partition(":")
        if not sep:
            sys.exit(f"{path}:{number}: no ':' in {line!r}")
        table[folder.strip()] = set(allowed.split())
    return table


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent)
    table_path = root / "tools" / "layers.txt"
    table = read_table(table_path)
    src = root / "src"
    faults = []
    for folder, allowed in table.items():
        for name in sorted(allowed - table.keys()):
            faults.append(f"{table_path}: {folder}: {name} is no folder of "
                          f"the table")
    # The floors go one way: no folder reaches itself through the table.
    for start in table:
        seen, todo = set(), list(table[start] - {start})
        while todo:
            name = todo.pop()
            if name == start:
                faults.append(f"{table_path}: {start} reaches itself "
                              f"through the table")
                break
            if name not in seen:
                seen.add(name)
                todo.extend(table.get(name, set()) - {name})
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        folder = file.parent.relative_to(src).as_posix()
        shown = file.relative_to(root).as_posix()
        if folder not in table:
            faults.append(f"{shown}: folder {folder} has no line in "
                          f"tools/layers.txt")
            continue
        lines = file.read_text(encoding="utf-8").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            included = match.group(1).rsplit("/", 1)[0]
            if included == folder or included in table[folder]:
                continue
            faults.append(f"{shown}:{number}: #include \"{match.group(1)}\": "
                          f"{folder} may not include {included} "
                          f"(tools/layers.txt: {folder}: "
                          f"{' '.join(sorted(table[folder]))})")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the floors of tools/layers.txt")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
