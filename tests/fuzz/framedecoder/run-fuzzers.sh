#!/bin/sh
# Builds the libFuzzer targets with clang straight from the sources and runs each for a bounded
# time over its seed corpus. Usage: run-fuzzers.sh <source root> <work folder> <seconds>
set -eu
root=$1 work=$2 seconds=$3
clang=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$clang" ]; then
  echo "clang++ is not installed; fuzzers skipped"
  exit 77
fi
mkdir -p "$work"
flags="-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -ffp-contract=off -I$root"
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    "$clang" $flags -x c++ - -o "$work/probe" 2>/dev/null; then
  echo "clang cannot build libFuzzer programs here (libclang-rt missing?); fuzzers skipped"
  exit 77
fi
fd="$root/driver/framedecoder"
"$clang" $flags "$root/tests/fuzz/framedecoder/FrameDecoderFuzz.cpp" "$fd/FrameDecoder.cpp" "$fd/QnFrameHeader.cpp" \
  -o "$work/FrameDecoderFuzz"
"$clang" $flags "$root/tests/fuzz/framedecoder/QniReaderFuzz.cpp" "$root/decoder/CameraImage.cpp" \
  "$root/decoder/QniHeader.cpp" "$root/platform/qn6codec/Qn6Codec.cpp" "$fd/FrameDecoder.cpp" \
  -o "$work/QniReaderFuzz"
for target in FrameDecoderFuzz QniReaderFuzz; do
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  cp "$root/tests/data/fuzz/framedecoder/"* "$corpus/" 2>/dev/null || true
  "$work/$target" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=65536 "$corpus"
done
