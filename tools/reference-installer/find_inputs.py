"""Reference search for the player's game files and keys.

  find_inputs.py --json   prints one JSON document: {"best": {"base", "update", "prod_keys",
                          "firmware", "dump"}, "found": {the same kinds: every candidate}}
  find_inputs.py          prints what it found as plain lines

It looks in the user's Downloads, Desktop and Documents folders and in emulator data folders, or,
when VESK_SEARCH_ROOTS is set (folders separated by the path-list separator), only there. It goes
at most four folders deep. What it takes:

  base       a file ending ".pkg" whose name does not mention "update"
  update     a file ending ".pkg" whose name mentions "update"
  prod_keys  a file ending ".keys" ("prod.keys" first)
  firmware   a folder named "firmware", or a file "firmware*.zip"
  dump       a folder holding both "exefs" and "romfs"

The newest candidate of each kind is the best. The search always ends with 0; an absent kind is
left out of "best".
"""

import json
import os
import sys

MAX_DEPTH = 4
KINDS = ("base", "update", "prod_keys", "firmware", "dump")


def default_roots():
    home = os.path.expanduser("~")
    roots = [os.path.join(home, name) for name in ("Downloads", "Desktop", "Documents")]
    for variable in ("APPDATA", "XDG_DATA_HOME"):
        value = os.environ.get(variable)
        if value:
            roots.append(value)
    roots.append(os.path.join(home, ".local", "share"))
    return roots


def search_roots():
    given = os.environ.get("VESK_SEARCH_ROOTS")
    if given is not None:
        return [root for root in given.split(os.pathsep) if root]
    return default_roots()


def kind_of_file(name):
    lower = name.lower()
    if lower.endswith(".pkg"):
        return "update" if "update" in lower else "base"
    if lower.endswith(".keys"):
        return "prod_keys"
    if lower.startswith("firmware") and lower.endswith(".zip"):
        return "firmware"
    return None


def walk(root, found, depth=0):
    try:
        entries = list(os.scandir(root))
    except OSError:
        return
    names = {entry.name.lower() for entry in entries if entry.is_dir(follow_symlinks=False)}
    if "exefs" in names and "romfs" in names:
        found["dump"].append(root)
    for entry in entries:
        try:
            if entry.is_file():
                kind = kind_of_file(entry.name)
                if kind:
                    found[kind].append(entry.path)
            elif entry.is_dir(follow_symlinks=False):
                if entry.name.lower() == "firmware":
                    found["firmware"].append(entry.path)
                elif depth < MAX_DEPTH and entry.name.lower() not in ("exefs", "romfs"):
                    walk(entry.path, found, depth + 1)
        except OSError:
            continue


def newest(paths, kind):
    def key(path):
        try:
            time = os.path.getmtime(path)
        except OSError:
            time = 0
        preferred = kind == "prod_keys" and os.path.basename(path).lower() == "prod.keys"
        return (preferred, time)

    return max(paths, key=key) if paths else None


def search():
    found = {kind: [] for kind in KINDS}
    seen = set()
    for root in search_roots():
        real = os.path.realpath(root)
        if real in seen or not os.path.isdir(root):
            continue
        seen.add(real)
        walk(os.path.abspath(root), found)
    best = {}
    for kind in KINDS:
        choice = newest(found[kind], kind)
        if choice:
            best[kind] = choice
    return {"best": best, "found": found}


def main(argv):
    as_json = "--json" in argv[1:]
    result = search()
    if as_json:
        sys.stdout.write(json.dumps(result, ensure_ascii=False) + "\n")
    else:
        for kind in KINDS:
            sys.stdout.write("%s: %s\n" % (kind, result["best"].get(kind, "(none)")))
    sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
