#!/usr/bin/env python3
"""Fails when a folder includes a header of a folder it may not (the layers of the README's table).

    tools/check-includes.py               # the repository this script is in
    tools/check-includes.py --root DIR    # another tree laid out the same way

Arrows point down only: the engine includes no game folder, no app/ and no platform/; the game's
components include the engine and each other as the build graph allows, never app/ or platform/;
app/ wires the game folders to the engine; the backends are peers that include the engine, app/'s
session interface and platform/script/ (and the SDL ones platform/media/), never another backend
and never a game folder.
"""

import argparse
import pathlib
import re
import sys

REPOSITORY = pathlib.Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# What app/ offers a backend: the session and what it hands over. The rest of app/ (the list of
# game types) is the composition root's own.
APP_INTERFACE = {"app/session.hpp", "app/options.hpp", "app/launch.hpp", "app/run_errors.hpp",
                 "app/device.hpp"}
GAME = ["services", "gameplay", "screens", "crosspromo"]
BACKENDS = ["platform/headless", "platform/sdl", "platform/web"]

# Folder -> the folders (or single headers) its files may include, besides its own.
RULES = {
    "engine": ["engine"],
    "services": ["engine"],
    # The Level and the screens around it call on each other: one library.
    "gameplay": ["engine", "services", "screens"],
    "screens": ["engine", "services", "gameplay"],
    "crosspromo": ["engine", "services", "gameplay", "screens"],
    "app": ["engine"] + GAME,
    "platform/script": ["engine", *APP_INTERFACE],
    "platform/media": ["engine", *APP_INTERFACE],
    "platform/headless": ["engine", "platform/script", *APP_INTERFACE],
    "platform/sdl": ["engine", "platform/script", "platform/media", *APP_INTERFACE],
    "platform/web": ["engine", "platform/script", "platform/media", *APP_INTERFACE],
}
# The program's entry point picks a backend for the session.
EXCEPTIONS = {"app/main.cpp": ["platform/headless", "platform/sdl"]}


def folder_of(path):
    """The longest folder of RULES that holds `path` (a repository-relative posix path)."""
    best = None
    for folder in RULES:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def allowed(source, header):
    folder = folder_of(source)
    if folder is None:
        return True  # tests, testing, bench, tools see everything
    target = folder_of(header)
    if target is None:
        return True  # a header outside the layers (a system or generated one)
    grants = [folder, *RULES[folder], *EXCEPTIONS.get(source, [])]
    return any(header == g or header.startswith(g + "/") for g in grants)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path, default=REPOSITORY)
    root = parser.parse_args().root.resolve()
    problems = []
    for file in sorted(root.rglob("*")):
        if file.suffix not in (".cpp", ".hpp", ".h") or not file.is_file():
            continue
        source = file.relative_to(root).as_posix()
        if source.startswith("build/") or "/build/" in source:
            continue
        for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and not allowed(source, match.group(1)):
                problems.append(f"{source}:{number}: may not include {match.group(1)}")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{len(problems)} include(s) cross the layers (see README.md, 'Layout')",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
