# make run: set up, build and run Marlow.  make test: set up, build and run every test.
BUILD ?= build
JOBS ?= 2

.PHONY: setup configure build run test test-asan test-tsan bench fuzz clean

setup:
	@bash tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/bin/marlow $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@bash bench/run.sh $(BUILD)

fuzz: setup
	@bash tools/fuzz.sh

test-asan: setup
	@bash tools/sanitize.sh asan

test-tsan: setup
	@bash tools/sanitize.sh tsan

clean:
	rm -rf $(BUILD)
