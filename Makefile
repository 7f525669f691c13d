# Thin wrappers over scripts/: each target installs what is missing first.
.PHONY: all build run test bench deps clean

all: build

deps:
	bash scripts/install-deps

build: deps
	bash scripts/build

run: deps
	bash scripts/run

test: deps
	bash scripts/test

bench: deps
	bash scripts/bench

clean:
	rm -rf build build-asan build-bench
