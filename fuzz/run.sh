#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, build-fuzz) and runs each
# for a bounded time, starting from its seed corpus in fuzz/corpus/<target>
# and first replaying its regression inputs in fuzz/regressions/<target>.
# New inputs go to a scratch corpus, never into the repository; a crash is
# kept in build-fuzz/findings/<target>/ and makes the script fail.
#
#   fuzz/run.sh [-t|--seconds N] [target...]     (60 seconds each by default)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -t | --seconds)
      [ $# -ge 2 ] || { echo "$1 needs a number of seconds" >&2; exit 2; }
      seconds="$2"
      shift 2
      ;;
    --seconds=*) seconds="${1#--seconds=}"; shift ;;
    -h | --help) sed -n '2,8p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
case "$seconds" in '' | *[!0-9]*) echo "not a number of seconds: $seconds" >&2; exit 2 ;; esac

cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j "$(nproc)"

if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

# Every run rewrites its information file a dozen times: a memory file
# system keeps that cheap.
base="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
scratch="$(mktemp -d "$base/dorv-fuzz-run-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
# Leaks are looked for in the fuzzing process itself; the children that run
# the programs end through _exit, and the reference data they load is
# released by the process exit by design. A small quarantine keeps the
# fuzzing process small, and so the fork of each child cheap.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:quarantine_size_mb=32"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

failed=()
for target in "${targets[@]}"; do
  binary="build-fuzz/fuzz/fuzz_$target"
  [ -x "$binary" ] || { echo "no fuzz target $target" >&2; exit 2; }
  findings="build-fuzz/findings/$target"
  mkdir -p "$findings" "$scratch/corpus-$target"
  log="$scratch/$target.log"
  echo "== $target: ${seconds}s"
  status=0
  if [ -d "fuzz/regressions/$target" ] && [ -n "$(ls -A "fuzz/regressions/$target")" ]; then
    "$binary" -artifact_prefix="$findings/" fuzz/regressions/"$target"/* >"$log" 2>&1 || status=$?
  fi
  if [ "$status" -eq 0 ]; then
    "$binary" -max_total_time="$seconds" -max_len=20000 -timeout=30 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" \
      "$scratch/corpus-$target" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    echo "!! $target failed (status $status); the end of its log:"
    tail -n 60 "$log"
    failed+=("$target")
  else
    grep -E '^stat::number_of_executed_units|^Done' "$log" | tr '\n' ' '
    echo
  fi
  rmdir "$findings" 2>/dev/null || true
done
rmdir build-fuzz/findings 2>/dev/null || true

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets with findings: ${failed[*]} (inputs in build-fuzz/findings/)"
  exit 1
fi
echo "all ${#targets[@]} fuzz targets ran ${seconds}s each without a finding"
