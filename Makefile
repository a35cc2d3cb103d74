# Entry points named in README.md. Every target installs what it needs first.
BUILD       ?= build
BUILD_SAN   ?= build-sanitize
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX      ?= /usr/local

.PHONY: all deps build test test-sanitize demo bench install docs package clean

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
docs:
	@bash scripts/install-deps.sh docs
	@mkdir -p $(BUILD)/docs
	@( cat docs/Doxyfile; echo "OUTPUT_DIRECTORY = $(BUILD)/docs" ) | doxygen -
	@echo "API reference: $(BUILD)/docs/html/index.html"

# Installs the libraries, headers, command, package files, data, examples
# and documentation under PREFIX (make install PREFIX=$$HOME/qev).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the installed tree under /usr: $(BUILD)/qev_*.deb.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD_SAN)
