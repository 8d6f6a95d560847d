# Thin wrapper over CMake. `make run` and `make test` set up everything.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup configure build run test demo bench clean format

all: build

setup:
	@scripts/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

run: build
	@mkdir -p data
	cd data && $(abspath $(BUILD))/src/torvenia

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Writes the demo books of the current working year into demo/ (afresh each
# time) and starts the program there.
demo: build
	$(abspath $(BUILD))/tools/torvenia-demo demo
	cd demo && $(abspath $(BUILD))/src/torvenia

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
