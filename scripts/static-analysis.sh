#!/usr/bin/env bash
# Static analysis of the library (src/), the reference property-model
# library (reference_host/src/plib/), the flowsheet engine (flowsheet/) and
# the command (cli/): clang-tidy with the checks of .clang-tidy (every
# finding an error; flowsheet/ and cli/ add their own .clang-tidy) and
# cppcheck (warnings, performance, portability). Exits non-zero on any
# finding. Run by .ci/run.
#   scripts/static-analysis.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${1:-build-analysis}
cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DQEV_BENCHMARKS=OFF >/dev/null
# clang-tidy reads GCC's command lines; drop the one GCC-only option.
sed -i 's/ -fvect-cost-model=dynamic//g' "$build/compile_commands.json"

root=$(pwd)
echo "static-analysis: clang-tidy"
run-clang-tidy -p "$build" -quiet -j "${JOBS:-$(nproc)}" \
  "$root/src/.*\\.cpp\$|$root/reference_host/src/plib/.*\\.cpp\$|$root/flowsheet/.*\\.cpp\$|$root/cli/.*\\.cpp\$" \
  >"$build/clang-tidy.log" 2>&1 || {
  grep -E "(warning|error):" "$build/clang-tidy.log" | sort -u
  echo "static-analysis: clang-tidy found the above (log: $build/clang-tidy.log)"
  exit 1
}

echo "static-analysis: cppcheck"
cppcheck --quiet --error-exitcode=1 --enable=warning,performance,portability --std=c++20 \
  --inline-suppr -I include -I src -I reference_host/include -I reference_host/src -I . \
  src reference_host/src/plib flowsheet cli
echo "static-analysis: clean"
