#!/usr/bin/env python3
"""Fails when an include runs against the layers or closes a cycle.

The layers, lowest first: the platform; the base libraries under
commonlibcpp/ in their own order (logging, foundation, network, channels);
the common libraries under common/; the programs and the driver and installer
trees; and at the top what only tests and benchmarks use (testing/, testbed/,
bench/, fuzz/ and every tests/ folder). A file may include its own component
and those of lower layers; inside one layer the components' include graph has
no cycle. A stand-in's headers under an internal/ folder are the platform's
own: nothing outside it includes them. A program never includes another
program's headers: what several programs share is a library under common/.

Inside the platform the stand-ins have an order of their own (PLATFORM_ORDER,
lowest first): a stand-in's sources include its own headers and those of lower
stand-ins, and those of a stand-in of the same rank only when the two form one
component (ui and gdi). An internal/ header is its own stand-in's alone; a
stand-in's tests may include its internal headers and any public platform
header, as they drive it from above. A module of the platform (PLATFORM_MODULES:
a stand-in's folder built as a shared object that the platform loads by name)
is reached through its stand-in's internal seam alone: nothing outside the
module's folder includes its headers, as their code is not in the platform
library.

usage: check-layers.py [source root]
"""
import os
import re
import sys

BASE_ORDER = ["logging", "foundation", "network", "channels"]
COMMON = {"messages", "settings", "printconfig", "usrheader", "cmdline"}
PROGRAMS = {"daemon", "monitor", "usr", "util", "tools"}
TOP = {"testing", "testbed", "bench", "fuzz"}
SKIP = {".git", "build", ".ci", "scripts", "cmake"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE = (".h", ".hpp", ".cpp", ".c", ".def", ".inc")
# The platform's stand-ins, lowest first; the names in one tuple share a rank,
# and a list among them is one component whose members include each other.
PLATFORM_ORDER = [("win32",), ("registry",), ("service",), ("winsock",), ("spooler",), (["ui", "gdi"],),
                  ("compstui",), ("mfc", "wts", "mapi", "dde", "wininet", "pscore"), ("shell",)]
PLATFORM_INCLUDE = re.compile(r"^platform/([^/]+)/(.*)$")
# The platform's modules loaded by name, as folders of their stand-ins.
PLATFORM_MODULES = ["gdi/draw", "wininet/http", "pscore/core", "compstui/sheet"]


def module_fault(rel, where, name):
    """The fault of an include of a platform module's header from outside the module, or None."""
    for module in PLATFORM_MODULES:
        folder = "platform/%s/" % module
        if name.startswith(folder) and not rel.startswith(folder):
            return "%s: a header of the module %s, which the platform loads by name" % (where, module)
    return None


def includes(path):
    """(line number, name) of each quoted include of a file."""
    with open(path, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def component_of_path(rel):
    """(layer, component) of a file given relative to the root, None for the top."""
    parts = rel.split("/")
    if "tests" in parts[:-1] or parts[0] in TOP:
        return None
    if parts[0] == "platform":
        return (0, "platform")
    if parts[0] == "commonlibcpp" and len(parts) > 2:
        name = parts[1]
        return (1 + BASE_ORDER.index(name) if name in BASE_ORDER else 1 + len(BASE_ORDER), "commonlibcpp/" + name)
    if parts[0] == "common" and len(parts) > 2:
        return (10, "common/" + parts[1])
    return (20, parts[0])


def component_of_include(name, including_dir, root):
    """The component an include line names: its first folder, or the file beside the includer."""
    local = os.path.normpath(os.path.join(including_dir, name))
    if os.path.exists(local):
        return component_of_path(os.path.relpath(local, root)), True
    first = name.split("/")[0]
    if first in TOP:
        return None, True
    if first == "platform":
        return (0, "platform"), True
    if first in BASE_ORDER:
        return component_of_path("commonlibcpp/%s/x" % first), True
    if first in COMMON:
        return component_of_path("common/%s/x" % first), True
    if "/" in name and os.path.isdir(os.path.join(root, first)):
        return component_of_path(first + "/x"), True
    return None, False


def find_cycle(edges):
    """One cycle of the component graph as a list of components, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for target in sorted(edges.get(node, ())):
            if state.get(target) == 1:
                return stack[stack.index(target):] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def platform_ranks():
    """Each stand-in's (rank, component) by PLATFORM_ORDER."""
    ranks = {}
    for rank, names in enumerate(PLATFORM_ORDER):
        for name in names:
            members = name if isinstance(name, list) else [name]
            for member in members:
                ranks[member] = (rank, "+".join(members))
    return ranks


def check_platform(root):
    """The faults of the platform's includes against its stand-ins' order and
    against other stand-ins' internal/ headers."""
    ranks = platform_ranks()
    faults = []
    base = os.path.join(root, "platform")
    for folder, dirs, files in os.walk(base):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith(SOURCE):
                continue
            path = os.path.join(folder, file)
            parts = os.path.relpath(path, base).split("/")
            if len(parts) < 2:
                continue
            source = parts[0]
            in_tests = "tests" in parts[1:-1]
            rel = os.path.relpath(path, root)
            if source not in ranks:
                faults.append("%s: the stand-in %s has no place in the platform's order" % (rel, source))
                continue
            for number, included in includes(path):
                name = included
                local = os.path.normpath(os.path.join(folder, name))
                if os.path.exists(local) and local.startswith(base + os.sep):
                    name = os.path.relpath(local, root)
                target = PLATFORM_INCLUDE.match(name)
                if not target:
                    continue
                stand_in, rest = target.groups()
                where = "%s:%d: %s" % (rel, number, included)
                if module_fault(rel, where, name):
                    faults.append(module_fault(rel, where, name))
                elif stand_in not in ranks:
                    faults.append("%s: the stand-in %s has no place in the platform's order" % (where, stand_in))
                elif stand_in != source and (rest.startswith("internal/") or "/internal/" in rest):
                    faults.append("%s: %s includes a header private to %s" % (where, source, stand_in))
                elif not in_tests and ranks[stand_in][1] != ranks[source][1] \
                        and ranks[stand_in][0] >= ranks[source][0]:
                    faults.append("%s: the stand-in %s includes %s, which is not below it"
                                  % (where, source, stand_in))
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = []
    edges = {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not (folder == root and d in SKIP)]
        for file in files:
            if not file.endswith(SOURCE):
                continue
            path = os.path.join(folder, file)
            rel = os.path.relpath(path, root)
            source = component_of_path(rel)
            if source is None:
                continue
            for number, included in includes(path):
                target, known = component_of_include(included, folder, root)
                where = "%s:%d: %s" % (rel, number, included)
                if not known:
                    continue
                if "/internal/" in included and source[1] != "platform":
                    faults.append("%s: %s includes a header private to the platform" % (where, source[1]))
                elif source[1] != "platform" and module_fault(rel, where, included):
                    faults.append(module_fault(rel, where, included))
                elif target is None:
                    faults.append("%s: test support included by %s" % (where, source[1]))
                elif target[0] > source[0] or (target[0] == source[0] and target[1] != source[1]
                                               and source[0] < 10):
                    faults.append("%s: %s includes the higher layer %s" % (where, source[1], target[1]))
                elif source[1] in PROGRAMS and target[1] in PROGRAMS and target[1] != source[1]:
                    faults.append("%s: the program %s includes the program %s" % (where, source[1], target[1]))
                elif target[1] != source[1]:
                    edges.setdefault(source[1], set()).add(target[1])
    cycle = find_cycle(edges)
    if cycle:
        faults.append("include cycle: " + " -> ".join(cycle))
    faults.extend(check_platform(root))
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("layers: %d components, every include one-way" % len(set(edges) | {t for s in edges.values() for t in s}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
