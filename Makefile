# The two commands of the README: `make run` and `make test`.
# Both install what is missing first, then build incrementally.

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

# `make run` needs only the game's own packages: a tree it configures first
# leaves the tests out. `make test` turns them on (once) and requires every
# suite's tools, which it installs itself.
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
TESTS_ON = grep -q '^PATAMOKO_BUILD_TESTS:BOOL=ON$$' $(BUILD)/CMakeCache.txt 2>/dev/null

.PHONY: run test sanitize bench package build deps-run deps-test clean format \
	windows test-windows deps-windows bench-windows web run-web test-web deps-web deps-test-web

run: deps-run
	@[ -f $(BUILD)/build.ninja ] || $(CONFIGURE) -DPATAMOKO_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target patamoko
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
# The browser build's part runs on its site.
bench: deps-test deps-test-web
	@$(MAKE) --no-print-directory build
	@$(MAKE) --no-print-directory web
	PATAMOKO_WEB_SITE=$(abspath $(WEB_BUILD))/site cmake --build $(BUILD) --target bench-run
	@if [ -f $(WINDOWS_BUILD)/build.ninja ]; then \
		cmake --build $(WINDOWS_BUILD) --target bench-windows-run; \
	else echo "bench: no Windows build; make bench-windows measures the Windows program too"; fi

# The Windows part: the game's first frame under Wine against a bare Win32
# program's (the Linux build's bench renders the frame they both show).
bench-windows: windows
	@$(MAKE) --no-print-directory build
	cmake --build $(WINDOWS_BUILD) --target bench-windows-run

# The .deb for Debian 12.
package: deps-test
	@$(MAKE) --no-print-directory build
	cmake --build $(BUILD) --target package

# Everything, tests included.
build:
	@([ -f $(BUILD)/build.ninja ] && $(TESTS_ON)) || \
		$(CONFIGURE) -DPATAMOKO_BUILD_TESTS=ON -DPATAMOKO_REQUIRE_ALL_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# The game for Windows, cross-built with MinGW on the Windows API alone (no
# toolkit), and its tests under Wine.
WINDOWS_BUILD ?= build-windows

# The Linux build's host tools first: they pack the pictures for Windows.
windows: deps-windows
	@[ -f $(BUILD)/build.ninja ] || $(CONFIGURE) -DPATAMOKO_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target patamoko-pack
	@cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DPATAMOKO_LINUX_BUILD=$(abspath $(BUILD)) \
		-DPATAMOKO_BUILD_TESTS=ON -DPATAMOKO_REQUIRE_ALL_TESTS=ON >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The Linux build is what the Windows window is compared with.
test-windows: windows deps-test
	@$(MAKE) --no-print-directory build
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

# The game in a browser: the Linux tree prepares the pictures (its
# web-pictures target), emscripten builds the site into build-web/site/.
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
# Debian's emcc runs on Debian's Node.js modules, also where the node on
# PATH is another one.
WEB_ENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}

web: deps-web
	@[ -f $(BUILD)/build.ninja ] || $(CONFIGURE) -DPATAMOKO_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target web-pictures
	@[ -f $(WEB_BUILD)/build.ninja ] || $(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja \
		-DCMAKE_BUILD_TYPE=Release -DPATAMOKO_LINUX_BUILD=$(abspath $(BUILD)) >/dev/null
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the site on this machine only.
run-web: web
	@echo "The game: http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C ends)"
	cd $(WEB_BUILD)/site && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The browser tests, in headless Chromium, against the Linux build's frames
# and solver.
test-web: deps-test-web
	@$(MAKE) --no-print-directory web
	cmake --build $(BUILD) -j $(JOBS) --target bench-frames patamoko-solve
	ctest --test-dir $(WEB_BUILD) --output-on-failure -j $(JOBS)

deps-web:
	@tools/install-deps.sh web

deps-test-web:
	@tools/install-deps.sh test-web

deps-run:
	@tools/install-deps.sh run

deps-test:
	@tools/install-deps.sh test

deps-windows:
	@tools/install-deps.sh windows

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf $(BUILD) build-sanitize $(WINDOWS_BUILD) $(WEB_BUILD)
