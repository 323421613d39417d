# The two commands a newcomer needs; each installs what is missing first.
.PHONY: run run32 test bench fuzz
SHELL := /bin/bash

test:
	@scripts/deps
	@scripts/test

run:
	@scripts/deps
	@scripts/build win64
	@scripts/run

# The shipped 32-bit file, in the WOW64 world (made once under build/; slower: CPU emulation).
run32:
	@scripts/deps
	@scripts/build win32
	@scripts/run32

# Figures against their targets (bench/run); not a test.
bench:
	@scripts/deps
	@scripts/build win32 win64
	@bench/run

# Each libFuzzer target for FUZZ_SECONDS (default 60) seconds; installs clang itself.
fuzz:
	@fuzz/run
