#!/bin/sh
# Runs libFuzzer programs of the fuzz build, each for a bounded time over a corpus of its own seeded
# from a folder, or by a script that writes the seeds into the folder it is given ("-": none). Usage:
#   run-fuzzers.sh <program folder> <work folder> <seconds> <seed folder or script> <libFuzzer options>... -- <program>...
# A seed script is run as `sh <script> <corpus folder> <program>`. FUZZ_SECONDS, when set, replaces the
# seconds (the longer runs of scripts/fuzz).
set -eu
programs=$1 work=$2 seconds=${FUZZ_SECONDS:-$3} seeds=$4
shift 4
options=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  options="$options $1"
  shift
done
shift
for program in "$@"; do
  if [ ! -x "$programs/$program" ]; then
    echo "$programs/$program is missing: the build did not make it"
    exit 1
  fi
  corpus="$work/corpus-$program"
  mkdir -p "$corpus"
  if [ -d "$seeds" ]; then
    cp "$seeds/"* "$corpus/"
  elif [ "$seeds" != "-" ]; then
    sh "$seeds" "$corpus" "$program"
  fi
  # A finding exits 1: libFuzzer's own code for it, 77, is what the suite reads as a skipped test.
  # shellcheck disable=SC2086
  "$programs/$program" -max_total_time="$seconds" -rss_limit_mb=1024 -error_exitcode=1 $options "$corpus"
done
