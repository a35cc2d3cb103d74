#!/usr/bin/env python3
"""Checks that a built libqev.so runs on an x86-64 processor without AVX.

Only the AVX2 versions of the routines built twice (src/protocol/
instruction_set.h) may use VEX-encoded instructions or the 256-bit
registers; every other function of the library must be baseline code, since
it runs whatever the processor is. Prints each offending function with its
first such instruction and exits 1; exits 0 when there is none, and says how
many AVX2 versions it saw (none is an error too, unless --baseline-only:
the check would then prove nothing about the versions' separation).

  scripts/check_baseline_instructions.py build/lib/libqev.so [--baseline-only]
"""
import re
import subprocess
import sys


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    lib = sys.argv[1]
    baseline_only = '--baseline-only' in sys.argv[2:]
    out = subprocess.run(['objdump', '-d', '-C', '--no-show-raw-insn', lib],
                         check=True, capture_output=True, text=True).stdout
    function = None
    avx2_versions = set()
    offending = {}
    # VEX/EVEX-only forms: the AVX registers, or a v-prefixed vector mnemonic.
    avx = re.compile(r'%[yz]mm\d|\tv[a-z0-9]+\s')
    for line in out.splitlines():
        m = re.match(r'^[0-9a-f]+ <(.*)>:$', line)
        if m:
            function = m.group(1)
            if 'instruction_set::Versions<' in function and '>::avx2<' in function:
                avx2_versions.add(function)
            continue
        if function is None or function in avx2_versions:
            continue
        if avx.search(line) and function not in offending:
            offending[function] = line.strip()
    for f, insn in sorted(offending.items()):
        print(f'{f}: {insn}')
    if offending:
        print(f'{len(offending)} function(s) outside the AVX2 versions use AVX instructions')
        return 1
    if not avx2_versions and not baseline_only:
        print('no AVX2 version found in', lib)
        return 1
    print(f'baseline code only outside the {len(avx2_versions)} AVX2 version(s)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
