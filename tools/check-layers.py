#!/usr/bin/env python3
"""Checks the native sources' layering: every module (a folder of src/) includes only its own
headers and those of the modules its CMakeLists.txt declares as DEPS, the modules' DEPS form
no cycle, GTK and WebKit are included only in src/shell/, XCB and Xlib only in src/platform/x11/,
Wayland's client library and protocol code only in src/platform/wayland/, and threads start only
in src/threads/: everything else starts them through the runner it is given (so each is named,
caught and counted, and tests' fakes decide when they run); only the composition root's files
named in ROOT_THREAD_STARTS start one on their own.
The implementations of the platform's ports (x11/, xdg/, wayland/) are modules of their own
inside platform/, which only the composition root may use.
Prints one "file:line: reason" per breach and exits 1 when there is any."""

import re
import sys
from pathlib import Path

ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
SRC = ROOT / "src"

# Library headers that belong to one module only, by the include's first path element.
CONFINED = [
    (re.compile(r"^(gtk|gdk|webkit2|webkit|JavaScriptCore|jsc|libayatana-appindicator)/"),
     "shell", "GTK and WebKit"),
    (re.compile(r"^(xcb|X11)/"), "platform/x11", "XCB and Xlib"),
    (re.compile(r"^wayland-|-client-protocol\.h$"), "platform/wayland",
     "Wayland"),
]
# Ways to start a thread of one's own; std::thread::id and ::hardware_concurrency start none.
THREAD_START = re.compile(r"\bstd::j?thread\b(?!\s*::)|\bstd::async\s*\(|"
                          r"\bpthread_create\s*\(|\bg_thread_(new|try_new)\s*\(")
THREAD_HOME = "threads"
# The starters of src/threads/ itself, which only the runner and the root call.
OWN_START = re.compile(r"\bthreads::start\s*\(|\bJoinedThread::start\s*\(")
# The composition root's own starts: the context is built on a larger stack before any runner.
ROOT_THREAD_STARTS = {"src/app/context.cpp"}
# Modules in a folder of another module's folder, named by their path below src/.
NESTED = ["platform/x11", "platform/xdg", "platform/wayland"]
# The implementations of the platform's ports: only the composition root picks and uses one.
IMPLEMENTATIONS = {"platform/x11", "platform/xdg", "platform/wayland"}
COMPOSITION_ROOT = "app"


def module_of(rel_parts):
    """The module a path below src/ (or an include name) belongs to."""
    joined = "/".join(rel_parts[:2])
    return joined if joined in NESTED else rel_parts[0]
KEYWORDS = {"SOURCES", "DEPS", "PKG", "PUBLIC_PKG", "GTK"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def cmake_calls(text, name):
    """The argument lists of every call of the function name, comments removed."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\b" + name + r"\s*\(", text):
        depth, i = 1, match.end()
        while depth and i < len(text):
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield text[match.end():i - 1].split()


def read_modules():
    """target name -> folder, folder -> declared module folders."""
    owner, declared = {}, {}
    cmakes = sorted(SRC.glob("*/CMakeLists.txt")) + [SRC / n / "CMakeLists.txt" for n in NESTED]
    for cmake in cmakes:
        if not cmake.exists():
            continue
        folder = cmake.parent.relative_to(SRC).as_posix()
        declared.setdefault(folder, set())
        for args in cmake_calls(cmake.read_text(), "km_module"):
            owner["km_" + args[0]] = folder
            section = None
            for arg in args[1:]:
                if arg in KEYWORDS:
                    section = arg
                elif section == "DEPS":
                    declared[folder].add(arg)
    deps = {}
    for folder, targets in declared.items():
        deps[folder] = {owner[t] for t in targets if t in owner} - {folder}
    return deps


def find_cycle(deps):
    state, stack = {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(deps.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(deps):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    deps = read_modules()
    breaches = []
    modules = {p.name for p in SRC.iterdir() if p.is_dir()} | set(NESTED)
    for path in sorted(SRC.rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h") or path.parent == SRC:
            continue
        rel = path.relative_to(ROOT)
        module = module_of(path.relative_to(SRC).parts)
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            code = line.split("//", 1)[0]
            if module != THREAD_HOME and THREAD_START.search(code):
                breaches.append(f"{rel}:{number}: threads start only in src/{THREAD_HOME}/ "
                                f"(through the runner)")
            if (module != THREAD_HOME and rel.as_posix() not in ROOT_THREAD_STARTS
                    and OWN_START.search(code)):
                breaches.append(f"{rel}:{number}: threads start through the runner passed down, "
                                f"not threads::start or JoinedThread::start")
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, name = match.groups()
            first = module_of(name.split("/"))
            if quote == '"' and "/" in name and first in modules:
                if first != module and first not in deps.get(module, set()):
                    breaches.append(f"{rel}:{number}: {module} includes {name} but does not "
                                    f"declare km_{first.replace('/', '_')} in its DEPS")
                continue
            for pattern, home, what in CONFINED:
                if pattern.match(name) and module != home:
                    breaches.append(f"{rel}:{number}: {what} only in src/{home}/: {name}")
    for module in sorted(deps):
        for used in sorted(deps[module] & IMPLEMENTATIONS):
            if module != COMPOSITION_ROOT:
                breaches.append(f"src/{module}/CMakeLists.txt: {module} declares "
                                f"km_{used.replace('/', '_')}: only src/{COMPOSITION_ROOT}/ "
                                "picks an implementation of the platform")
    cycle = find_cycle(deps)
    if cycle:
        breaches.append("src/: the modules' DEPS form a cycle: " + " -> ".join(cycle))
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"layering: {len(breaches)} breach(es)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
