# The two set-up commands of the README:
#   make run   - install what is missing, build, start the game
#   make test  - install what is missing, build with sanitizers, run every test
# Others: make bench (release benchmarks), make tsan (threaded tests and the
# object collectors' tests under ThreadSanitizer), make fuzz-check (each fuzz
# target once over its corpus), make fuzz (fuzzing for FUZZ_SECONDS a target).
#
# Two builds: build/release is g++ 12 with optimisation, the runner a player
# gets; build/test is clang with the address and undefined-behaviour checks,
# and serves the tests and the fuzz targets alike (the engine carries the
# fuzzer's coverage hooks, the tests link it without libFuzzer).

JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja
RELEASE_DIR := build/release
TEST_DIR := build/test
TSAN_DIR := build/tsan
TSAN_TESTS ?= Thread|FullCollector|Collectors/|Generational
TEST_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1

.PHONY: deps run build test test-build tsan bench fuzz fuzz-check clean

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF -DENGINE_PCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The build packs Ashen Drift's game data next to the runner.
run: build
	$(RELEASE_DIR)/runner -game $(RELEASE_DIR)/ashen/game.ios $(if $(DISPLAY)$(WAYLAND_DISPLAY),,-headless) $(ARGS)

# A build folder configured earlier with another compiler is configured
# afresh (CMake cannot switch compilers inside one cache).
test-build: deps
	@if [ -f $(TEST_DIR)/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' $(TEST_DIR)/CMakeCache.txt; then \
	  echo "$(TEST_DIR) was configured with another compiler: configuring it afresh for clang"; \
	  rm -rf $(TEST_DIR)/CMakeCache.txt $(TEST_DIR)/CMakeFiles; fi
	cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
	  -DENGINE_SANITIZE=ON -DENGINE_FUZZ=ON -DENGINE_PCH=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

test: test-build
	cd $(TEST_DIR) && $(TEST_ENV) ctest -j $(JOBS) --output-on-failure --timeout 600

tsan: deps
	cmake -S . -B $(TSAN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DENGINE_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && ctest -j $(JOBS) --output-on-failure -R '$(TSAN_TESTS)'

bench: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF -DENGINE_BENCH=ON -DENGINE_PCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@for b in $(RELEASE_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build

# Runs every fuzz target once over its committed corpus in
# fuzz/corpus/<target>/: no new fuzzing time. Fails when a target does not
# build, has no corpus, or an input crashes, leaks or times out.
fuzz-check: test-build
	$(TEST_ENV) scripts/fuzz-corpus $(TEST_DIR)/fuzz

FUZZ_SECONDS ?= 600
FUZZ_WORK := $(TEST_DIR)/fuzz-work
# Runs each libFuzzer target for FUZZ_SECONDS, starting from the committed
# corpus in fuzz/corpus/<target>/. The corpus is copied into the build folder
# first, so the committed one stays as it is.
fuzz: test-build
	@for f in $(TEST_DIR)/fuzz/fuzz_*; do name=$$(basename $$f); echo "== $$f"; \
	  mkdir -p $(FUZZ_WORK)/$$name; \
	  if [ -d fuzz/corpus/$$name ]; then cp -R fuzz/corpus/$$name/. $(FUZZ_WORK)/$$name/; fi; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -timeout=30 -rss_limit_mb=2048 -artifact_prefix=$(FUZZ_WORK)/ \
	    $(FUZZ_WORK)/$$name || exit 1; done
