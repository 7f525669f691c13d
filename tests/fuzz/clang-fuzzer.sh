# Sourced by the fuzzer run scripts: sets $clang and $flags for a libFuzzer build with address
# and undefined-behaviour checks, or exits 77 (skipped) when this machine cannot build one.
# Expects $work, the folder the probe program goes to.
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
