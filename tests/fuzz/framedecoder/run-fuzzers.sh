#!/bin/sh
# Builds the libFuzzer targets with clang straight from the sources and runs each for a bounded
# time over its seed corpus. Usage: run-fuzzers.sh <source root> <work folder> <seconds>
set -eu
root=$1 work=$2 seconds=$3
. "$root/tests/fuzz/clang-fuzzer.sh"
fd="$root/driver/framedecoder"
# The two-block transform is built for AVX2 on its own, as in the library.
"$clang" $flags -mavx2 -c "$fd/FrameDecoderAvx2.cpp" -o "$work/FrameDecoderAvx2.o"
"$clang" $flags "$root/tests/fuzz/framedecoder/FrameDecoderFuzz.cpp" "$fd/FrameDecoder.cpp" "$work/FrameDecoderAvx2.o" \
  "$fd/QnFrameHeader.cpp" -o "$work/FrameDecoderFuzz"
"$clang" $flags "$root/tests/fuzz/framedecoder/QniReaderFuzz.cpp" "$root/decoder/CameraImage.cpp" \
  "$root/decoder/QniHeader.cpp" "$root/platform/qn6codec/Qn6Codec.cpp" "$fd/FrameDecoder.cpp" \
  "$work/FrameDecoderAvx2.o" -o "$work/QniReaderFuzz"
for target in FrameDecoderFuzz QniReaderFuzz; do
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  cp "$root/tests/data/fuzz/framedecoder/"* "$corpus/" 2>/dev/null || true
  "$work/$target" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=65536 "$corpus"
done
