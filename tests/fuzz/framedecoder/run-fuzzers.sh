#!/bin/sh
# Builds the libFuzzer targets of the frame decoder and the camera file reader and runs each for a
# bounded time over its seed corpus. Usage: run-fuzzers.sh <source root> <work folder> <seconds>
set -eu
root=$1 work=$2 seconds=$3
run="$root/tests/fuzz/run-libfuzzer.sh"
seeds="$root/tests/data/fuzz/framedecoder"
fd="$root/driver/framedecoder"
sh "$run" "$root" "$work" "$seconds" "$seeds" FrameDecoderFuzz "$root/tests/fuzz/framedecoder/FrameDecoderFuzz.cpp" \
  "$fd/FrameDecoder.cpp" "$fd/QnFrameHeader.cpp"
sh "$run" "$root" "$work" "$seconds" "$seeds" QniReaderFuzz "$root/tests/fuzz/framedecoder/QniReaderFuzz.cpp" \
  "$root/decoder/CameraImage.cpp" "$root/decoder/QniHeader.cpp" "$root/platform/qn6codec/Qn6Codec.cpp" \
  "$fd/FrameDecoder.cpp"
