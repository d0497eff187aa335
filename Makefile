# The two commands of the README; everything else is set up by them.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

# Compiler warnings are errors in CI (.ci/run sets CI=true) and only there: a
# newer compiler's new warning must not stop a user's make run. WERROR=ON or
# OFF chooses by hand. Every build below passes it, so a build folder follows
# the latest command.
WERROR ?= $(if $(filter true 1,$(CI)),ON,OFF)
CMAKE_FLAGS = -G Ninja -DKVX_WERROR=$(WERROR)

.PHONY: deps configure build build-run test test-asan test-tsan fuzz bench run clean

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Everything: Korvex, Quelva Mendar, the generator, every test program, the
# fuzz harnesses' test build and the benchmarks.
build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what make run starts: Korvex and the sample season generator.
build-run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target korvex_app_program korvex_tools_program

test: build
	@cd $(BUILD) && ctest --output-on-failure --timeout 900 -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DKVX_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --timeout 900 -j $(JOBS)

# The searches that run on several threads, under ThreadSanitizer: the engine's
# sameness tests (every evaluator, kernel and thread count against the
# straight search) and its run tests, and the tester's Progress mailbox, whose
# search side takes no lock.
TSAN_BUILD ?= build-tsan
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVX_SANITIZE_THREAD=ON >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target korvex_engine_tests korvex_tester_core_tests
	@TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/engine/korvex_engine_tests --gtest_filter='Sameness*:Run*'
	@TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/windows/tester/core/korvex_tester_core_tests --gtest_filter='TesterMailbox*'

# Every reader of outside data under libFuzzer with ASan and UBSan, each for
# FUZZ_TIME seconds (make fuzz FUZZ_TIME=600); a harness that fails fails the run.
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 20
fuzz: deps
	@CXX=clang++ cmake -S fuzz -B $(FUZZ_BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@bash tools/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_TIME)

# A sample program folder with three generated seasons and a formula (kept
# between runs; remove sample/ for fresh ones), then Korvex on it. The display
# is checked before the build, so that a machine without one learns it at once.
SAMPLE ?= sample
run:
	@bash tools/run-sample.sh --check-display
	@$(MAKE) --no-print-directory build-run
	@bash tools/run-sample.sh $(BUILD) $(SAMPLE)

bench: build
	@$(BUILD)/bench/korvex_bench --benchmark_min_time=0.2

# Every build folder the targets above make; sample/ holds the user's seasons
# and formulas and stays.
clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
