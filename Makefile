# Thin wrapper over CMake. Each command first installs what it needs and
# is missing (scripts/setup.sh, which lists it first): `make run` and
# `make demo` the compiler, CMake, Ninja and ncursesw; `make test` and
# `make check` those and what the tests need; `make bench` its own.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The program and its tools: what `make run` and `make demo` build.
PROGRAMS = torvenia bdatos_cmd torvenia_demo

.PHONY: all setup setup-test configure build programs build-tests run test check demo bench clean \
	format format-check po deb

all: build

setup:
	@scripts/setup.sh run

setup-test:
	@scripts/setup.sh test

# A folder that `make run` or `make build` configures has no tests; `make
# test` and `make check` turn them on in the same folder, and they stay on.
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DTORVENIA_TESTS=OFF $(CMAKE_FLAGS)

configure: setup $(BUILD)/build.ninja

# Whatever the folder is configured for.
build: configure
	cmake --build $(BUILD)

# The program and its tools only.
programs: configure
	cmake --build $(BUILD) --target $(PROGRAMS)

# Everything, the tests included.
build-tests: setup-test
	@if ! grep -qs '^TORVENIA_TESTS:BOOL=ON$$' $(BUILD)/CMakeCache.txt; then \
	  echo cmake -S . -B $(BUILD) -G Ninja -DTORVENIA_TESTS=ON $(CMAKE_FLAGS); \
	  cmake -S . -B $(BUILD) -G Ninja -DTORVENIA_TESTS=ON $(CMAKE_FLAGS); fi
	cmake --build $(BUILD)

run: programs
	@mkdir -p data
	cd data && $(abspath $(BUILD))/src/torvenia

test: build-tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The quick tests only (CTest label `unit`): no e2e, none labelled slow.
check: build-tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

# Writes the demo books of the current working year into demo/ (afresh each
# time) and starts the program there.
demo: programs
	$(abspath $(BUILD))/tools/torvenia-demo demo
	cd demo && $(abspath $(BUILD))/src/torvenia

# The report of the demo books (bdatos informe) and a screenshot of it,
# taken by headless Chromium (Debian's package chromium), under
# $(BUILD)/informe/: the books in demo/, informe.html and informe.png.
INFORME = $(abspath $(BUILD))/informe
CHROMIUM ?= chromium

.PHONY: informe
informe: programs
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

# The Debian package of the program, bdatos and the demo writer, their
# manual pages, the message catalogue and the bash completion:
# $(BUILD)/torvenia_<version>_<arch>.deb, its dependencies read off the
# libraries the binaries link (dpkg-shlibdeps).
deb:
	@scripts/setup.sh deb
	@$(MAKE) --no-print-directory programs
	cmake --build $(BUILD) --target man_pages catalogues
	cd $(BUILD) && cpack -G DEB
	@echo "The package: $$(ls $(abspath $(BUILD))/torvenia_*.deb)"

# Benchmarks, in a build folder of their own, without the tests, so that
# `make build` and `make test` never build them. BENCH_ARGS goes to
# bench_bdatos (e.g. --quick, --benchmark_filter=SortReg); the books are
# written under BENCH_DIR, which must be on disk. BDATOS_REV=<git revision>
# measures that revision's libs/bdatos instead of the tree's (the terminal
# figures are always the tree's program); its files take the time they are
# extracted, so that no object built from another revision is kept.
BENCH_BUILD ?= $(BUILD)-bench
BENCH_DIR ?= $(CURDIR)/$(BENCH_BUILD)
BENCH_ARGS ?=
TERMINAL_ARGS ?=
BDATOS_REV ?=

bench:
	@scripts/setup.sh bench
	@rm -rf $(BENCH_BUILD)/bdatos-rev
	@if [ -n "$(BDATOS_REV)" ]; then mkdir -p $(BENCH_BUILD)/bdatos-rev && \
	  git archive $(BDATOS_REV) libs/bdatos | tar -x -m -C $(BENCH_BUILD)/bdatos-rev; fi
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DTORVENIA_BENCH=ON -DTORVENIA_TESTS=OFF $(CMAKE_FLAGS) \
	  -DTORVENIA_BENCH_BDATOS_DIR=$(if $(BDATOS_REV),$(CURDIR)/$(BENCH_BUILD)/bdatos-rev/libs/bdatos,)
	cmake --build $(BENCH_BUILD) --target bench_bdatos bench_copias torvenia
	$(BENCH_BUILD)/bench/bench_bdatos --dir=$(BENCH_DIR) \
	  --summary_out=$(BENCH_BUILD)/bench-summary.md $(BENCH_ARGS)
	$(BENCH_BUILD)/bench/bench_copias $(BENCH_DIR) > $(BENCH_BUILD)/bench-copias.md
	python3 -B bench/terminal.py $(BENCH_BUILD)/src/torvenia $(TERMINAL_ARGS)

# The message catalogue after a change of the tools' messages: po/torvenia.pot
# extracted afresh and merged into po/es.po, whose new entries are then to
# be translated (the test catalogue_translates_every_message lists them).
po:
	scripts/po.sh update

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails on any tracked C++ file that `make format` would change.
format-check:
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
