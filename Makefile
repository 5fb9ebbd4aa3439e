# Wraps CMake: `make run` builds and starts the calculator, `make test` builds
# and runs every test, `make install PREFIX=...` installs the programs and
# their manual pages, `make package` builds a Debian package of the same,
# `make fuzz` runs the fuzz targets; `make windows`, `make windows-test` and
# `make windows-package` cross-build both programs for Windows, run the
# tests under Wine and make a zip.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
CMAKE_ARGS ?=
PREFIX ?= /usr/local
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
# Each fuzz/NAME_fuzz.cpp is a target, as fuzz/CMakeLists.txt builds them.
FUZZ_TARGETS = $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))
WINDOWS_BUILD_DIR ?= build-windows

.PHONY: all configure build run test install package fuzz windows-configure windows windows-test windows-package clean

all: build

configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD_DIR) --parallel

run: configure
	cmake --build $(BUILD_DIR) --parallel --target crccalc crcwords
	$(BUILD_DIR)/crccalc

test: configure
	@grep -q '^CRCCALC_TESTS_BUILT:INTERNAL=ON' $(BUILD_DIR)/CMakeCache.txt || \
		{ if grep -q '^CRCCALC_TESTS:BOOL=OFF' $(BUILD_DIR)/CMakeCache.txt; \
		  then echo "make test needs the tests: configure with -DCRCCALC_TESTS=ON"; \
		  else echo "make test needs GoogleTest: apt-get install libgtest-dev"; fi; exit 1; }
	cmake --build $(BUILD_DIR) --parallel
	ctest --test-dir $(BUILD_DIR) --output-on-failure --parallel 4

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: build
	cd $(BUILD_DIR) && cpack -G DEB

# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS, starting
# from the checked-in seeds; new inputs go to the build folder.
fuzz:
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCRCCALC_FUZZ=ON -DCRCCALC_TESTS=OFF
	cmake --build $(FUZZ_BUILD_DIR) --parallel
	for target in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD_DIR)/corpus/$$target && \
		$(abspath $(FUZZ_BUILD_DIR))/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) \
			-artifact_prefix=$(abspath $(FUZZ_BUILD_DIR))/$$target- \
			$(abspath $(FUZZ_BUILD_DIR))/corpus/$$target $(abspath fuzz/corpus)/$$target || exit 1; \
	done

windows-configure:
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

windows: windows-configure
	cmake --build $(WINDOWS_BUILD_DIR) --parallel --target crccalc crcwords

# Wine makes its prefix on its first start; made first and alone, it is not
# made by many tests at once. Wine's process starts are retried once.
windows-test: windows-configure
	cmake --build $(WINDOWS_BUILD_DIR) --parallel
	WINEDEBUG=-all wineboot -i
	WINEDEBUG=-all ctest --test-dir $(WINDOWS_BUILD_DIR) --output-on-failure --parallel 4 --repeat until-pass:2

windows-package: windows-configure
	cmake --build $(WINDOWS_BUILD_DIR) --parallel --target crccalc crcwords manual_texts
	cd $(WINDOWS_BUILD_DIR) && cpack -G ZIP

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR)
