# Thin wrapper over CMake. `make run`, `make test` and `make check` set up
# everything.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup configure build run test check demo bench clean format format-check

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

# The quick tests only (CTest label `unit`): no e2e, none labelled slow.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

# Writes the demo books of the current working year into demo/ (afresh each
# time) and starts the program there.
demo: build
	$(abspath $(BUILD))/tools/torvenia-demo demo
	cd demo && $(abspath $(BUILD))/src/torvenia

# The report of the demo books (bdatos informe) and a screenshot of it,
# taken by headless Chromium (Debian's package chromium), under
# $(BUILD)/informe/: the books in demo/, informe.html and informe.png.
INFORME = $(abspath $(BUILD))/informe
CHROMIUM ?= chromium

.PHONY: informe
informe: build
	@command -v $(CHROMIUM) >/dev/null || \
	  { echo "make informe: $(CHROMIUM) is missing: install Debian's package chromium" >&2; exit 1; }
	rm -rf $(INFORME)
	$(abspath $(BUILD))/tools/torvenia-demo $(INFORME)/demo
	cd $(INFORME) && $(abspath $(BUILD))/tools/bdatos informe demo -o informe.html
	$(CHROMIUM) --headless --disable-gpu --no-first-run --no-default-browser-check \
	  --hide-scrollbars $$([ "$$(id -u)" = 0 ] && echo --no-sandbox) \
	  --user-data-dir=$(INFORME)/chromium --window-size=900,2400 \
	  --screenshot=$(INFORME)/informe.png file://$(INFORME)/informe.html \
	  2>$(INFORME)/chromium.log || { cat $(INFORME)/chromium.log >&2; exit 1; }
	rm -rf $(INFORME)/chromium $(INFORME)/chromium.log
	@echo "The report: $(INFORME)/informe.html; its screenshot: $(INFORME)/informe.png"

# Benchmarks, in a build folder of their own so that `make build` and
# `make test` never build them. BENCH_ARGS goes to bench_bdatos (e.g.
# --quick, --benchmark_filter=SortReg); the books are written under
# BENCH_DIR, which must be on disk. BDATOS_REV=<git revision> measures that
# revision's libs/bdatos instead of the tree's (the terminal figures are
# always the tree's program); its files take the time they are extracted, so
# that no object built from another revision is kept.
BENCH_BUILD ?= $(BUILD)-bench
BENCH_DIR ?= $(CURDIR)/$(BENCH_BUILD)
BENCH_ARGS ?=
TERMINAL_ARGS ?=
BDATOS_REV ?=

bench: setup
	@rm -rf $(BENCH_BUILD)/bdatos-rev
	@if [ -n "$(BDATOS_REV)" ]; then mkdir -p $(BENCH_BUILD)/bdatos-rev && \
	  git archive $(BDATOS_REV) libs/bdatos | tar -x -m -C $(BENCH_BUILD)/bdatos-rev; fi
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DTORVENIA_BENCH=ON $(CMAKE_FLAGS) \
	  -DTORVENIA_BENCH_BDATOS_DIR=$(if $(BDATOS_REV),$(CURDIR)/$(BENCH_BUILD)/bdatos-rev/libs/bdatos,)
	cmake --build $(BENCH_BUILD) --target bench_bdatos torvenia
	$(BENCH_BUILD)/bench/bench_bdatos --dir=$(BENCH_DIR) \
	  --summary_out=$(BENCH_BUILD)/bench-summary.md $(BENCH_ARGS)
	python3 -B bench/terminal.py $(BENCH_BUILD)/src/torvenia $(TERMINAL_ARGS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails on any tracked C++ file that `make format` would change.
format-check:
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
