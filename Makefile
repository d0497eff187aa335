# The two commands of the README; everything else is set up by them.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: deps configure build test test-asan bench run clean

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVX_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# A sample program folder with three generated seasons and a formula (kept
# between runs; remove sample/ for fresh ones), then Korvex on it. The display
# is checked before the build, so that a machine without one learns it at once.
SAMPLE ?= sample
run:
	@bash tools/run-sample.sh --check-display
	@$(MAKE) --no-print-directory build
	@bash tools/run-sample.sh $(BUILD) $(SAMPLE)

bench: build
	@$(BUILD)/bench/korvex_bench --benchmark_min_time=0.2

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
