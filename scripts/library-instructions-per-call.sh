#!/usr/bin/env bash
# The library's own instructions per call of one exported routine: its
# inclusive count (callgrind) less the inclusive counts of the host services
# (HOST_*, PLIB_*) the library calls, so with a near-zero-cost scripted host
# the figure is the library's own work, the C library functions it calls
# included. Set-up calls of the same routine (DIM, the initialisation) count
# as calls; a long enough run makes them vanish. ROUTINE may also name an
# internal function by its qualified name (qev::two_phase::dkvldx).
#   scripts/library-instructions-per-call.sh BENCH_BINARY BENCH_FILTER ROUTINE [MIN_TIME]
# e.g. scripts/library-instructions-per-call.sh build/bin/bench_two_phase \
#        'TwoPhaseJacobian<Host::scripted>/20$' QEV_2FLSET 0.5
set -euo pipefail
bench=$1 filter=$2 routine=$3 min_time=${4:-0.2}
out=$(mktemp /tmp/callgrind.XXXXXX)
valgrind --tool=callgrind --callgrind-out-file="$out" \
  "$bench" --benchmark_filter="$filter" --benchmark_min_time="$min_time" >/dev/null 2>&1
python3 - "$out" "$routine" <<'PY'
import re, sys
path, routine = sys.argv[1], sys.argv[2]
names = {'ob': {}, 'fn': {}}
def name(kind, text):
    m = re.match(r'\((\d+)\)(?: (.*))?$', text)
    if not m:
        return text
    if m.group(2):
        names[kind][m.group(1)] = m.group(2)
    return names[kind].get(m.group(1), '')
ob = callee = ''
incl = host = calls = 0
pending = None  # the call whose inclusive cost line comes next
for line in open(path):
    line = line.rstrip('\n')
    key, _, rest = line.partition('=')
    if key == 'ob':
        ob = name('ob', rest)
    elif key == 'fn':
        name('fn', rest)
    elif key == 'cob':
        name('ob', rest)
    elif key == 'cfn':
        callee = name('fn', rest)
    elif key == 'calls':
        pending = (callee, int(rest.split()[0]))
    elif pending and re.match(r'^[+\-*0-9]', line):
        target, count = pending
        pending = None
        cost = int(line.split()[1])
        if target == routine or target.startswith(routine + '('):
            incl += cost
            calls += count
        elif 'libqev.so' in ob and re.match(r'(HOST|PLIB)_', target):
            host += cost
if calls:
    print(f"{routine}: {incl // calls} instructions per call, of which "
          f"{(incl - host) // calls} the library's own ({calls} calls)")
else:
    print(f"{routine}: no calls found")
PY
rm -f "$out"
