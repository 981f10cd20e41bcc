# make run: set up, build and run Marlow.  make test: set up with the test peers, build and run
# every test.
BUILD ?= build
JOBS ?= 2

.PHONY: setup setup-test setup-package configure build build-only run test test-asan test-tsan bench fuzz package clean

# What building and running needs; setup-test adds the test peers.
setup:
	@bash tools/setup.sh

setup-test:
	@bash tools/setup.sh --test

setup-package:
	@bash tools/setup.sh --package

build-only:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: setup
	@$(MAKE) --no-print-directory build-only

run: build
	@$(BUILD)/bin/marlow $(ARGS)

test: setup-test
	@$(MAKE) --no-print-directory build-only
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: setup-test
	@$(MAKE) --no-print-directory build-only
	@bash bench/run.sh $(BUILD)

fuzz: setup-test
	@bash tools/fuzz.sh

test-asan: setup-test
	@bash tools/sanitize.sh asan

test-tsan: setup-test
	@bash tools/sanitize.sh tsan

# A .deb of the program, its resources, icon and desktop entry: apt install ./marlow_*.deb
package: setup-package
	@$(MAKE) --no-print-directory build-only
	@cd $(BUILD) && cpack -G DEB && cp marlow_*.deb ..

clean:
	rm -rf $(BUILD)
