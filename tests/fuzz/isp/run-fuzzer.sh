#!/bin/sh
# Builds the engine's libFuzzer target with clang straight from the sources and runs it for a
# bounded time. Usage: run-fuzzer.sh <source root> <work folder> <seconds>
set -eu
root=$1 work=$2 seconds=$3
. "$root/tests/fuzz/clang-fuzzer.sh"
sources=""
for f in "$root"/engine/isp/*.cpp "$root"/engine/common/*.cpp \
         "$root"/platform/win/*.cpp "$root"/platform/profile/*.cpp "$root"/platform/module/*.cpp; do
  case "$f" in */IspExports.cpp) continue ;; esac
  sources="$sources $f"
done
# shellcheck disable=SC2086
"$clang" $flags "$root/tests/fuzz/isp/IspEngineFuzz.cpp" $sources -ldl -lpthread -o "$work/IspEngineFuzz"
corpus="$work/corpus"
mkdir -p "$corpus"
"$work/IspEngineFuzz" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=4096 "$corpus"
