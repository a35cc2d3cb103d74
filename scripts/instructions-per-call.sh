#!/usr/bin/env bash
# Instructions per call of one exported routine (inclusive of the host calls it
# makes), counted by callgrind: exact and repeatable, unlike wall-clock time.
#   scripts/instructions-per-call.sh BENCH_BINARY BENCH_FILTER ROUTINE
# e.g. scripts/instructions-per-call.sh build/bin/bench_molecular_weight 'Jacobian/10' QEV_MWJAC
set -euo pipefail
bench=$1 filter=$2 routine=$3
out=$(mktemp /tmp/callgrind.XXXXXX)
valgrind --tool=callgrind --callgrind-out-file="$out" \
  "$bench" --benchmark_filter="$filter" --benchmark_min_time=0.01 >/dev/null 2>&1
python3 - "$out" "$routine" <<'PY'
import re, sys
path, routine = sys.argv[1], sys.argv[2]
ids, calls, incl = {}, 0, 0
want = False
for line in open(path):
    m = re.match(r'^c?fn=\((\d+)\)(?: (.*))?$', line.strip())
    if m and m.group(2):
        ids[m.group(1)] = m.group(2)
    if line.startswith('cfn='):
        m = re.match(r'^cfn=\((\d+)\)', line)
        want = bool(m) and ids.get(m.group(1)) == routine
        continue
    if want and line.startswith('calls='):
        calls += int(line.split('=')[1].split()[0])
        continue
    if want and re.match(r'^[*+\-0-9]', line):
        incl += int(line.split()[1])
        want = False
if calls:
    print(f"{routine}: {incl // calls} instructions per call ({calls} calls)")
else:
    print(f"{routine}: no calls found")
PY
rm -f "$out"
