#!/usr/bin/env python3
"""Checks the API reference of the exported routines (make docs).

    scripts/check_api_docs.py                 the header comments
    scripts/check_api_docs.py --reference DIR the reference doxygen makes

The header check: include/qev/qev.h has a documentation comment (/** ... */)
before each prototype, with a description and one @param[in], @param[out] or
@param[in,out] line per argument, in the order of the arguments.

The reference check runs doxygen with docs/Doxyfile (XML output into DIR) and
reads what it made: one entry per routine of qev.h, each with a description
and every argument described with its direction, one entry with a
description per routine of the reference host's set-up, and no warning from
doxygen. Exit status 1, naming the routines, when anything is missing or out
of step. Tests run both."""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PROTOTYPE = re.compile(r"(/\*\*((?:(?!\*/).)*)\*/\n)?void\s+(QEV_\w+)\s*\((.*?)\);", re.S)


def arguments(declaration):
    """The argument names of a C argument list."""
    return [re.findall(r"\w+", a)[-1] for a in " ".join(declaration.split()).split(",")]


def text_of(element):
    return "" if element is None else " ".join("".join(element.itertext()).split())


def description(entry):
    """The description of an entry, its argument list left out."""
    words = text_of(entry.find("briefdescription"))
    detailed = entry.find("detaileddescription")
    if detailed is not None:
        for para in detailed.findall("para"):
            words += "".join(para.text or "")
            for child in para:
                if child.tag != "parameterlist":
                    words += text_of(child)
                words += child.tail or ""
    return words.strip()


def check_reference(out):
    """Faults of the reference doxygen writes into out."""
    out.mkdir(parents=True, exist_ok=True)
    config = (ROOT / "docs/Doxyfile").read_text() + (
        f"\nOUTPUT_DIRECTORY = {out}\nGENERATE_HTML = NO\nGENERATE_XML = YES\n"
        "QUIET = YES\nWARN_NO_PARAMDOC = YES\n")
    run = subprocess.run(["doxygen", "-"], input=config, text=True, cwd=ROOT,
                         capture_output=True)
    faults = [f"doxygen: {line}" for line in run.stderr.splitlines() if line.strip()]
    if run.returncode != 0:
        return faults + [f"doxygen failed (exit status {run.returncode})"]

    def functions(xml_name):
        tree = ET.parse(out / "xml" / xml_name)
        return {m.findtext("name"): m for m in tree.iter("memberdef") if m.get("kind") == "function"}

    header = (ROOT / "include/qev/qev.h").read_text()
    routines = {m.group(3): arguments(m.group(4)) for m in PROTOTYPE.finditer(header)}
    entries = functions("qev_8h.xml")
    for name, args in routines.items():
        entry = entries.get(name)
        if entry is None:
            faults.append(f"{name}: no entry in the reference")
            continue
        if not description(entry):
            faults.append(f"{name}: no description in the reference")
        described = []
        for item in entry.iter("parameteritem"):
            for pn in item.findall("parameternamelist/parametername"):
                if pn.get("direction") not in ("in", "out", "inout"):
                    faults.append(f"{name}: argument {pn.text} without a direction")
                if not text_of(item.find("parameterdescription")):
                    faults.append(f"{name}: argument {pn.text} not explained")
                described.append(pn.text)
        if described != args:
            faults.append(f"{name}: the reference describes {described}, the arguments are {args}")
    extra = sorted(set(n for n in entries if n.startswith("QEV_")) - set(routines))
    if extra:
        faults.append(f"entries for routines qev.h does not declare: {extra}")
    setup = functions("setup_8h.xml")
    declared = re.findall(r"^\w+\s+(REFHOST_\w+)\s*\(", (ROOT / "reference_host/include/refhost/setup.h").read_text(), re.M)
    for name in declared:
        entry = setup.get(name)
        if entry is None or not description(entry):
            faults.append(f"{name}: no entry with a description in the reference")
    if not faults:
        print(f"API reference: {len(routines)} routines of qev.h and {len(declared)} of the set-up, "
              "each with its entry, every argument with its direction")
    return faults


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--reference":
        faults = check_reference(Path(sys.argv[2]).resolve())
        for f in faults:
            print(f)
        return 1 if faults else 0
    text = (ROOT / "include/qev/qev.h").read_text()
    faults = []
    count = 0
    for m in PROTOTYPE.finditer(text):
        count += 1
        name, doc = m.group(3), m.group(2)
        args = arguments(m.group(4))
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
