# Thin front end over the CMake presets.
PRESETS := dev asan fuzz

.PHONY: test demo bootstrap clean

test: bootstrap
	@set -e; for p in $(PRESETS); do \
	  cmake --preset $$p && \
	  cmake --build --preset $$p && \
	  ctest --preset $$p; \
	done

# The example host validates the sample database, with a progress bar on stderr.
demo: bootstrap
	@cmake --preset dev >/dev/null && cmake --build --preset dev --target kelcheck
	build/dev/examples/kelcheck --progress --schema examples/kel.xsd examples/sample/plant.kelproj

# The benchmarks (Release), each figure with its ratio to its floor.
.PHONY: bench
bench: bootstrap
	@cmake --preset bench && cmake --build --preset bench
	build/bench/bench/kelbench

# Fuzzing under ASan and UBSan: each target runs FUZZ_RUNS executions shared among
# FUZZ_JOBS parallel jobs, from its seeds (fuzz/corpus/<target>) and from what earlier
# runs found (build/fuzz/corpus/<target>, where new inputs go). The jobs' logs and any
# crash input land in build/fuzz/run/<target>/. make test runs the short ctest runs.
FUZZ_TARGETS := decodeuri projectfile datafile
FUZZ_RUNS := 1000000
FUZZ_JOBS := $(shell nproc)
FUZZ_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: fuzz
fuzz: bootstrap
	@cmake --preset fuzz && cmake --build --preset fuzz
	@set -e; for t in $(FUZZ_TARGETS); do \
	  target=$(CURDIR)/build/fuzz/fuzz/$${t}_fuzzer; run=$(CURDIR)/build/fuzz/run/$$t; \
	  corpus=$(CURDIR)/build/fuzz/corpus/$$t; seeds=$(CURDIR)/fuzz/corpus/$$t; \
	  mkdir -p $$run $$corpus; rm -f $$run/fuzz-*.log; start=$$(date +%s); \
	  echo "fuzz: $$t: $(FUZZ_RUNS) executions in $(FUZZ_JOBS) jobs"; \
	  (cd $$run && env $(FUZZ_ENV) $$target -jobs=$(FUZZ_JOBS) -workers=$(FUZZ_JOBS) \
	    -runs=$$(( ($(FUZZ_RUNS) + $(FUZZ_JOBS) - 1) / $(FUZZ_JOBS) )) -max_len=4096 -timeout=30 \
	    -print_final_stats=1 $$corpus $$seeds >/dev/null 2>&1) || \
	    { grep -h -A30 "ERROR\|fuzz check failed" $$run/fuzz-*.log; \
	      echo "fuzz: $$t failed; logs and crash inputs in $$run"; exit 1; }; \
	  runs=$$(awk '/number_of_executed_units/ { n += $$2 } END { print n }' $$run/fuzz-*.log); \
	  echo "fuzz: $$t: $$runs executions in $$(( $$(date +%s) - start )) s"; \
	  env $(FUZZ_ENV) $$target -runs=0 $$corpus $$seeds 2>&1 | grep INITED; \
	done

bootstrap:
	@scripts/bootstrap

clean:
	rm -rf build
