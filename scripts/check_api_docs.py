#!/usr/bin/env python3
"""Checks that include/qev/qev.h documents every exported routine for the API
reference (make docs): a documentation comment (/** ... */) before each
prototype with one @param[in], @param[out] or @param[in,out] line per
argument, in the order of the arguments. Exit status 1, naming the routines,
when one is missing or out of step. A test runs it."""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def main():
    text = (ROOT / "include/qev/qev.h").read_text()
    faults = []
    count = 0
    for m in re.finditer(r"(/\*\*((?:(?!\*/).)*)\*/\n)?void\s+(QEV_\w+)\s*\((.*?)\);", text, re.S):
        count += 1
        name, doc = m.group(3), m.group(2)
        args = [re.findall(r"\w+", a)[-1] for a in " ".join(m.group(4).split()).split(",")]
        if doc is None:
            faults.append(f"{name}: no documentation comment")
            continue
        params = re.findall(r"@param\[(in|out|in,out)\] (\w+) \S", doc)
        if [p[1] for p in params] != args:
            faults.append(f"{name}: @param lines {[p[1] for p in params]} do not match the arguments {args}")
        if not re.sub(r"@param.*", "", doc, flags=re.S).strip(" *\n"):
            faults.append(f"{name}: no description before the arguments")
    for f in faults:
        print(f)
    if faults:
        return 1
    print(f"include/qev/qev.h: {count} routines, every argument documented")
    return 0


if __name__ == "__main__":
    sys.exit(main())
