# Wraps CMake: `make run` builds and starts the calculator, `make test` builds
# and runs every test.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
CMAKE_ARGS ?=

.PHONY: all configure build run test clean

all: build

configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD_DIR) --parallel

run: build
	$(BUILD_DIR)/crccalc

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --parallel 4

clean:
	rm -rf $(BUILD_DIR)
