BUILD ?= build
JOBS ?= $(shell nproc)
# The sanitizer build with the fuzz targets, and the length of each target's run in make fuzz.
SANITIZE_BUILD ?= $(BUILD)-asan
SANITIZE_CXX ?= clang++-16
FUZZ_TARGETS ?= fuzz_methods fuzz_paths fuzz_batch fuzz_literal fuzz_portfolio
FUZZ_SECONDS ?= 3600
MAKEFLAGS += --no-print-directory

.PHONY: all deps build test sanitize fuzz demo bench pow-check calendar-check package dll dist python docs clean

all: build

deps:
	scripts/install-deps

# Warnings are errors in every build that make configures, so CI fails on a new one.
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DFENDREL_WERROR=ON
# What a build folder holds besides the command: the tests, the benchmarks, the Python module.
# make demo configures a folder without them, make build with them.
PARTS = TESTS BENCH PYTHON

$(BUILD)/CMakeCache.txt:
	$(CONFIGURE)

build: deps
	$(CONFIGURE) $(PARTS:%=-DFENDREL_BUILD_%=ON) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@if command -v $(SANITIZE_CXX) >/dev/null; then $(MAKE) sanitize; \
	else echo "$(SANITIZE_CXX) not found: sanitizer build and fuzz runs skipped (scripts/install-deps installs it as root)"; fi

# The engine, the command and the tests under AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer, with a one-minute run of each fuzz target among the tests.
$(SANITIZE_BUILD)/CMakeCache.txt:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) \
	      -DFENDREL_SANITIZE=ON -DFENDREL_FUZZ=ON -DFENDREL_WERROR=ON

sanitize: deps $(SANITIZE_BUILD)/CMakeCache.txt
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# A long run of each fuzz target: new inputs go to $(SANITIZE_BUILD)/fuzz/corpus/TARGET,
# failing ones to $(SANITIZE_BUILD)/fuzz/artifacts.
fuzz: deps $(SANITIZE_BUILD)/CMakeCache.txt
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	@status=0; for target in $(FUZZ_TARGETS); do \
	  fuzz/run $(SANITIZE_BUILD)/fuzz/$$target fuzz/corpus/$$target $(FUZZ_SECONDS) $(SANITIZE_BUILD)/fuzz/artifacts \
	           $(SANITIZE_BUILD)/fuzz/corpus/$$target || status=1; \
	done; exit $$status

# Only what the command needs is installed and built; make build, run later on the same
# folder, configures it with the rest.
demo:
	@scripts/install-deps demo
	@test -f $(BUILD)/CMakeCache.txt || $(CONFIGURE) $(PARTS:%=-DFENDREL_BUILD_%=OFF) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target fendrel >/dev/null || cmake --build $(BUILD) --target fendrel
	@scripts/demo $(BUILD)/fendrel

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target bench_all
	scripts/bench $(BUILD)

# Correctly_rounded_pow against MPFR on POW_CHECK_COUNT inputs (10^9: about an hour on two
# processors), on every processor; the test pow_mpfr runs 10^6 of them.
POW_CHECK_COUNT ?= 1000000000
POW_CHECK_SEED ?= 1
pow-check: deps
	$(CONFIGURE) $(PARTS:%=-DFENDREL_BUILD_%=ON) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target pow_check
	$(BUILD)/tests/pow_check $(POW_CHECK_COUNT) $(POW_CHECK_SEED) $(JOBS)

# The holiday calendars against QuantLib's calendars of the same markets, every day of 1950
# to 2150 (the test calendars_quantlib runs the same).
calendar-check: deps
	$(CONFIGURE) $(PARTS:%=-DFENDREL_BUILD_%=ON) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target calendar_check
	$(BUILD)/tests/calendar_check 1950 2150

# Debian packages of the command, the library and the Python module, in $(BUILD)/packages.
package: build
	cd $(BUILD) && cpack

# The automation server fendrel.dll, cross-built with MinGW-w64 for 64-bit and 32-bit
# Windows into $(BUILD)/windows/x64 and $(BUILD)/windows/x86.
# The help strings of its type library come from typelib_help, built here first.
WINDOWS_BITNESSES = x64 x86
dll: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target typelib_help
	@for bitness in $(WINDOWS_BITNESSES); do \
	  cmake -S windows -B $(BUILD)/windows/$$bitness -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-$$bitness.cmake \
	        -DFENDREL_TYPELIB_HELP=$(abspath $(BUILD))/typelib_help \
	  && cmake --build $(BUILD)/windows/$$bitness -j $(JOBS) --target fendrel fendrel-setup || exit 1; \
	done

# The release folder: dist/fendrel-<version>-windows.zip with both servers, both setup
# programs, README-windows.txt and the help, at the version of the project.
dist: dll
	cmake -DWINDOWS_BUILD=$(abspath $(BUILD))/windows -DTYPELIB_HELP=$(abspath $(BUILD))/typelib_help \
	      -DVERSION=$$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(BUILD)/CMakeCache.txt) -DOUTPUT=$(CURDIR)/dist \
	      -P cmake/windows-dist.cmake

# The Python package fendrel for /usr/bin/python3 in $(BUILD)/python (PYTHONPATH=$(BUILD)/python).
python: deps
	$(CONFIGURE) -DFENDREL_BUILD_PYTHON=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target fendrel_python_package

# The documentation site, into $(BUILD)/docs/html: its reference, Python API and plots are
# made from the command and the module it documents, so both are built first.
docs:
	@scripts/install-deps demo python docs
	$(CONFIGURE) -DFENDREL_BUILD_PYTHON=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target fendrel fendrel_python_package
	scripts/build-docs $(BUILD)
	@echo "the site: $(BUILD)/docs/html/index.html"

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) dist
