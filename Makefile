# Thin wrappers over scripts/: each target installs what is missing first.
.PHONY: all build run test fuzz bench deps clean

all: build

deps:
	bash scripts/install-deps

build: deps
	bash scripts/build

run: deps
	bash scripts/run

test: deps
	bash scripts/test

# Every fuzz program for a minute (FUZZ_SECONDS to change), apart from the suite's short runs.
fuzz: deps
	bash scripts/fuzz

bench: deps
	bash scripts/bench

clean:
	rm -rf build build-asan build-bench
