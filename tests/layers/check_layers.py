#!/usr/bin/env python3
"""Every include of the product points down one order of layers, the
portable layers include nothing of Windows, and no file's includes lead
back to it: no file's code calls into a file whose code calls back (a
header counts with its file; a header's own includes, for types, do not
count).

    check_layers.py ROOT        check the tree at ROOT
    check_layers.py --self-test  prove that a violation is found
"""
import os
import re
import sys
import tempfile

# Lowest first: a layer may include itself and the layers of the levels
# before its own; layers of one level stand beside each other and include
# nothing of each other.
LEVELS = [["text"], ["vlccmd", "dvdinfo", "mp4"], ["plan"], ["winsvc"], ["state"], ["ui"], ["app"]]
LAYERS = [layer for level in LEVELS for layer in level]
LEVEL = {layer: n for n, level in enumerate(LEVELS) for layer in level}
PORTABLE = {"text", "vlccmd", "dvdinfo", "mp4", "plan"}
# Data, not code: the version and the icon, which any layer may name.
RESOURCES = "res"
WINDOWS_HEADERS = re.compile(r"^(windows|winuser|winbase|commdlg|shellapi|shlobj|winreg)\.h$", re.I)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def violations(root):
    found = []
    uses = {}  # "ui/Params": the files whose headers ui/Params.cpp includes
    for layer in LAYERS:
        folder = os.path.join(root, layer)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="latin-1") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    where = "%s/%s:%d" % (layer, name, number)
                    unit = "%s/%s" % (layer, os.path.splitext(name)[0])
                    used = os.path.splitext(target)[0]
                    if kind == '"' and used != unit and name.endswith(".cpp"):
                        uses.setdefault(unit, set()).add(used)
                    if kind == '"':
                        up = target.split("/")[0]
                        if up in LAYERS and LEVEL[up] > LEVEL[layer]:
                            found.append("%s: %s includes %s, a layer above it" % (where, layer, target))
                        elif up in LAYERS and up != layer and LEVEL[up] == LEVEL[layer]:
                            found.append("%s: %s includes %s, a layer beside it" % (where, layer, target))
                        elif up not in LAYERS and up != RESOURCES:
                            found.append("%s: %s is in no layer" % (where, target))
                    elif layer in PORTABLE and WINDOWS_HEADERS.match(target):
                        found.append("%s: portable %s includes <%s>" % (where, layer, target))
    return found + circles(uses)


def circles(uses):
    """A circle of includes among files, reported once from its first file."""
    found = []
    state = {}  # unit: 1 while its includes are followed, 2 once done

    def follow(unit, path):
        state[unit] = 1
        for used in sorted(uses.get(unit, ())):
            if state.get(used) == 1:
                found.append("%s: its includes lead back to it (%s)" % (
                    used, " -> ".join(path[path.index(used):] + [used])))
            elif used not in state:
                follow(used, path + [used])
        state[unit] = 2

    for unit in sorted(uses):
        if unit not in state:
            follow(unit, [unit])
    return found


def self_test():
    with tempfile.TemporaryDirectory() as root:
        files = {
            "text/A.h": '#include <string.h>\n',
            "vlccmd/B.cpp": '#include "text/A.h"\n#include "ui/C.h"\n',
            "winsvc/D.cpp": '#include <windows.h>\n#include "vlccmd/B.h"\n',
            "vlccmd/E.cpp": '#include <windows.h>\n',
            "ui/C.h": '#include "tests/x.h"\n',
            "dvdinfo/F.cpp": '#include "dvdinfo/F.h"\n#include "text/A.h"\n#include "vlccmd/B.h"\n'
                             '#include <winbase.h>\n',
            "vlccmd/G.cpp": '#include "dvdinfo/F.h"\n',
            "state/H.cpp": '#include "dvdinfo/F.h"\n#include "vlccmd/B.h"\n#include <windows.h>\n',
            "mp4/I.cpp": '#include "mp4/I.h"\n#include "text/A.h"\n#include "dvdinfo/F.h"\n'
                         '#include <windows.h>\n',
            "plan/J.cpp": '#include "plan/J.h"\n#include "vlccmd/B.h"\n#include <windows.h>\n',
            "ui/K.cpp": '#include "ui/K.h"\n#include "ui/L.h"\n',
            "ui/L.cpp": '#include "ui/M.h"\n',
            "ui/M.cpp": '#include "ui/K.h"\n#include "plan/J.h"\n',
        }
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        got = violations(root)
        want = ["vlccmd/B.cpp:2", "vlccmd/E.cpp:1", "ui/C.h:1", "dvdinfo/F.cpp:3",
                "dvdinfo/F.cpp:4", "vlccmd/G.cpp:1", "mp4/I.cpp:3", "mp4/I.cpp:4", "plan/J.cpp:3",
                "ui/K: its includes lead back to it (ui/K -> ui/L -> ui/M -> ui/K)"]
        missed = [w for w in want if not any(g.startswith(w) for g in got)]
        if missed or len(got) != len(want):
            print("self-test failed: found %r" % got)
            return 1
    print("self-test: the %d planted violations were found, nothing else" % len(want))
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    found = violations(sys.argv[1])
    for v in found:
        print(v)
    print("layers: %s" % " -> ".join(" | ".join(level) for level in LEVELS))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
