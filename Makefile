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
# between runs; remove sample/ for fresh ones), then Korvex on it.
SAMPLE ?= sample
run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
	  echo "make run: Korvex is a desktop program and no display was found (DISPLAY is not set)." >&2; \
	  echo "Run it from a desktop session, or on a virtual display: xvfb-run -a make run" >&2; \
	  exit 1; fi
	@mkdir -p $(SAMPLE)
	@ls $(SAMPLE)/*.kvx >/dev/null 2>&1 || $(BUILD)/bin/kvx-gen-seasons $(SAMPLE) 1999 3
	@test -f $(SAMPLE)/Korvex.ini || printf '[Korvex]\r\nYear to Load=3\r\n' > $(SAMPLE)/Korvex.ini
	@# A formula to start from, so that a first prediction is not 0.0 to 0.0.
	@ls $(SAMPLE)/*.fla >/dev/null 2>&1 || printf '3,1,20,1,50,50,4,60,40,1,4,0,0,0,0,0,0,0,0,0,0\r\n' > $(SAMPLE)/default.fla
	KORVEX_HOME=$(abspath $(SAMPLE)) $(BUILD)/bin/Korvex

bench: build
	@$(BUILD)/bench/korvex_bench --benchmark_min_time=0.2

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
