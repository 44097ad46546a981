# The whole set-up: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
# ASAN_LEAKS=1 also checks for leaks (slower: full stacks are needed to tell glib's own allocation apart).
ASAN_LEAKS ?= 0
# SIGBUS is left to the program: its frame copy catches the bus errors of a file cut short itself.
ASAN_RUN_OPTIONS = $(if $(filter 1,$(ASAN_LEAKS)),detect_leaks=1:fast_unwind_on_malloc=0,detect_leaks=0):handle_sigbus=0
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test e2e e2e-app bench asan fuzz clean format

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	bash scripts/run.sh $(BUILD_DIR)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The camera extension against the real v4l2loopback driver and real clients, in a virtual machine (tests/e2e/);
# then the whole application in the same machine (E2E_APP below).
e2e: build
	bash scripts/install-deps.sh e2e
	bash tests/e2e/run-e2e.sh $(BUILD_DIR)
	$(E2E_APP)

# The whole application in the same virtual machine, on a desktop of its own (tests/e2e/guest-app.sh). IvyBridge:
# QEMU 7.2's TCG computes some AVX2 gathers wrongly, and the application's pixel loops use them (x2apic and the TSC
# deadline timer are left out: TCG has neither).
E2E_APP = E2E_CPU=IvyBridge,-x2apic,-tsc-deadline E2E_ROOT=switch E2E_MEMORY=3072 E2E_BOOT_LIMIT=180 \
  E2E_RUN_LIMIT=1200 bash tests/e2e/run-e2e.sh $(BUILD_DIR) tests/e2e/guest-app.sh
e2e-app: build
	bash scripts/install-deps.sh e2e
	$(E2E_APP)

bench: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	bash scripts/run-benchmarks.sh $(BUILD_DIR)

# Optimized as the normal build, asserts kept: tests compare vector loops whose multiply-adds only the optimizer
# fuses. The frame-cadence tests render against a pump in real time, so they run after the rest, on their own.
ASAN_ENV = ASAN_OPTIONS=$(ASAN_RUN_OPTIONS) LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt \
  UBSAN_OPTIONS=print_stacktrace=1
asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O2" \
	  "-DCMAKE_C_FLAGS_DEBUG=-g -O2" -DVIDLARK_SANITIZE=ON -DVIDLARK_BENCH=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)
	$(ASAN_ENV) ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) -E '^FrameCadenceTest\.'
	$(ASAN_ENV) ctest --test-dir $(ASAN_DIR) --output-on-failure -R '^FrameCadenceTest\.'

# Each fuzz target for FUZZ_SECONDS; new inputs go to $(FUZZ_DIR)/corpus, crashes to $(FUZZ_DIR)/artifacts.
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DVIDLARK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	bash scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
