# The two commands of the README; everything else is set up by them.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: deps configure build test test-asan fuzz bench run clean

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
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

# Every reader of outside data under libFuzzer with ASan and UBSan, each for
# FUZZ_TIME seconds (make fuzz FUZZ_TIME=600); a harness that fails fails the run.
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 20
fuzz: deps
	@CXX=clang++ cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@bash tools/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_TIME)

# A sample program folder with three generated seasons (kept between runs; remove
# sample/ for fresh ones), then Korvex on it.
SAMPLE ?= sample
run: build
	@mkdir -p $(SAMPLE)
	@ls $(SAMPLE)/*.kvx >/dev/null 2>&1 || $(BUILD)/bin/kvx-gen-seasons $(SAMPLE) 1999 3
	@test -f $(SAMPLE)/Korvex.ini || printf '[Korvex]\r\nYear to Load=3\r\n' > $(SAMPLE)/Korvex.ini
	KORVEX_HOME=$(abspath $(SAMPLE)) $(BUILD)/bin/Korvex

bench: build
	@$(BUILD)/bench/korvex_bench --benchmark_min_time=0.2

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
