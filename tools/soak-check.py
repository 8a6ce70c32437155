#!/usr/bin/env python3
"""Checks the trace of a robot run: the game's own log reports no fault, every dump stays under a
bound of scene objects, and a later run read the same preferences back.

    tools/soak-check.py --trace soak.jsonl [--readback fresh.jsonl] [--max-objects 5000]

Exits 0 when all holds, 1 with one line per fault otherwise.
"""

import argparse
import json
import re
import sys

# What the game logs when something of its own went wrong (the rest of the log is chatter).
FAULTS = re.compile(
    r"failed|Can't|can't|Could not|could not|not readable|has no state|no operation"
    r"|not started|No JobWorker|no GameConfig|No dialog template|not a YesNoDialog"
    r"|no DialogController|nothing to use at|no reward for day|not a number|no number text"
    r"|No URL opener|Not opening the link")

# The Level holds about 250 objects, the menus fewer; balloons, toys and pop bursts come and go.
# A leak of objects that outlive their scene or their pop grows by thousands in a long soak,
# while no honest screen comes near 5,000.
MAX_OBJECTS = 5000


def count(nodes):
    return sum(1 + count(n.get("children", [])) for n in nodes)


def read(path, faults):
    events = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            try:
                events.append(json.loads(line))
            except json.JSONDecodeError as e:
                faults.append(f"{path}:{number}: not a JSON line ({e})")
    return events


def check(trace, readback, max_objects):
    faults = []
    events = read(trace, faults)
    last_prefs = None
    dumps = 0
    most = 0
    for e in events:
        kind = e.get("event")
        if kind == "log" and FAULTS.search(e.get("text", "")):
            faults.append(f"frame {e.get('frame')}: the game logged: {e['text']}")
        elif kind == "dump":
            dumps += 1
            n = count(e.get("objects", []))
            most = max(most, n)
            if n >= max_objects:
                faults.append(f"frame {e.get('frame')}: {n} scene objects in {e.get('scene')}"
                              f" (bound {max_objects})")
        elif kind == "prefs":
            last_prefs = e.get("values")
    if dumps == 0:
        faults.append("no dump in the trace")
    if last_prefs is None:
        faults.append("no prefs line in the trace")
    if readback:
        again = [e.get("values") for e in read(readback, faults) if e.get("event") == "prefs"]
        if not again:
            faults.append("no prefs line in the read-back run")
        elif last_prefs is not None and again[0] != last_prefs:
            for key in sorted(set(last_prefs) | set(again[0])):
                if last_prefs.get(key) != again[0].get(key):
                    faults.append(f"preference {key}: {last_prefs.get(key)!r} at the end of the "
                                  f"run, {again[0].get(key)!r} read back")
    return faults, dumps, most


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--trace", required=True)
    parser.add_argument("--readback")
    parser.add_argument("--max-objects", type=int, default=MAX_OBJECTS)
    args = parser.parse_args()
    faults, dumps, most = check(args.trace, args.readback, args.max_objects)
    for fault in faults:
        print(fault)
    print(f"{dumps} dumps, at most {most} scene objects, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
