#!/bin/sh
# Runs the planted-fault program as every fuzz test runs its programs and passes only when the run
# fails as a finding must: not 0, and not 77, which the suite reads as "skipped".
#   expect-finding.sh <program folder> <work folder> <seed folder>
set -u
rm -rf "$2"
sh "$(dirname "$0")/../run-fuzzers.sh" "$1" "$2" 30 "$3" -artifact_prefix="$2/" -- FindingFuzz
status=$?
echo "the run of the planted fault ended with $status"
[ "$status" -ne 0 ] && [ "$status" -ne 77 ]
