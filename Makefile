# The two commands of the README: `make run` and `make test`.
# Both install what is missing first, then build incrementally.

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test sanitize bench package build deps-run deps-test clean format

run: deps-run
	@$(MAKE) --no-print-directory build
	./$(BUILD)/patamoko

test: deps-test
	@$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps-test
	@$(MAKE) --no-print-directory build BUILD=build-sanitize \
		CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATAMOKO_SANITIZE=ON"
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# Start-up, memory, idle CPU and the cost of a turn; figures, not tests.
bench: deps-test
	@$(MAKE) --no-print-directory build
	cmake --build $(BUILD) --target bench-run

# The .deb for Debian 12.
package: deps-test
	@$(MAKE) --no-print-directory build
	cmake --build $(BUILD) --target package

build:
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

deps-run:
	@tools/install-deps.sh run

deps-test:
	@tools/install-deps.sh test

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf $(BUILD) build-sanitize
