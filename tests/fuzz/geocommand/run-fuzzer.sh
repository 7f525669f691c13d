#!/bin/sh
# Builds the geotag command libFuzzer target with clang straight from the sources and runs it for a bounded
# time over its seed corpus. Usage: run-fuzzer.sh <source root> <work folder> <seconds>
set -eu
root=$1 work=$2 seconds=$3
. "$root/tests/fuzz/clang-fuzzer.sh"
if ! wx=$(wx-config --cxxflags base 2>/dev/null) || ! wxlibs=$(wx-config --libs base 2>/dev/null); then
  echo "wx-config is not installed; fuzzer skipped"
  exit 77
fi
"$clang" $flags $wx "$root/tests/fuzz/geocommand/GeoCommandFuzz.cpp" "$root/photo/GeoCommand.cpp" $wxlibs \
  -o "$work/GeoCommandFuzz"
corpus="$work/corpus"
mkdir -p "$corpus"
cp "$root/tests/data/fuzz/geocommand/"* "$corpus/"
"$work/GeoCommandFuzz" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=4096 "$corpus"
