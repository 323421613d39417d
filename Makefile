# The two commands a newcomer needs; each installs what is missing first.
.PHONY: run run32 test bench fuzz deb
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

# Figures against their targets (bench/offline-bench, then bench/run); not a test.
bench:
	@scripts/deps
	@scripts/build native win32 win64
	@status=0; bench/offline-bench || status=1; bench/run || status=1; exit $$status

# The Linux package of brennow-offline: build/native/brennow-offline_<version>_<arch>.deb. Builds only what the
# package holds (no test, no GoogleTest); cpack itself builds nothing.
deb:
	@scripts/deps
	@scripts/build --target brennow-offline-package native
	@cd build/native && cpack

# Each libFuzzer target for FUZZ_SECONDS (default 60) seconds; installs clang itself.
fuzz:
	@fuzz/run
