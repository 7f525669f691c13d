# Sourced by the fuzzer scripts once $work exists: sets $clang and $flags for building libFuzzer
# programs, or exits with 77 (skipped) when clang or its fuzzer runtime is missing.
clang=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$clang" ]; then
  echo "clang++ is not installed; fuzzers skipped"
  exit 77
fi
flags="-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -ffp-contract=off -I$root"
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    "$clang" $flags -x c++ - -o "$work/probe" 2>/dev/null; then
  echo "clang cannot build libFuzzer programs here (libclang-rt missing?); fuzzers skipped"
  exit 77
fi
