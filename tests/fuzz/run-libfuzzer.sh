#!/bin/sh
# Builds one libFuzzer target with clang straight from its sources and runs it for a bounded time
# over a copy of its seed corpus. Exit code 77 when clang or its fuzzer runtime is missing.
# Usage: run-libfuzzer.sh <source root> <work folder> <seconds> <seed folder> <target> <sources...>
set -eu
root=$1 work=$2 seconds=$3 seeds=$4 target=$5
shift 5
clang=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$clang" ]; then
  echo "clang++ is not installed; $target skipped"
  exit 77
fi
mkdir -p "$work"
flags="-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -ffp-contract=off -I$root"
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    "$clang" $flags -x c++ - -o "$work/probe" 2>/dev/null; then
  echo "clang cannot build libFuzzer programs here (libclang-rt missing?); $target skipped"
  exit 77
fi
"$clang" $flags "$@" -o "$work/$target"
corpus="$work/corpus-$target"
mkdir -p "$corpus"
cp "$seeds/"* "$corpus/" 2>/dev/null || true
"$work/$target" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=65536 "$corpus"
