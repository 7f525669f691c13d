#!/bin/sh
# Builds the first engine's libFuzzer target with clang straight from the sources and runs it for
# a bounded time. Usage: run-fuzzer.sh <source root> <work folder> <seconds>
set -eu
root=$1 work=$2 seconds=$3
. "$root/tests/fuzz/clang-fuzzer.sh"
sources=$(ls "$root"/engine/ip/*.cpp "$root"/engine/ip/*/*.cpp "$root"/engine/common/*.cpp \
  "$root"/platform/win/*.cpp "$root"/platform/profile/*.cpp "$root"/platform/registry/*.cpp \
  "$root"/platform/module/*.cpp)
"$clang" $flags "$root/tests/fuzz/engineip/EngineIpFuzz.cpp" $sources -ldl -lpthread \
  -o "$work/EngineIpFuzz"
corpus="$work/corpus"
mkdir -p "$corpus"
"$work/EngineIpFuzz" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=512 -len_control=0 "$corpus"
