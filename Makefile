# make run: set up, build and run Marlow.  make test: set up, build and run every test.
BUILD ?= build
JOBS ?= 2

.PHONY: setup configure build run test test-tsan bench clean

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

# The video engine's tests built with ThreadSanitizer in a build folder of their own; not part
# of `make test`. Qt, OpenAL and FFmpeg are not instrumented: tools/tsan.supp quiets what
# happens inside them.
TSAN_BUILD ?= build-tsan
TSAN_FLAGS = -fsanitize=thread -g
test-tsan: setup
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target viewers_tests viewers_wave_tests
	@cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 suppressions=$(CURDIR)/tools/tsan.supp" \
		ctest -R '^viewers_' --output-on-failure

bench: build
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
