#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Idempotent: does nothing when every package is already there.
set -euo pipefail

packages=(
  cmake make g++ gcc gfortran binutils pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev nlohmann-json3-dev libcli11-dev
  # the Newton method's sparse LU (KLU) and the structure analysis's
  # Dulmage-Mendelsohn partition (CXSparse)
  libsuitesparse-dev
  coinor-libipopt-dev
  valgrind python3
  # the Python module and its tests (built for Debian's /usr/bin/python3)
  pybind11-dev python3-dev python3-numpy python3-pytest
  clang-tidy cppcheck
  # the tests of the two-phase Jacobian on an emulated processor without AVX2
  qemu-user
  librsvg2-bin fonts-dejavu-core libxml2-utils
  # make docs and the test of the API reference's entries
  doxygen
  # make fuzz: libFuzzer comes with clang's runtime libraries
  clang-14 libclang-rt-14-dev
  # qev batch --mpi and qev sweep --mpi (optional in the build, but the
  # tests run them): OpenMPI's library and headers, and mpirun
  libopenmpi-dev openmpi-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
