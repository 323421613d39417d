# The two commands a newcomer needs; each installs what is missing first.
.PHONY: run test
SHELL := /bin/bash

test:
	@scripts/deps
	@scripts/test

run:
	@scripts/deps
	@scripts/build win64
	@scripts/run
