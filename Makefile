# Set-up commands: `make` builds, `make test` runs every test, `make demo` runs the sample.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test demo asan tsan bench fuzz aarch64 expected layers docs-check clean

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build -j $(JOBS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

# The sample needs the executable alone: the tests and fuzz replayers are left to `make test`.
demo:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build -j $(JOBS) --target zevan
	cd examples && ../build/zevan -R demo.par

asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZEVAN_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer on what runs on several threads: the pool, the beside thread and the team,
# the kernels' tests that compare thread counts, the protocol cases run on one thread and on
# all, and every test that reads a pipe, so runs a pipe's copying thread beside the readings of
# its copy: the unit tables' and the readers' (PipesNamedAsFiles, InputsReadInOrder, PipeCopy,
# the rows read ahead of WhateverTheThreads), and the runs that read a named pipe or a pipe on
# their input (read_once, run_files, stopped_runs). starved_runs reads one too, but under limits
# of address space that a sanitized executable cannot start in.
# Which tests read a pipe: grep -lE 'mkfifo|::pipe\(|/dev/(stdin|fd/)' tests -r
# A run stopped by a signal ends without joining a pipe's copying thread, by design (the process
# ends at once): the sanitizer is not to count that thread as leaked.
TSAN_TESTS ?= Threads\.|Beside|ThreadCount|Whatever(The)?Threads|BandReduction|same_bytes_any_thread_count|PipeCopy|InputsReadInOrder|PipesNamedAsFiles|monitor\.(read_once|run_files|stopped_runs)
tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEVAN_TSAN=ON >/dev/null
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 report_thread_leaks=0" ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZEVAN_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	for b in build-bench/bench/bench_*; do $$b; done

# Fuzzing (clang with libFuzzer): builds the targets of fuzz/ and runs each for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
# The card-value driver (fuzz/card_values.sh) runs the sanitizer build's zevan on the protocol
# cases with one card value at an extreme at a time, for CARD_FUZZ_SECONDS.
CARD_FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?= format format_runs free_form cards liste tables_text tables_binary protocol transport portable spreadsheet hierarchy sysin interface_transport interface_spreadsheet interface_spad interface_sas603 observations
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZEVAN_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	for t in $(FUZZ_TARGETS); do fuzz/run.sh $$t $(FUZZ_SECONDS) || exit 1; done
	fuzz/card_values.sh build-fuzz/zevan $(CARD_FUZZ_SECONDS)

# The protocol cases on 64-bit ARM: the executable cross-built with Debian's
# g++-aarch64-linux-gnu and run under qemu-aarch64 (qemu-user) must give the same bytes.
aarch64:
	cmake -S . -B build-aarch64 -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake >/dev/null
	cmake --build build-aarch64 -j $(JOBS) --target zevan zevan_test
	tests/cross/run_protocols.sh build-aarch64 qemu-aarch64 /usr/aarch64-linux-gnu $(JOBS)

# Writes the expected outputs of protocol cases from a run with the fixed clock, for review
# with `git diff`: `make expected CASES="ancorr_listing regqox_table"` (every case if empty).
CASES ?=
expected:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build -j $(JOBS) --target zevan zevan_test
	@cd tests/protocols && for c in $${CASES:-$$(ls -d */ | tr -d /)}; do \
	  ZEVAN_EXPECTED=write bash run_case.sh $(CURDIR)/build/zevan $(CURDIR)/build/tests/zevan_test $$PWD/$$c \
	    || echo "$$c: see above"; done

# The layers of src/, without a build: a configure of every configuration the project builds
# into build-layers/ gives CMake's links and compile commands, the preprocessor alone reads
# every source of src/; every declared link is an intended edge of src/layers.txt, no link
# goes round the graph by a flag, and every include, whatever the conditions it sits under,
# keeps to the declared links.
layers:
	bash tests/libraries/layers.sh . build-layers

# The card and keyword tables of docs/ against the programs' plans and labels, without a build:
# the check is compiled from those headers alone into build-docs/ (also run by `make test`),
# again only when its source, its build or a header it reads changes (build-docs/check_cards.d).
docs-check: build-docs/check_cards
	build-docs/check_cards .
build-docs/check_cards: tests/docs/cards/check_cards.cc tests/docs/cards/build.sh
	bash tests/docs/cards/build.sh $(CXX) . $@
-include build-docs/check_cards.d

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz build-aarch64 build-layers build-docs
