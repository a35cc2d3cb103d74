#!/usr/bin/env python3
"""Writes fortran/qev.f90, the Fortran interface module, from the C headers.

    scripts/fortran_module.py            rewrite fortran/qev.f90
    scripts/fortran_module.py --check    exit 1 when fortran/qev.f90 is not
                                         what the headers give (a test runs it)

The module holds a bind(C) interface for every routine of include/qev/qev.h,
the host's shared data of include/qev/host_services.h as bind(C) variables,
the property services a host calls itself (enthalpies, K-values), and the
reference host's C set-up (reference_host/include/refhost/setup.h).

Every pointer argument becomes a dummy passed by reference: an assumed-size
array when the library reads or writes more than one element through it, a
scalar otherwise, and assumed type (type(*)) when the library never reads
it. A char* becomes a character(kind=c_char) array, and the int64_t
arguments that follow all declared ones (character lengths) are passed by
value, as the library expects.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "fortran" / "qev.f90"

# Pointer arguments through which more than one element is read or written.
REAL_ARRAYS = {
    "eq_scales", "fallback", "lower", "upper", "step", "residuals", "scales",
    "scratch", "values", "var_scales", "work", "x", "x_out", "xwork", "y_out",
    "ywork", "cp", "k", "second",
}
INT_ARRAYS = {
    "cols", "comps", "eq_names", "ids", "names", "option_record", "records",
    "rows", "types", "var_names", "prop_flags",
}
# Names that are arrays in some routines only: the vapour composition of the
# host's services (a property value in the library's routines).
ARRAYS_IN = {("HOST_VAP_ENTHALPY", "y"), ("HOST_KVALUES", "y")}


def comment_lines(text):
    """The text of a C comment, one Fortran comment line per line."""
    body = text.strip()[2:-2]
    lines = []
    for raw in body.splitlines():
        line = raw.strip()
        if line.startswith("*"):
            line = line[1:]
            line = line[1:] if line.startswith(" ") else line
        lines.append(("! " + line).rstrip())
    while lines and lines[0] == "!":
        lines.pop(0)
    while lines and lines[-1] == "!":
        lines.pop()
    return lines


def prototypes(text, prefix):
    """(comment lines, return type, name, [(c type, name)]) of every prototype
    whose name starts with prefix, in header order."""
    out = []
    pattern = re.compile(
        r"(/\*(?:(?!\*/).)*\*/\s*)?(void|int64_t|double)\s+(" + prefix + r"\w+)\s*\((.*?)\);", re.S)
    for m in pattern.finditer(text):
        comment = comment_lines(m.group(1)) if m.group(1) else []
        args = []
        params = " ".join(m.group(4).split())
        if params != "void":
            for a in params.split(","):
                a = a.strip()
                am = re.match(r"(const )?(\w+) ?(\*?) ?(\w+)$", a)
                if not am:
                    raise SystemExit(f"{m.group(3)}: cannot read argument '{a}'")
                args.append((am.group(2) + am.group(3), am.group(4)))
        out.append((comment, m.group(2), m.group(3), args))
    return out


def dummy(routine, ctype, name):
    """The Fortran declaration of one dummy argument of routine."""
    array = name in REAL_ARRAYS or name in INT_ARRAYS or (routine, name) in ARRAYS_IN
    if ctype == "int64_t":
        return f"integer(c_int64_t), value :: {name}"
    if ctype == "char*":
        return f"character(kind=c_char) :: {name}(*)"
    if ctype == "void*":
        return f"type(*) :: {name}"
    if name.startswith("unused"):
        return f"type(*) :: {name}"
    if ctype == "double*":
        if name == "cp":
            return f"real(c_double), optional :: {name}(5)"
        return f"real(c_double) :: {name}" + ("(*)" if array else "")
    if ctype == "int64_t*":
        return f"integer(c_int64_t) :: {name}" + ("(*)" if array else "")
    raise SystemExit(f"argument {name}: no Fortran form for {ctype}")


def wrap(head, names, indent):
    """head(name, name, ...) broken into lines of at most 100 characters."""
    lines, line = [], head + "("
    for i, n in enumerate(names):
        piece = n + (", " if i + 1 < len(names) else ")")
        if len(line) + len(piece) > 98:
            lines.append(line.rstrip() + " &")
            line = indent + "  "
        line += piece
    if not names:
        line += ")"
    lines.append(line)
    return lines


def interface(comment, ret, name, args, indent="    "):
    lines = [indent + c for c in comment]
    names = [a[1] for a in args]
    kind = "function" if ret != "void" else "subroutine"
    rtype = {"int64_t": "integer(c_int64_t) ", "double": "real(c_double) ", "void": ""}[ret]
    head = wrap(f"{indent}{rtype}{kind} {name.lower()}", names, indent)
    binding = f' bind(C, name="{name}")'
    if len(head[-1]) + len(binding) > 100:
        head[-1] += " &"
        head.append(indent + "  " + binding.strip())
    else:
        head[-1] += binding
    lines += head
    kinds = []
    for ctype, _ in args:
        if ctype == "int64_t" or ctype == "int64_t*":
            kinds.append("c_int64_t")
        elif ctype == "double*":
            kinds.append("c_double")
        elif ctype == "char*":
            kinds.append("c_char")
    if ret == "int64_t":
        kinds.append("c_int64_t")
    if ret == "double":
        kinds.append("c_double")
    imports = sorted(set(kinds))
    if imports:
        lines.append(f"{indent}  import :: {', '.join(imports)}")
    lines.append(f"{indent}  implicit none")
    for ctype, n in args:
        lines.append(f"{indent}  {dummy(name, ctype, n)}")
    lines.append(f"{indent}end {kind}")
    return lines


def shared_data(text):
    sizes = dict(re.findall(r"#define\s+(HOST_\w+_SIZE)\s+(\d+)", text))
    lines = []
    for m in re.finditer(r"((?:/\*(?:(?!\*/).)*\*/\s*)?)extern\s+(\w+)\s+(HOST_\w+)\[(\w+)\];", text, re.S):
        comment = comment_lines(m.group(1).strip()) if m.group(1).strip() else []
        ctype, name, size = m.group(2), m.group(3), m.group(4)
        size = sizes.get(size, size)
        ftype = {
            "double": "real(c_double)",
            "int64_t": "integer(c_int64_t)",
            # A word of integers and reals side by side: read a real with
            # transfer(word, 0.0_c_double).
            "host_word": "integer(c_int64_t)",
            "char": "character(kind=c_char)",
        }[ctype]
        lines += ["  " + c for c in comment]
        if ctype == "host_word":
            lines.append("  ! (integers and reals side by side: a real is transfer(word, 0.0_c_double))")
        lines.append(f'  {ftype}, bind(C, name="{name}") :: {name.lower()}({size})')
    return lines


SERVICES = ("HOST_LIQ_ENTHALPY", "HOST_VAP_ENTHALPY", "HOST_KVALUES")


def module():
    qev_h = (ROOT / "include/qev/qev.h").read_text()
    services_h = (ROOT / "include/qev/host_services.h").read_text()
    setup_h = (ROOT / "reference_host/include/refhost/setup.h").read_text()
    routines = prototypes(qev_h, "QEV_")
    services = [p for p in prototypes(services_h, "HOST_") if p[2] in SERVICES]
    setup = prototypes(setup_h, "REFHOST_")
    selectors = re.findall(r"#define\s+(REFHOST_\w+)\s+(\d+)", setup_h)

    out = [
        "! qev.f90: the Fortran interface of libqev.so and of the reference host.",
        "!",
        "! Written by scripts/fortran_module.py from include/qev/qev.h,",
        "! include/qev/host_services.h and refhost/setup.h; edit those, then run",
        "! the script.",
        "!",
        "! Every routine is a bind(C) interface: arguments by reference, integers",
        "! integer(c_int64_t), reals real(c_double), arrays 1-based as in the",
        "! headers. A character argument is a character(kind=c_char) array, and its",
        "! length is an extra integer(c_int64_t) argument passed by value after all",
        "! declared arguments (pass len(text)). Arguments the library never reads",
        "! are assumed-type scalars: pass any scalar variable or array element",
        "! (work(1), not the array work).",
        "!",
        "! Compile this file with the host (its .mod file is the compiler's own):",
        "!   gfortran -c qev.f90 && gfortran host.f90 qev.o -lqev -lqev_refhost",
        "!",
        "! The shared data are bind(C) variables: the host program defines them",
        "! through this module, and libqev.so and the reference host use those.",
        "module qev",
        "  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int64_t",
        "  implicit none",
        "  public",
        "",
        "  ! ---- property-method selectors of the reference host ----",
    ]
    for name, value in selectors:
        out.append(f"  integer(c_int64_t), parameter :: {name.lower()} = {value}")
    out += ["", "  ! ---- shared data (include/qev/host_services.h) ----"]
    out += shared_data(services_h)
    out += ["", "  interface", "",
            f"    ! ---- the {len(routines)} routines of libqev.so (include/qev/qev.h) ----", ""]
    for p in routines:
        out += interface(*p) + [""]
    out += ["    ! ---- property services a host may call itself (host_services.h) ----", ""]
    for p in services:
        out += interface(*p) + [""]
    out += ["    ! ---- the reference host's set-up (refhost/setup.h) ----", ""]
    for p in setup:
        out += interface(*p) + [""]
    out += ["  end interface", "", "end module qev"]
    return "\n".join(out) + "\n", len(routines)


def exported_routines():
    """The routine names of the library's exported routine table."""
    names = set()
    for line in (ROOT / "src/exports/routine_table.txt").read_text().splitlines():
        if not line.startswith("#"):
            names.update(line.split())
    return names


def main():
    text, count = module()
    if "--check" in sys.argv[1:]:
        declared = set(re.findall(r'bind\(C, name="(QEV_\w+)"\)', text))
        if declared != exported_routines():
            print("the module's routines differ from the exported routine table:",
                  sorted(declared ^ exported_routines()))
            return 1
        if not OUT.exists() or OUT.read_text() != text:
            print(f"{OUT.relative_to(ROOT)} is not what the headers give: run scripts/fortran_module.py")
            return 1
        print(f"{OUT.relative_to(ROOT)}: {count} routines, as the headers give")
        return 0
    OUT.parent.mkdir(exist_ok=True)
    OUT.write_text(text)
    print(f"wrote {OUT.relative_to(ROOT)} ({count} routines)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
