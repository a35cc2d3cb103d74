#!/usr/bin/env bash
# Tests of the installed tree, run by CTest:
#   install_tests.sh install     BUILD SOURCE WORK   install into WORK/prefix and check it
#   install_tests.sh cmake       BUILD SOURCE WORK   a host built with find_package
#   install_tests.sh pkg-config  BUILD SOURCE WORK   a host built with pkg-config
#   install_tests.sh fortran     BUILD SOURCE WORK   the Fortran example with the installed module
#   install_tests.sh relocation  BUILD SOURCE WORK   install, move the prefix, run there
#   install_tests.sh package     BUILD SOURCE WORK   the Debian package (make package)
# SANITIZE_FLAGS (environment): compiler flags for the hosts built here, so
# that they load libraries built with the sanitizers (such a build keeps the
# source files of its checks, so the check for tree paths is left out there).
set -euo pipefail

what=$1 build=$2 source=$3
prefix=$4/prefix      # the installed tree the hosts are built against
work=$4/$what         # this test's own scratch files (tests run in parallel)
flags=${SANITIZE_FLAGS:-}

fail() { echo "FAIL: $*" >&2; exit 1; }

# Installs the build tree into $1 (emptied first).
install_into() {
  rm -rf "$1"
  cmake --install "$build" --prefix "$1" > "$work/install.log"
}

# The installed tree at $1 has every piece a host developer needs.
check_layout() {
  local p=$1
  for f in lib/libqev.so.0.2.0 lib/libqev_refhost.so.0.2.0 lib/libqev_engine.so.0.2.0 bin/qev \
           include/qev/qev.h include/qev/host_services.h include/qev/engine.h \
           include/qev/refhost/thermo.h include/qev/refhost/setup.h \
           lib/cmake/qev/qevConfig.cmake lib/cmake/qev/qevConfigVersion.cmake \
           lib/pkgconfig/qev.pc lib/pkgconfig/qev-refhost.pc lib/pkgconfig/qev-engine.pc \
           share/qev/data/components.csv share/qev/examples/demo.json share/qev/fortran/qev.f90 \
           share/doc/qev/README.md; do
    [ -e "$p/$f" ] || fail "$f not installed"
  done
  # The documentation's relative links resolve in the installed tree: the
  # host guide's, and the API reference's when it was built.
  local doc=$p/share/doc/qev
  for page in "$doc"/docs/*.md "$doc"/api/*.html; do
    [ -e "$page" ] || continue
    for link in $(grep -oE '\]\(\.\./[^)#]+\)|href="\.\./[^"#]+"' "$page" | sed -E 's/^\]\(|^href="//; s/[)"]$//'); do
      [ -e "$(dirname "$page")/$link" ] || fail "$page links to $link, which is not installed"
    done
  done
  for l in qev qev_refhost qev_engine; do
    [ "$(readlink "$p/lib/lib$l.so.0")" = "lib$l.so.0.2.0" ] || fail "lib$l.so.0 does not name lib$l.so.0.2.0"
    readelf -d "$p/lib/lib$l.so.0.2.0" > "$work/dynamic"
    grep -q "Library soname: \[lib$l.so.0\]" "$work/dynamic" || fail "SONAME of lib$l is not lib$l.so.0"
  done
  readelf -d "$p/bin/qev" > "$work/dynamic"
  grep -q 'Library runpath: \[$ORIGIN/../lib\]' "$work/dynamic" || fail "run path of qev is not \$ORIGIN/../lib"
}

# Nothing the loader or the program reads names the build or source tree
# (the debug sections may: they are for the debugger).
check_no_tree_paths() {
  local p=$1 stripped=$work/stripped
  for f in "$p"/bin/qev "$p"/lib/libqev.so.0.2.0 "$p"/lib/libqev_refhost.so.0.2.0 "$p"/lib/libqev_engine.so.0.2.0 \
           $(find "$p/lib" -name '_qev*.so'); do
    objcopy --strip-debug "$f" "$stripped"
    strings -a "$stripped" > "$stripped.strings"
    for tree in "$(cd "$build" && pwd -P)" "$(cd "$source" && pwd -P)"; do
      if grep -qF "$tree" "$stripped.strings"; then
        fail "$(basename "$f") names $tree: $(grep -F "$tree" "$stripped.strings" | head -3 | tr '\n' ' ')"
      fi
    done
  done
}

# The installed command solves the demo and a bundled case with the data
# beside it, from any working folder, without QEV_DATA_DIR.
check_command() {
  local p=$1 out=$work/demo.out
  (cd / && env -u QEV_DATA_DIR "$p/bin/qev" demo > "$out") || fail "qev demo of $p failed: $(cat "$out")"
  grep -q "converged" "$out" || fail "qev demo of $p did not converge: $(cat "$out")"
  (cd / && env -u QEV_DATA_DIR "$p/bin/qev" solve "$p/share/qev/examples/natural-gas-tp.json" > "$out") ||
    fail "qev solve of an installed case failed"
  # The same build: MPI in or not, as the built command says.
  [ "$("$p/bin/qev" --version)" = "$("$build/bin/qev" --version)" ] ||
    fail "qev --version of $p: $("$p/bin/qev" --version)"
  check_python "$p"
}

# The installed Python package, where `qev --python-path` says, solves a
# bundled flowsheet with Debian's Python (when the tree has the package;
# not in a sanitizer build, whose module that Python cannot load by itself).
check_python() {
  local p=$1 dir
  [ -n "$(find "$p/lib" -name '_qev*.so' -print -quit)" ] && [ -z "$flags" ] || return 0
  dir=$("$p/bin/qev" --python-path) || fail "qev --python-path failed"
  [ -f "$dir/qev/__init__.py" ] || fail "qev --python-path names $dir, which holds no qev package"
  (cd / && env -u QEV_DATA_DIR PYTHONPATH="$dir" /usr/bin/python3 -c "
import qev
fs = qev.Flowsheet.from_file('$p/share/qev/examples/flowsheets/drum-recycle.json')
assert fs.solve(), fs.solution
assert fs.streams['GAS'].x.shape == (4,)
assert qev.__file__.startswith('$dir')
" > "$work/python.log" 2>&1) || fail "the installed Python package failed: $(cat "$work/python.log")"
}

# Builds and runs the find_package hosts against the prefix $1; further
# arguments go to the consumer's configure step.
cmake_host() {
  local p=$1 dir=$work/cmake-host-$(basename "$1")
  shift
  rm -rf "$dir"
  cmake -S "$source/tests/install/consumer" -B "$dir" -DCMAKE_PREFIX_PATH="$p" "$@" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > "$dir.log" 2>&1 ||
    fail "configuring the find_package host failed: $(tail -20 "$dir.log")"
  cmake --build "$dir" > "$dir.build.log" 2>&1 || fail "building the find_package host failed: $(tail -20 "$dir.build.log")"
  for host in mw_example_host flash_host flash_cxx_host engine_host mw_fortran_host flash_fortran_host; do
    [ -x "$dir/$host" ] || continue  # the Fortran hosts need a Fortran compiler
    (cd / && env -u QEV_DATA_DIR "$dir/$host") > "$dir.$host.log" || fail "find_package $host failed: $(cat "$dir.$host.log")"
  done
}

# Builds and runs the C and the C++ host with the flags pkg-config gives for
# the prefix $1.
pkg_config_host() {
  local p=$1 exe=$work/pkg-config-host-$(basename "$1")
  export PKG_CONFIG_PATH=$p/lib/pkgconfig
  pkg-config --exact-version="$(pkg-config --modversion qev)" qev-refhost || fail "qev-refhost and qev disagree on the version"
  local libdir
  libdir=$(pkg-config --variable=libdir qev)
  [ "$(cd "$libdir" && pwd -P)" = "$(cd "$p/lib" && pwd -P)" ] || fail "pkg-config libdir $libdir is not $p/lib"
  # shellcheck disable=SC2046
  cc $flags -o "$exe" "$p/share/qev/examples/flash_host.c" $(pkg-config --cflags --libs qev-refhost) -lm \
     -Wl,-rpath,"$libdir" || fail "building the pkg-config host failed"
  (cd / && env -u QEV_DATA_DIR "$exe") > "$exe.log" || fail "pkg-config host failed: $(cat "$exe.log")"
  # shellcheck disable=SC2046
  c++ $flags -o "$exe-cxx" "$p/share/qev/examples/flash_cxx_host.cpp" $(pkg-config --cflags --libs qev-refhost) \
     -Wl,-rpath,"$libdir" || fail "building the pkg-config C++ host failed"
  (cd / && env -u QEV_DATA_DIR "$exe-cxx") > "$exe-cxx.log" || fail "pkg-config C++ host failed: $(cat "$exe-cxx.log")"
  # shellcheck disable=SC2046
  c++ $flags -std=c++20 -o "$exe-engine" "$p/share/qev/examples/engine_host.cpp" $(pkg-config --cflags --libs qev-engine) \
     -Wl,-rpath,"$libdir" || fail "building the pkg-config engine host failed"
  (cd / && env -u QEV_DATA_DIR "$exe-engine") > "$exe-engine.log" || fail "pkg-config engine host failed: $(cat "$exe-engine.log")"
}

rm -rf "$work"
# Compiles the installed Fortran module and the flash example with gfortran
# alone, linked with the flags pkg-config gives, and runs it.
fortran_host() {
  local p=$1 exe=$work/fortran-host
  export PKG_CONFIG_PATH=$p/lib/pkgconfig
  local libdir
  libdir=$(pkg-config --variable=libdir qev)
  mkdir -p "$work/modules"
  # shellcheck disable=SC2046
  gfortran $flags -J "$work/modules" -o "$exe" "$(pkg-config --variable=fortransource qev)" \
     "$p/share/qev/examples/flash_fortran_host.f90" $(pkg-config --libs qev-refhost) -Wl,-rpath,"$libdir" ||
    fail "building the Fortran host failed"
  (cd / && env -u QEV_DATA_DIR "$exe") > "$exe.log" || fail "Fortran host failed: $(cat "$exe.log")"
}

# The Debian package holds the installed tree under /usr, its command runs
# from the unpacked tree and hosts build against it with its CMake package
# and its pkg-config files.
debian_package() {
  cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -20 "$work/cpack.log")"
  local deb
  deb=$(ls "$work"/qev_*_*.deb)
  dpkg-deb --field "$deb" Package Version > "$work/fields"
  grep -q '^Version: 0.2.0$' "$work/fields" || fail "package version: $(cat "$work/fields")"
  # The SONAMEs for packages built against it, and ldconfig run on install.
  dpkg-deb --info "$deb" shlibs | grep -q '^libqev_refhost 0 qev' || fail "no shlibs entry for libqev_refhost.so.0"
  dpkg-deb --info "$deb" postinst | grep -q ldconfig || fail "the package does not run ldconfig"
  # A command built with MPI needs its library, and mpirun is recommended.
  if "$build/bin/qev" --version | grep -q "with MPI"; then
    dpkg-deb --field "$deb" Depends | grep -q libopenmpi3 || fail "the package does not depend on libopenmpi3"
    dpkg-deb --field "$deb" Recommends | grep -q openmpi-bin || fail "the package does not recommend openmpi-bin"
  fi
  dpkg-deb --extract "$deb" "$work/unpacked"
  check_layout "$work/unpacked/usr"
  check_command "$work/unpacked/usr"
  cmake_host "$work/unpacked/usr" -DWITH_FORTRAN=OFF
  pkg_config_host "$work/unpacked/usr"
}

mkdir -p "$work"
case $what in
  install)
    install_into "$prefix"
    check_layout "$prefix"
    # A sanitizer build keeps the source file of every check it reports.
    if [ -z "$flags" ]; then check_no_tree_paths "$prefix"; fi
    check_command "$prefix"
    ;;
  cmake) cmake_host "$prefix" ;;
  pkg-config) pkg_config_host "$prefix" ;;
  fortran) fortran_host "$prefix" ;;
  package) debian_package ;;
  relocation)
    install_into "$work/before-move"
    rm -rf "$work/after-move"
    mv "$work/before-move" "$work/after-move"
    check_command "$work/after-move"
    cmake_host "$work/after-move" -DWITH_FORTRAN=OFF
    pkg_config_host "$work/after-move"
    ;;
  *) fail "unknown test $what" ;;
esac
echo "$what: as expected"
