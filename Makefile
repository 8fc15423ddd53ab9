# The two commands of the README. Everything else is a developer convenience.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps build install
PREFIX ?= /usr/local

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/ui/vrix-converter

test: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The program, its resources, desktop entry, icon and file-manager actions under PREFIX
# (DESTDIR is honoured for staging).
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)
	-@command -v update-desktop-database >/dev/null && [ -z "$(DESTDIR)" ] && \
		update-desktop-database -q $(PREFIX)/share/applications || true
	-@command -v gtk-update-icon-cache >/dev/null && [ -z "$(DESTDIR)" ] && \
		gtk-update-icon-cache -q -t $(PREFIX)/share/icons/hicolor || true

# Sanitizer and fuzzing builds, each in a folder of its own. Suppressions (third-party
# libraries only) live in tests/sanitizers/.
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
SANITIZER_FILES = $(CURDIR)/tests/sanitizers
# ThreadSanitizer runs the test programs that exercise code on several threads: output-name
# reservations, the translation memo, the batch runner, and every test that starts threads.
TSAN_TEST_TARGETS = $(shell grep -lE 'std::thread|std::async|QThread|QtConcurrent|PathReservations|Batch' \
	tests/*/*_test.cpp tests/ui/*/*_test.cpp | sed -E 's|^tests/([a-z/]+)/([a-z_0-9]+)\.cpp$$|\1_\2|; s|/|_|g')
# Every test of those programs, chosen from the same list. ctest names a GoogleTest case
# Suite.Case, and has the cases only of the programs built (the others stand as one
# <program>_NOT_BUILT, without a dot); an application or interface program is one test named
# after it, registered whether built or not, so those are named.
TSAN_SESSION_TARGETS = $(filter app_% ui_%,$(TSAN_TEST_TARGETS))
EMPTY :=
SPACE := $(EMPTY) $(EMPTY)
TSAN_TEST_PATTERN = \.|^($(subst $(SPACE),|,$(strip $(TSAN_SESSION_TARGETS))))$$

.PHONY: asan tsan fuzz

# AddressSanitizer + UndefinedBehaviorSanitizer over every test: model, platform, engine,
# localization, application and interface (offscreen, the D-Bus ones on a session bus of their
# own, as tests/CMakeLists.txt sets up). Only the test programs and the helpers they start are
# built: not the application, the screenshot program or the benchmarks.
asan: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRIX_SANITIZE=address \
		-DVRIX_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS) --target vrix_tests
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(SANITIZER_FILES)/lsan.supp:print_suppressions=0 \
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

# ThreadSanitizer over the tests that run code on several threads at once.
tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRIX_SANITIZE=thread \
		-DVRIX_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TEST_TARGETS)
	G_SLICE=always-malloc TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(SANITIZER_FILES)/tsan.supp \
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) \
		-R '$(TSAN_TEST_PATTERN)'

# libFuzzer targets built by clang in their own folder; each runs FUZZ_SECONDS.
fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRIX_FUZZ=ON -DVRIX_BUILD_UI=OFF -DVRIX_BUILD_TESTS=OFF \
		-DVRIX_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	FUZZ_JOBS=$(FUZZ_JOBS) tests/fuzz/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)
