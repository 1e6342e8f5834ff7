#!/usr/bin/env bash
# Crash test of the run records. A -c run and a batch run of 57026 on the
# sample data are killed at each of their file-system calls in turn (strace's
# fault injection: -e inject=CALL:signal=KILL:when=N for every call CALL of
# the classes %file and %desc that a clean run makes, and every N up to the
# number of times it makes it). After each kill:
#
#   - the control file is the old one or the new one, byte for byte;
#   - the information file is absent, the old run's whole file, or one the
#     run writes whole: the one of the end of the start-up or the final one
#     (compared without the elapsed time), never torn or mixed;
#   - an information file that is the final one stands beside whole outputs
#     (the error report; the batch files and the batch output);
#   - a rerun in the same folder ends as the clean run does: the same status,
#     console output, outputs and information file, and the control file a
#     clean run makes of the one the kill left.
#
# The calls are those the clean run makes, counted from its trace, so the
# test follows the program wherever its calls change. A kill before a call
# that only reads (read, lseek, a stat, access, readlink, fcntl, mmap, ...)
# leaves the disk as a kill before the next call that changes it does, so
# those calls are passed over unless CRASH_ALL_CALLS=1; so is the execve that
# starts the program, which strace does not stop.
#
# Usage: tests/crash/crash-test.sh [BUILD_DIR]
#   BUILD_DIR  the CMake build directory (default: build)
# CRASH_JOBS (default: the number of processors) runs that many cases at a
# time. Ends with 0 when every case kept the records, 1 on a violation (the
# case folders are kept and named), 2 on a usage or set-up fault, and 77 when
# strace or its fault injection cannot run here (no strace, ptrace refused).
set -u

root=$(cd "$(dirname "$0")/../.." && pwd)
script="$root/tests/crash/crash-test.sh"

# Sanitizer builds: leak checks cannot run under a tracer.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# ---------------------------------------------------------------------------
# The two runs
# ---------------------------------------------------------------------------

# run_args MODE: the program's arguments.
run_args() {
  case $1 in
    control) echo "sample-contract.csv -q -c" ;;
    batch) echo "sample-contract-mistakes.csv -f7 -obatch.out" ;;
  esac
}
# The information file, the control file ("" for none) and the outputs.
info_file() { [ "$1" = control ] && echo 57026.INF || echo 00000007.INF; }
control_file() { [ "$1" = control ] && echo 0053_026.ctl || echo ""; }
outputs() {
  [ "$1" = control ] && echo "57026.err" ||
    echo "00000007.ERRORS 00000007.WARNINGS 00000007.SUMMARY batch.out"
}

# The elapsed time and the rate made from it.
without_timing() {
  sed -E -e 's/^SecondsElapsed=[0-9]+$/SecondsElapsed=T/' \
    -e 's/^SecondsPerRecord=[0-9]+$/SecondsPerRecord=T/' \
    -e 's/^[0-9]+ seconds elapsed\. [0-9]+ records\/second\.$/T seconds elapsed. R records\/second./' \
    "$1"
}

# same_text FILE EXPECTED: the file, without timing, is the expected text.
same_text() {
  [ -f "$1" ] && cmp -s <(without_timing "$1") "$2"
}

# run_program DIR MODE [TRACER...]: runs the program in DIR, console output
# to DIR/.out and DIR/.err; prints the exit status.
run_program() {
  local dir=$1 mode=$2 status=0
  shift 2
  # shellcheck disable=SC2046
  (cd "$dir" && exec "$@" "$program" $(run_args "$mode") >.out 2>.err) || status=$?
  echo "$status"
}

# ---------------------------------------------------------------------------
# One case: a run killed at the Nth call of CALL, judged, then run again
# ---------------------------------------------------------------------------

# fail REASON: one line for the summary.
fail() {
  echo "FAIL $mode $call $n: $1 (kept in $dir)"
  failed=1
}

check_case() {
  mode=$1 call=$2 n=$3
  dir="$work/cases/$mode-$call-$n"
  failed=0
  cp -a "$work/template-$mode" "$dir"
  local status
  status=$(run_program "$dir" "$mode" strace -f -qq -o /dev/null -e trace="$call" \
    -e inject="$call:signal=KILL:when=$n")
  local ref="$work/reference-$mode" info control
  info=$(info_file "$mode")
  control=$(control_file "$mode")
  local left_control=old
  if [ "$status" != 137 ]; then
    # The run made fewer such calls than the clean one and ended: it must
    # have ended as the clean one did.
    echo "notkilled $mode $call $n"
    check_rerun_result "$status" "$dir" "$mode" "the run that was not killed"
  else
    if [ -n "$control" ]; then
      if cmp -s "$dir/$control" "$work/template-$mode/$control"; then
        left_control=old
      elif cmp -s "$dir/$control" "$ref/$control"; then
        left_control=new
      else
        fail "the control file is neither the old nor the new one"
      fi
    fi
    local final=0
    if [ ! -e "$dir/$info" ]; then
      :
    elif cmp -s "$dir/$info" "$work/template-$mode/$info"; then
      :
    elif same_text "$dir/$info" "$ref/startup.INF"; then
      :
    elif same_text "$dir/$info" "$ref/$info"; then
      final=1
    else
      fail "the information file is torn or mixed with another run's"
    fi
    if [ "$final" = 1 ]; then
      for output in $(outputs "$mode"); do
        same_text "$dir/$output" "$ref/$output" ||
          fail "the final information file stands beside a $output that is not whole"
      done
    fi
    status=$(run_program "$dir" "$mode")
    check_rerun_result "$status" "$dir" "$mode" "the rerun"
  fi
  if [ -n "$control" ] && [ "$left_control" = new ] &&
    ! cmp -s "$dir/$control" "$ref/$control.again"; then
    fail "the rerun made another control file of the new one than a clean run does"
  fi
  if [ -n "$control" ] && [ "$left_control" = old ] &&
    ! cmp -s "$dir/$control" "$ref/$control"; then
    fail "the rerun made another control file of the old one than the clean run did"
  fi
  # What a kill leaves beside the records (a temporary file) is counted.
  local name
  for name in $(cd "$dir" && ls -A); do
    [ -e "$work/template-$mode/$name" ] || [ -e "$ref/$name" ] || [ "$name" = .out ] ||
      [ "$name" = .err ] || echo "litter $mode $call $n $name"
  done
  [ "$failed" = 0 ] && rm -rf "$dir"
  echo "done $mode $call $n"
}

# check_rerun_result STATUS DIR MODE WHAT: a finished run's result is the
# clean run's.
check_rerun_result() {
  local status=$1 dir=$2 mode=$3 what=$4
  local ref="$work/reference-$mode"
  [ "$status" = "$(cat "$ref/status")" ] || fail "$what ended with status $status"
  same_text "$dir/.out" "$ref/.out" || fail "$what wrote another standard output"
  same_text "$dir/.err" "$ref/.err" || fail "$what wrote another standard error"
  local name
  for name in $(info_file "$mode") $(outputs "$mode"); do
    same_text "$dir/$name" "$ref/$name" || fail "$what wrote another $name"
  done
}

if [ "${1:-}" = --case ]; then
  work=$2 program=$3
  check_case "$4" "$5" "$6"
  exit 0
fi

# ---------------------------------------------------------------------------
# Set-up
# ---------------------------------------------------------------------------

build=$(cd "${1:-$root/build}" 2>/dev/null && pwd) || {
  echo "crash-test: no build folder ${1:-$root/build}" >&2
  exit 2
}
program="$build/contract/57026"
for file in "$program" "$build/data/57026.bin" "$build/data/57026rl.csv"; do
  [ -e "$file" ] || {
    echo "crash-test: missing $file: build $build first" >&2
    exit 2
  }
done
if ! command -v strace >/dev/null; then
  echo "crash-test: skipped: strace is not installed" >&2
  exit 77
fi
if ! strace -f -qq -o /dev/null true 2>/dev/null; then
  echo "crash-test: skipped: strace cannot trace here (ptrace is not permitted)" >&2
  exit 77
fi
if ! strace -f -qq -o /dev/null -e trace=openat -e inject=openat:error=ENOENT:when=65535 \
  true 2>/dev/null; then
  echo "crash-test: skipped: this strace has no fault injection" >&2
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dorv-crash.XXXXXX")
mkdir "$work/cases"
started=$(date +%s)

# The folders the runs start from: the reference data and rule texts beside
# the samples, and the records of an earlier run with other values (another
# data file; a control file with other counts and the user's own section).
for mode in control batch; do
  t="$work/template-$mode"
  mkdir "$t"
  cp "$root"/data/57026va.csv "$root"/data/klemcode.csv "$root"/data/postcode.csv \
    "$root"/data/sample-contract.csv "$root"/data/sample-contract-mistakes.csv "$t"/
  cp "$build"/data/57026.bin "$build"/data/57026rl.csv "$t"/
done
(cd "$work/template-control" && "$program" sample-contract-mistakes.csv -q >/dev/null 2>&1)
printf '%s\n' "[Institution]" "DORVID=0053" "" "[Data]" "Format=asc" "RecordType=57026" "" \
  "[Control]" "Transaction=Update" "Checksum=99" "NumberOfRecords=500" "AutoControl=False" "" \
  "[Contact]" "Name=A. Officer" "Email=officer@example.org" "Telephone=0100 000000" "Fax=" "" \
  "[Notes]" "Kept=yes" >"$work/template-control/0053_026.ctl"
(cd "$work/template-batch" && "$program" sample-contract.csv -f7 -obatch.out >/dev/null 2>&1)
for mode in control batch; do
  [ -f "$work/template-$mode/$(info_file "$mode")" ] || {
    echo "crash-test: the earlier run left no $(info_file "$mode")" >&2
    exit 2
  }
done

# startup_snapshot MODE DIR: the information file as the start-up leaves it,
# taken while the run waits for its first data line (the data file a FIFO).
startup_snapshot() {
  local mode=$1 ref=$2 data pid
  local dir="$work/startup-$mode"
  cp -a "$work/template-$mode" "$dir"
  data=$(run_args "$mode" | cut -d' ' -f1)
  rm "$dir/$data" "$dir/$(info_file "$mode")"
  mkfifo "$dir/$data"
  exec 3<>"$dir/$data" # a writer that never writes: the first read waits
  # shellcheck disable=SC2046
  (cd "$dir" && exec "$program" $(run_args "$mode") >/dev/null 2>&1) &
  pid=$!
  # Waiting in the read of the FIFO; where the kernel does not say where a
  # process waits, a while after the information file appears.
  local tries=0 wchan
  while :; do
    wchan=$(cat "/proc/$pid/wchan" 2>/dev/null)
    if [ -e "$dir/$(info_file "$mode")" ]; then
      case $wchan in
        *pipe*) break ;;
        "" | 0) [ "$tries" -gt 50 ] && break ;;
      esac
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 1000 ]; then
      echo "crash-test: the run did not reach its first data line" >&2
      kill -9 "$pid"
      exit 2
    fi
    sleep 0.01
  done
  without_timing "$dir/$(info_file "$mode")" >"$ref/startup.INF"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  exec 3>&-
}

# The calls of a trace, one a line, less those passed over.
read_only_calls="read pread64 readv preadv preadv2 lseek llseek newfstatat fstat stat lstat statx
  access faccessat faccessat2 readlink readlinkat fcntl ioctl mmap getdents64 getcwd"
calls_of() {
  local passed_over=execve
  [ "${CRASH_ALL_CALLS:-0}" = 1 ] || passed_over="$passed_over $read_only_calls"
  # shellcheck disable=SC2086
  sed -E -n 's/^([0-9]+ +)?([a-z_0-9]+)\(.*/\2/p' "$1" |
    grep -v -x -F -f <(printf '%s\n' $passed_over)
}

# The clean runs, their second runs (the control file a clean run makes of
# the new one), the start-up state and the calls each run makes.
: >"$work/cases.txt"
for mode in control batch; do
  ref="$work/reference-$mode"
  mkdir "$ref"
  clean="$work/clean-$mode"
  cp -a "$work/template-$mode" "$clean"
  run_program "$clean" "$mode" >"$ref/status"
  for name in .out .err $(info_file "$mode") $(outputs "$mode"); do
    without_timing "$clean/$name" >"$ref/$name"
  done
  control=$(control_file "$mode")
  if [ -n "$control" ]; then
    cp "$clean/$control" "$ref/$control"
    run_program "$clean" "$mode" >/dev/null
    cp "$clean/$control" "$ref/$control.again"
  fi
  startup_snapshot "$mode" "$ref"
  traced="$work/traced-$mode"
  cp -a "$work/template-$mode" "$traced"
  status=$(run_program "$traced" "$mode" strace -f -qq -o "$work/trace-$mode.txt" \
    -e trace=%file,%desc)
  if [ "$status" != "$(cat "$ref/status")" ]; then
    echo "crash-test: the traced $mode run ended with $status, the clean one with $(cat "$ref/status")" >&2
    exit 2
  fi
  calls_of "$work/trace-$mode.txt" | sort | uniq -c |
    while read -r count call; do
      for ((n = 1; n <= count; ++n)); do echo "$mode $call $n"; done
    done >>"$work/cases.txt"
done

# ---------------------------------------------------------------------------
# The cases, several at a time
# ---------------------------------------------------------------------------

jobs=${CRASH_JOBS:-$(nproc 2>/dev/null || echo 4)}
xargs -P "$jobs" -L 1 bash "$script" --case "$work" "$program" <"$work/cases.txt" \
  >"$work/results.txt"

cases=$(wc -l <"$work/cases.txt")
failures=$(grep -c '^FAIL' "$work/results.txt")
not_killed=$(grep -c '^notkilled' "$work/results.txt")
litter=$(grep -c '^litter' "$work/results.txt")
calls=$(for mode in control batch; do calls_of "$work/trace-$mode.txt"; done | sort -u | xargs)
echo "crash-test: $cases kills ($calls) of a -c run and a batch run in $(($(date +%s) - started)) s"
if [ "$not_killed" != 0 ]; then
  echo "crash-test: $not_killed runs made fewer such calls than the traced run and ended as it did:"
  grep '^notkilled' "$work/results.txt" | cut -d' ' -f2- | sed 's/^/  /'
fi
if [ "$litter" != 0 ]; then
  echo "crash-test: $litter killed runs left a file beside the records:"
  grep '^litter' "$work/results.txt" | awk '{print "  " $5}' | sed -E 's/\.[A-Za-z0-9]{6}$/.XXXXXX/' |
    sort | uniq -c
fi
if [ "$failures" != 0 ] || [ "$(grep -c '^done' "$work/results.txt")" != "$cases" ]; then
  grep '^FAIL' "$work/results.txt" >&2
  echo "crash-test: $failures of $cases cases broke a record; the work folder is $work" >&2
  exit 1
fi
rm -rf "$work"
echo "crash-test: every record was kept whole"
