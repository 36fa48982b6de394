# palette-demo: the two commands are `make run` and `make test`; both set
# up what they need on a Debian machine.
BUILD := build
MAKEFLAGS += --no-print-directory
JOBS := $(shell nproc 2>/dev/null || echo 2)
ENSURE := sh scripts/ensure-packages.sh

BUILD_PACKAGES := cmake g++ make pkg-config python3 libpng-dev libgtest-dev console-setup-linux
OPTIONAL_PACKAGES := libsdl2-dev libwebp-dev libgif-dev libavformat-dev libavcodec-dev libavutil-dev
TEST_PACKAGES := tmux xvfb xauth xdotool dosbox valgrind python3 procps ffmpeg chromium firefox-esr xterm \
  desktop-file-utils lintian man-db dpkg-dev file binutils emscripten
# playwright-core drives chromium in the video playback and web page tests,
# puppeteer-core chromium and Firefox ESR in the page's layout cases, which
# check the page with axe-core; neither downloads a browser.
NODE_MODULES := playwright-core@1.66.1 puppeteer-core@26.3.0 axe-core@4.14.1
# `make deb` reads the shared libraries' packages with dpkg-shlibdeps.
DEB_PACKAGES := dpkg-dev file binutils
# `make install` copies the build to $(DESTDIR)$(PREFIX).
PREFIX ?= /usr/local
FUZZ_PACKAGES := clang libclang-rt-dev
FUZZ_SECONDS ?= 60
# The web page: Debian's emscripten, its JavaScript optimizer on Debian's
# node modules, its system libraries built once into a cache of the build.
WEB_PACKAGES := emscripten
WEB_ENV := NODE_PATH=/usr/share/nodejs EM_CACHE=$(abspath $(BUILD))/em-cache EM_FROZEN_CACHE= EMCC_CORES=$(JOBS)
# The DOS build needs only the host's compiler and binutils.
DOS_PACKAGES := cmake g++ binutils make
DOS_BUILD := $(BUILD)/dos

.PHONY: all build run test bench deps test-deps sanitize fuzz dos test-dos install deb web web-for-test clean

all: build

deps:
	@$(ENSURE) $(BUILD_PACKAGES)
	@$(ENSURE) --optional $(OPTIONAL_PACKAGES)

test-deps: deps
	@$(ENSURE) --optional $(TEST_PACKAGES)
	@sh scripts/ensure-node-modules.sh $(BUILD)/node $(NODE_MODULES)

# The configure step prints what the build has in it, and why a part is out;
# cmake's own progress lines are left out unless it fails.
CONFIGURE := sh scripts/configure.sh

build: deps
	@$(CONFIGURE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@cmake --build $(BUILD) -j $(JOBS)

# The demonstration's exit status is the last key's code: say it, rather
# than have make call it an error.
run: build
	@./$(BUILD)/palette-demo; status=$$?; printf '\n[palette-demo ended with status %s]\n' "$$status"

# Every test; then the unit tests and the headless program runs again under
# the sanitizers. The display tests (tmux, Xvfb) and DOSBox are left to the
# plain pass: an instrumented painter cannot keep a real-time picture in
# their time limits (its parts, the painter and the scaler, are unit tests).
# The web page is built for its browser test where emscripten is installed.
# The last line says how many tests skipped and which packages would run
# them, passed or failed (a pass that failed ends the target with its error).
RESULTS := $(abspath $(BUILD))/Testing/results.xml
SANITIZE_RESULTS := $(abspath $(BUILD)-sanitize)/Testing/results.xml
SKIPPED := python3 scripts/skipped-tests.py
test: test-deps build sanitize web-for-test
	@rm -f $(RESULTS) $(SANITIZE_RESULTS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --output-junit $(RESULTS) || \
	  { $(SKIPPED) $(RESULTS); exit 1; }
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS) -L '^(unit|program)$$' \
	  --output-junit $(SANITIZE_RESULTS) || { $(SKIPPED) $(RESULTS) $(SANITIZE_RESULTS); exit 1; }
	@$(SKIPPED) $(RESULTS) $(SANITIZE_RESULTS)

# The build the sanitizer pass runs, with ASan and UBSan.
sanitize: deps
	@$(CONFIGURE) -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALETTE_DEMO_SANITIZE=ON \
	  -DPALETTE_DEMO_BENCH=OFF
	@cmake --build $(BUILD)-sanitize -j $(JOBS)

fuzz: deps
	@$(ENSURE) $(FUZZ_PACKAGES)
	@$(CONFIGURE) -S . -B $(BUILD)-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALETTE_DEMO_SANITIZE=ON -DPALETTE_DEMO_FUZZ=ON \
	  -DPALETTE_DEMO_TESTS=OFF -DPALETTE_DEMO_BENCH=OFF
	@cmake --build $(BUILD)-fuzz -j $(JOBS)
	sh fuzz/run.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

# build/web/: the page (index.html, page.js, palette-demo.js, .wasm), from
# the same sources; open it through any static file server.
web:
	@$(ENSURE) $(WEB_PACKAGES)
	@$(WEB_ENV) emcmake cmake -S . -B $(BUILD)/web-build -DPALETTE_DEMO_PLATFORM=web -DCMAKE_BUILD_TYPE=Release \
	  -DPALETTE_DEMO_WEB_OUTPUT=$(abspath $(BUILD))/web >/dev/null
	@$(WEB_ENV) cmake --build $(BUILD)/web-build -j $(JOBS)
	@sh scripts/web-size.sh $(BUILD)/web

# The page for its browser test, where emscripten could be installed; the
# test skips, saying why, where it is not.
web-for-test:
	@if command -v em++ >/dev/null 2>&1; then $(MAKE) web; \
	  else echo "palette-demo: no emscripten: the web page is not built and its test skips" >&2; fi

# PALDEMO.COM: the same system sources for real-mode DOS.
dos:
	@$(ENSURE) $(DOS_PACKAGES)
	@$(CONFIGURE) -S . -B $(DOS_BUILD) -DPALETTE_DEMO_PLATFORM=dos -DCMAKE_BUILD_TYPE=Release
	@cmake --build $(DOS_BUILD) -j $(JOBS)
	@echo "$(DOS_BUILD)/PALDEMO.COM: $$(wc -c < $(DOS_BUILD)/PALDEMO.COM) bytes"

# PALDEMO.COM in DOSBox against the host build; also part of `make test`.
test-dos: test-deps build dos
	ctest --test-dir $(BUILD) -L '^dos$$' --output-on-failure

# The program, its manual page, the desktop entry and the icon.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# $(BUILD)/deb/palette-demo_VERSION_ARCH.deb, its dependencies from the
# shared libraries the program links.
deb: build
	@$(ENSURE) $(DEB_PACKAGES)
	cd $(BUILD) && cpack -G DEB

# Figures only: the build's own output is shown only when it fails.
bench: deps
	@log=$$(mktemp); { $(CONFIGURE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release && \
	  cmake --build $(BUILD) -j $(JOBS); } >$$log 2>&1 || { cat $$log; rm -f $$log; exit 1; }; rm -f $$log
	@sh bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz
