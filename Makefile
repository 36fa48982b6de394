# palette-demo: the two commands are `make run` and `make test`; both set
# up what they need on a Debian machine.
BUILD := build
JOBS := $(shell nproc 2>/dev/null || echo 2)
ENSURE := sh scripts/ensure-packages.sh

BUILD_PACKAGES := cmake g++ make pkg-config libpng-dev libgtest-dev libbenchmark-dev
OPTIONAL_PACKAGES := libsdl2-dev libwebp-dev libgif-dev
TEST_PACKAGES := tmux xvfb xauth xdotool dosbox

.PHONY: all build run test bench deps test-deps clean

all: build

deps:
	@$(ENSURE) $(BUILD_PACKAGES)
	@$(ENSURE) --optional $(OPTIONAL_PACKAGES)

test-deps: deps
	@$(ENSURE) --optional $(TEST_PACKAGES)

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/palette-demo

test: test-deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	sh bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
