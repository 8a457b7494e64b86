# The two set-up commands of the README:
#   make run   - install what is missing, build, start the game
#   make test  - install what is missing, build with sanitizers, run every test
# Others: make bench (release benchmarks), make tsan (threaded tests under ThreadSanitizer).

JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja
RELEASE_DIR := build/release
TEST_DIR := build/test
TSAN_DIR := build/tsan
TSAN_TESTS ?= Thread

.PHONY: deps run build test tsan bench fuzz fuzz-check clean

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The build packs Ashen Drift's game data next to the runner.
run: build
	$(RELEASE_DIR)/runner -game $(RELEASE_DIR)/ashen/game.ios $(if $(DISPLAY)$(WAYLAND_DISPLAY),,-headless) $(ARGS)

test: deps
	cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DENGINE_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j $(JOBS) --output-on-failure --timeout 600

tsan: deps
	cmake -S . -B $(TSAN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DENGINE_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && ctest -j $(JOBS) --output-on-failure -R '$(TSAN_TESTS)'

bench: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF -DENGINE_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@for b in $(RELEASE_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build

FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 600
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS,
# starting from the committed corpus in fuzz/corpus/<target>/. The corpus is
# copied into the build folder first, so the committed one stays as it is.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DENGINE_TESTS=OFF -DENGINE_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@for f in $(FUZZ_DIR)/fuzz/fuzz_*; do name=$$(basename $$f); echo "== $$f"; \
	  mkdir -p $(FUZZ_DIR)/corpus/$$name; \
	  if [ -d fuzz/corpus/$$name ]; then cp -R fuzz/corpus/$$name/. $(FUZZ_DIR)/corpus/$$name/; fi; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -timeout=30 -rss_limit_mb=2048 $(FUZZ_DIR)/corpus/$$name || exit 1; done

# Builds the fuzz targets with clang and runs each once over its committed
# corpus, without new fuzzing: a target that no longer builds, has no
# corpus, or crashes, leaks or times out on a committed input fails.
fuzz-check: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DENGINE_TESTS=OFF -DENGINE_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@for f in $(FUZZ_DIR)/fuzz/fuzz_*; do name=$$(basename $$f); \
	  if [ ! -d fuzz/corpus/$$name ]; then echo "$$name: no corpus in fuzz/corpus/$$name"; exit 1; fi; \
	  echo "== $$name over $$(ls fuzz/corpus/$$name | wc -l) inputs"; \
	  $$f -runs=0 -timeout=30 -rss_limit_mb=2048 fuzz/corpus/$$name > $(FUZZ_DIR)/$$name.log 2>&1 \
	    || { tail -40 $(FUZZ_DIR)/$$name.log; exit 1; }; done
