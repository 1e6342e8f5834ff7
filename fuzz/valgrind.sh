#!/usr/bin/env bash
# Runs both programs under valgrind's memcheck: a normal run, a batch run and
# a run that stops on an internal error, each on the shipped sample data in a
# scratch directory. Any invalid read or write, use of uninitialised memory or
# bad free fails the script. Leaks are listed but do not fail it: reference
# data lives until the process exit by design, and a stopped run leaves its
# files to the exit as well.
#
#   fuzz/valgrind.sh [build-dir]     (default: build, as the README builds it)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
for program in "$build/contract/57026" "$build/person/57025"; do
  [ -x "$program" ] || { echo "no program $program: build $build first" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }

root="$(pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/dorv-valgrind-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
memcheck_error=99

# check NAME CODE EXPECTED_STATUS ARGS... : runs the program of the record code
# in a fresh directory holding its shipped files and the sample data.
check() {
  local name="$1" code="$2" expected="$3"
  shift 3
  local dir="$scratch/$name" program
  mkdir -p "$dir"
  cp data/"$code"va.csv data/klemcode.csv data/postcode.csv data/sample-*.csv "$dir"/
  cp "$build/data/$code.bin" "$build/data/${code}rl.csv" "$dir"/
  if [ "$code" = 57026 ]; then program="$root/$build/contract/57026"; else program="$root/$build/person/57025"; fi
  [ "$name" = internal-error ] && rm "$dir/postcode.csv"
  local status=0
  (cd "$dir" && exec valgrind --quiet --leak-check=full --errors-for-leak-kinds=none \
    --show-leak-kinds=definite --track-origins=yes --error-exitcode="$memcheck_error" \
    --log-file="$dir/valgrind.log" "$program" "$@" </dev/null >"$dir/stdout" 2>"$dir/stderr") ||
    status=$?
  if [ "$status" -eq "$memcheck_error" ] || [ "$status" -ne "$expected" ]; then
    echo "!! $name: exit status $status (expected $expected)"
    cat "$dir/valgrind.log" "$dir/stderr"
    return 1
  fi
  echo "ok $name: $code $*, exit status $status, no memory error"
}

failed=0
check normal-run 57026 0 sample-contract-mistakes.csv -x -v -q || failed=1
check batch-run 57025 0 sample-person-mistakes.csv -f3 -oout.txt || failed=1
# postcode.csv is missing: internal error 4 after the run's files are open.
check internal-error 57026 255 sample-contract.csv -x || failed=1
exit "$failed"
