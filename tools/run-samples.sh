#!/usr/bin/env bash
# Runs both programs on the sample data in a fresh working folder, the way a
# user would: reference data and rule texts beside the data, the programs
# started in that folder. Shows the console output, the error reports, one
# information file and one batch run's summary.
# Every run is given -g1 (an English institution), as a real check is: the
# rules that depend on the country are checked only under a country switch.
#
# Usage: tools/run-samples.sh [BUILD_DIR [WORK_DIR]]
#   BUILD_DIR  the CMake build directory (default: build)
#   WORK_DIR   the folder to run in (default: a new temporary folder)
#
# Ends with status 1 when a program's exit status is not the expected one:
# 1 for a clean sample, 0 for a sample with mistakes.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="${2:-$(mktemp -d "${TMPDIR:-/tmp}/dorv-samples.XXXXXX")}"
mkdir -p "$work"

cp "$root"/data/57026va.csv "$root"/data/57025va.csv "$root"/data/klemcode.csv \
  "$root"/data/postcode.csv "$root"/data/sample-* "$work"/
cp "$build"/data/57026.bin "$build"/data/57026rl.csv "$build"/data/57025.bin \
  "$build"/data/57025rl.csv "$work"/
export PATH="$build/contract:$build/person:$PATH"
cd "$work"
echo "Working folder: $work"

unexpected=0

show() {
  echo "--- $1:"
  cat "$1"
  echo
}

# run EXPECTED_STATUS PROGRAM ARGUMENTS...
run() {
  local expected=$1 program=$2 status=0
  shift 2
  echo
  echo "================================================================"
  echo "\$ $program $*"
  "$program" "$@" || status=$?
  echo
  echo "--- exit status $status (expected $expected)"
  if [ "$status" != "$expected" ]; then unexpected=$((unexpected + 1)); fi
}

run 1 57026 sample-contract.csv -g1 -x
show 57026.err
run 0 57026 sample-contract-mistakes.csv -g1 -x
show 57026.err
show 57026.INF
run 1 57026 sample-contract-fixed.txt -tf -g1 -x
show 57026.err
run 1 57025 sample-person.csv -g1 -x
show 57025.err
run 0 57025 sample-person-mistakes.csv -g1 -x
show 57025.err

# Batch mode: silent on the console but for the error lines on standard
# error; the rule summary with the long texts goes to the .SUMMARY file.
run 0 57026 sample-contract-mistakes.csv -g1 -f1 -obatch-output.txt
show 00000001.SUMMARY
show 00000001.INF

if [ "$unexpected" != 0 ]; then
  echo "$unexpected run(s) ended with an unexpected exit status" >&2
  exit 1
fi
echo "All sample runs ended as expected. Their files are in $work"
