BUILD ?= build
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory

.PHONY: all deps build test demo bench dll clean

all: build

deps:
	scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target fendrel >/dev/null || cmake --build $(BUILD) --target fendrel
	@scripts/demo $(BUILD)/fendrel

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target bench_all
	scripts/bench $(BUILD)

# The automation server fendrel.dll, cross-built with MinGW-w64 into $(BUILD)/windows.
dll: deps
	cmake -S src/interface/server/windows -B $(BUILD)/windows -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake
	cmake --build $(BUILD)/windows -j $(JOBS) --target fendrel

clean:
	rm -rf $(BUILD)
