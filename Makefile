# Entry points named in README.md. Every target installs what it needs first.
BUILD       ?= build
BUILD_SAN   ?= build-sanitize
BUILD_FUZZ  ?= build-fuzz
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX      ?= /usr/local

.PHONY: all deps build test test-sanitize fuzz fuzz-library fuzz-cases fuzz-reader demo bench install docs package clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DQEV_SANITIZE=ON -DQEV_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The fuzz harness at length (the test suite runs a short fixed-seed part of
# it): the random host over every exported routine, the mutated and
# extreme case files and the mutated flowsheets, columns, optimisations,
# sweeps, batches and envelopes (their answers judged from the case), in
# the sanitizer build, then libFuzzer on the case-file reader (clang, its own build tree). FUZZ_SEED picks another
# sequence; FUZZ_CALLS, FUZZ_RUNS and FUZZ_TIME (seconds) set the lengths.
FUZZ_SEED  ?= 13
FUZZ_CALLS ?= 300000
FUZZ_RUNS  ?= 2000
FUZZ_TIME  ?= 300
fuzz: fuzz-library fuzz-cases fuzz-reader

$(BUILD_SAN)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DQEV_SANITIZE=ON -DQEV_BENCHMARKS=OFF $(CMAKE_FLAGS)

fuzz-library: deps $(BUILD_SAN)/CMakeCache.txt
	cmake --build $(BUILD_SAN) -j $(JOBS) --target test_fuzz_library
	QEV_FUZZ_CALLS=$(FUZZ_CALLS) QEV_FUZZ_SEED=$(FUZZ_SEED) QEV_FUZZ_MAX_NC=64 $(BUILD_SAN)/bin/test_fuzz_library

fuzz-cases: deps $(BUILD_SAN)/CMakeCache.txt
	cmake --build $(BUILD_SAN) -j $(JOBS) --target test_fuzz_case_files test_fuzz_flowsheet_cases qev_cli
	QEV_FUZZ_RUNS=$(FUZZ_RUNS) QEV_FUZZ_SEED=$(FUZZ_SEED) $(BUILD_SAN)/bin/test_fuzz_case_files
	QEV_FUZZ_RUNS=$(FUZZ_RUNS) QEV_FUZZ_SEED=$(FUZZ_SEED) $(BUILD_SAN)/bin/test_fuzz_flowsheet_cases

fuzz-reader: deps
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEV_LIBFUZZER=ON -DQEV_SANITIZE=ON \
	  -DQEV_BENCHMARKS=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 $(CMAKE_FLAGS)
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target case_file_fuzzer
	mkdir -p $(BUILD_FUZZ)/corpus
	cp examples/*.json examples/queries/*.json $(BUILD_FUZZ)/corpus/
	$(BUILD_FUZZ)/bin/case_file_fuzzer -seed=$(FUZZ_SEED) -max_total_time=$(FUZZ_TIME) -max_len=4096 \
	  -print_final_stats=1 $(BUILD_FUZZ)/corpus

# The demo builds only the command and the library it loads, and shows the
# configure and build output only when a step fails: what it prints is the
# demo's answer.
demo: deps
	@mkdir -p $(BUILD)
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  echo "configuring $(BUILD)/ (log: $(BUILD)/configure.log)"; \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) > $(BUILD)/configure.log 2>&1 \
	    || { cat $(BUILD)/configure.log; exit 1; }; fi
	@echo "building qev (log: $(BUILD)/demo-build.log)"
	@cmake --build $(BUILD) --target qev_cli -j $(JOBS) > $(BUILD)/demo-build.log 2>&1 \
	  || { tail -n 40 $(BUILD)/demo-build.log; exit 1; }
	@$(BUILD)/bin/qev demo

bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.05; done

# The API reference (doxygen): $(BUILD)/docs/html/index.html, one entry per
# exported routine, the host guide as its first page. `make install` after it
# installs it too.
docs: deps
	@mkdir -p $(BUILD)/docs
	@( cat docs/Doxyfile; echo "OUTPUT_DIRECTORY = $(BUILD)/docs" ) | doxygen -
	@# The example hosts the host guide links to, where its links (../examples/) point from html/.
	@mkdir -p $(BUILD)/docs/examples && cp examples/flash_host.c examples/flash_fortran_host.f90 examples/flash_cxx_host.cpp $(BUILD)/docs/examples/
	@echo "API reference: $(BUILD)/docs/html/index.html"

# Installs the libraries, headers, command, package files, data, examples
# and documentation under PREFIX (make install PREFIX=$$HOME/qev), and the
# Python package under PREFIX/lib/pythonX.Y/ (`qev --python-path`). Both
# build only what is installed (the libraries and the command), not the
# tests and benchmarks.
INSTALLED_TARGETS = qev_installed_targets
install: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the installed tree under /usr: $(BUILD)/qev_*.deb.
package: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ)
