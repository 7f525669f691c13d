#!/bin/sh
# Builds the hive text libFuzzer target with clang straight from the sources and runs it for a
# bounded time over its seed corpus. Usage: run-fuzzer.sh <source root> <work folder> <seconds>
set -eu
root=$1 work=$2 seconds=$3
. "$root/tests/fuzz/clang-fuzzer.sh"
"$clang" $flags "$root/tests/fuzz/registry/HiveTextFuzz.cpp" "$root/platform/registry/HiveText.cpp" \
  -o "$work/HiveTextFuzz"
corpus="$work/corpus"
mkdir -p "$corpus"
cp "$root/tests/data/fuzz/registry/"* "$corpus/"
"$work/HiveTextFuzz" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=65536 "$corpus"
