#!/usr/bin/env bash
# Whole-process benchmark of both programs on large generated files.
#
#   bench/whole_run.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR defaults to build-perf (configure it with -DCMAKE_BUILD_TYPE=Release);
# WORK_DIR defaults to a fresh folder in $TMPDIR (else /tmp), removed at the
# end unless KEEP=1. LINES (default 1000000) sets the size of the data files,
# REPEAT (default 5) the rounds each command is timed in (the fastest run
# counts), FLOOR_RUNS (default 3) how often the two floors run in each
# round.
#
# For plain and quoted comma-separated files and for fixed-length ones it
# prints, on the same file: two floors, `wc -l` and floor_read (the file
# read in 64 KB blocks and each field's first byte and length touched in
# place: bench/floor_read.cpp); a run with -q -z (read, check and split
# only), a full validation with -q -e0 and a run with -q -x -w0 -e0 (every
# failure written with its short text); their ratios to the floors; and the
# instructions per record of floor_read, -q -z and -q -e0, counted by
# `perf stat` where the processor's counters can be read, else by valgrind
# on the first INSTR_LINES lines (default 100000; 0 skips the count), and
# for -q -e0 the five functions that take the most of them, with their
# shares (perf record, else callgrind on the same lines). The
# floors run in every round, each time just before one of the program's
# runs, so that a slow spell of the machine moves both sides of a ratio.
#
# With AGAINST=OTHER_BUILD_DIR it then times -q -z and -q -e0 of both builds
# in turn on the same files (the order swapped every round) and prints this
# build's time and instructions as a share of the other's: the gain of a
# build with other options, such as one with profile-guided optimisation.
#
# Then: the peak memory of 100,000 against LINES lines; the start-up cost
# with 180,000 against 1,800,000 postcodes; the person program's run time
# with a 50-code against a 5,000-code subject list; and 20,000 contract
# lines each with a structure error (a control byte) under -q -y -e0 against
# the same lines clean.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-perf}" && pwd) || exit 2
lines=${LINES:-1000000}
repeat=${REPEAT:-5}
floor_runs=${FLOOR_RUNS:-3}
contract=$build/contract/57026
person=$build/person/57025
generator=$build/tools/generate_records
floor_read=$build/bench/floor_read
for tool in "$contract" "$person" "$generator" "$floor_read"; do
  [ -x "$tool" ] || { echo "missing $tool: build $build first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (apt-get install time)" >&2; exit 2; }
against=""
if [ -n "${AGAINST:-}" ]; then
  against=$(cd "$AGAINST" && pwd) || exit 2
  for tool in contract/57026 person/57025; do
    [ -x "$against/$tool" ] || { echo "missing $against/$tool: build $against first" >&2; exit 2; }
  done
fi

if [ -n "${2:-}" ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/dorv-whole-run.XXXXXX")
  [ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
fi
cd "$work" || exit 2

copy_reference_data() {  # into the folder $1
  mkdir -p "$1"
  cp "$root"/data/5702?va.csv "$root"/data/klemcode.csv "$root"/data/postcode.csv \
     "$build"/data/5702?.bin "$build"/data/5702?rl.csv "$1"/
}

# Microseconds of one run of the command, in the current folder with its
# output thrown away (bash's own clock: no process is started to read it).
run_us() {
  local start=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null 2>&1
  local end=${EPOCHREALTIME/[.,]/}
  echo $((end - start))
}

# Fastest times of the current file's commands, in microseconds, by name.
declare -A fastest
note_run() {  # name, command...
  local name=$1 t
  shift
  t=$(run_us "$@")
  if [ -z "${fastest[$name]:-}" ] || [ "$t" -lt "${fastest[$name]}" ]; then fastest[$name]=$t; fi
}

# Seconds of the fastest of $repeat runs of the command.
best_time() {
  fastest[best]=""
  for _ in $(seq "$repeat"); do note_run best "$@"; done
  seconds "${fastest[best]}"
}

seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
# A over B; "-" when either is not a number (an instruction count not taken).
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a !~ /^[0-9.]+$/ || b !~ /^[0-9.]+$/ || b == 0) printf "-"; else printf "%.2f", a / b }'
}

# Peak resident memory in KB: the largest of $repeat runs (a run's figure
# varies by a few hundred KB from run to run, whatever the file).
peak_kb() {
  local peak=0 kb
  for _ in $(seq "$repeat"); do
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
    kb=$(tail -n 1 "$work/rss")
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  echo "$peak"
}

echo "Generating $lines contract and $lines person lines (about 3% faulty) in $work"
copy_reference_data "$work"
for case_words in "57026 csv contract.csv" "57026 fixed contract.txt" \
            "57025 csv person.csv" "57025 fixed person.txt"; do
  set -- $case_words
  "$generator" --program "$1" --records "$lines" --format "$2" --faults 3% --seed 11 -o "$3" &
done
# The same records with every value in double quotes.
"$generator" --program 57026 --records "$lines" --quoted --faults 3% --seed 11 \
  -o contract-quoted.csv &
"$generator" --program 57025 --records "$lines" --quoted --faults 3% --seed 11 \
  -o person-quoted.csv &
wait
head -n 100000 contract.csv >contract-100k.csv
head -n 100000 person.csv >person-100k.csv

# The fields of the fixed-length records, in their order (the layouts of
# contract/definition.cpp and person/definition.cpp), for floor_read.
contract_widths=5,4,1,13,20,1,1,1,5,1,2,1,2,5,2,3,7,1,2,2,4,8,8,2,2,5,2,2,5,2,2,5
person_widths=5,4,13,8,1,4,2,1,1,1,8,2,4,2,4,4,2,1,8,2,1,3,7
for case_words in "contract.txt $contract_widths" "person.txt $person_widths"; do
  set -- $case_words
  length=$(awk -v w="$2" 'BEGIN { n = split(w, a, ","); for (i = 1; i <= n; ++i) s += a[i]; print s }')
  [ "$(head -n 1 "$1" | tr -d '\n' | wc -c)" = "$length" ] ||
    echo "note: the lines of $1 are not $length characters long: floor_read's widths are stale" >&2
done

# program, file, the floor's arguments, the program's arguments
runs=("$contract contract.csv - -" "$contract contract-quoted.csv - -"
      "$contract contract.txt --widths,$contract_widths -tf"
      "$person person.csv - -" "$person person-quoted.csv - -"
      "$person person.txt --widths,$person_widths -tf")
run_case() {  # sets program, file, floor_args and program_args from a word list
  program=$1 file=$2
  floor_args=() program_args=()
  [ "$3" = - ] || floor_args=(--widths "${3#--widths,}")
  [ "$4" = - ] || program_args=("$4")
}

# Instructions in user space of one run: from the processor's counters when
# perf can read them, else from valgrind (which runs some 50 times slower).
perf_counts() {
  perf stat -x, -e instructions:u "$@" 2>&1 >/dev/null | awk -F, '/instructions/ { print $1 }' |
    grep -E '^[0-9]+$'
}
valgrind_counts() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
instr_lines=${INSTR_LINES:-100000}
: >empty.csv
counter=""
if command -v perf >/dev/null && [ -n "$(perf_counts wc -l empty.csv 2>/dev/null)" ]; then
  counter=perf_counts
  counted=$lines
  counted_how="perf stat, user space, the whole files"
elif command -v valgrind >/dev/null && [ "$instr_lines" -gt 0 ]; then
  counter=valgrind_counts
  counted=$((instr_lines < lines ? instr_lines : lines))
  counted_how="valgrind, the first $counted lines of each file"
fi
# Instructions per record of a command on the current file's sample, less
# what the same command costs on an empty file.
per_record() {  # command with the word FILE where the file goes
  [ -n "$counter" ] || { echo -; return; }
  local on_empty=() on_sample=() word
  for word in "$@"; do
    if [ "$word" = FILE ]; then on_empty+=(empty.csv) on_sample+=("$sample"); else
      on_empty+=("$word") on_sample+=("$word"); fi
  done
  awk -v a="$($counter "${on_sample[@]}")" -v b="$($counter "${on_empty[@]}")" -v n="$counted" \
    'BEGIN { printf "%.0f", (a - b) / n }'
}
sample_of() {  # the file whose instructions are counted
  sample=$1
  if [ "$counter" = valgrind_counts ]; then
    sample=sample-$1
    [ -f "$sample" ] || head -n "$counted" "$1" >"$sample"
  fi
}

echo
echo "Run times in seconds (fastest of $repeat rounds; the floors $floor_runs times a round, each"
echo "just before one of the program's runs), their ratios to the floors, and instructions per"
if [ -n "$counter" ]; then echo "record ($counted_how)"; else
  echo "record (neither perf's counters nor valgrind at hand: -)"; fi
printf '%-19s %6s %6s %6s %6s %7s | %5s %5s %5s %5s %5s | %5s %5s %5s\n' file "wc -l" floor \
  "-z" "-e0" "-x -e0" "fl/wc" "z/wc" "z/fl" "e0/wc" "x/wc" "i:fl" "i:z" "i:e0"
for case_words in "${runs[@]}"; do
  run_case $case_words
  fastest=()
  for _ in $(seq "$repeat"); do
    for kind in z e0 x; do
      for _ in $(seq "$floor_runs"); do
        note_run wc wc -l "$file"
        note_run floor "$floor_read" "$file" "${floor_args[@]}"
      done
      case $kind in
        z) note_run z "$program" "$file" -q -z "${program_args[@]}" ;;
        e0) note_run e0 "$program" "$file" -q -e0 "${program_args[@]}" ;;
        x) note_run x "$program" "$file" -q -x -w0 -e0 "${program_args[@]}" ;;
      esac
    done
  done
  sample_of "$file"
  printf '%-19s %6s %6s %6s %6s %7s | %5s %5s %5s %5s %5s | %5s %5s %5s\n' "$file" \
    "$(seconds "${fastest[wc]}")" "$(seconds "${fastest[floor]}")" "$(seconds "${fastest[z]}")" \
    "$(seconds "${fastest[e0]}")" "$(seconds "${fastest[x]}")" \
    "$(ratio "${fastest[floor]}" "${fastest[wc]}")" "$(ratio "${fastest[z]}" "${fastest[wc]}")" \
    "$(ratio "${fastest[z]}" "${fastest[floor]}")" "$(ratio "${fastest[e0]}" "${fastest[wc]}")" \
    "$(ratio "${fastest[x]}" "${fastest[wc]}")" \
    "$(per_record "$floor_read" FILE "${floor_args[@]}")" \
    "$(per_record "$program" FILE -q -z "${program_args[@]}")" \
    "$(per_record "$program" FILE -q -e0 "${program_args[@]}")"
done
echo "Goals: z/fl at most 1.25 and z/wc at most 2.5; e0/wc at most 15 on plain files, 12 on"
echo "quoted ones; i:e0 at most 3000 for 57026 and 2300 for 57025 in the release build (with"
echo "the profile). fl: floor_read; i: instructions per record."

# The five functions that take the most instructions of a -q -e0 run, each
# with its share: from perf's sampling of the counter where it can be read,
# else from callgrind on the counted lines. Function names lose their
# parameters and the anonymous namespace.
top_functions() {  # command with the word FILE where the file goes
  local args=() word
  for word in "$@"; do
    if [ "$word" = FILE ]; then args+=("$sample"); else args+=("$word"); fi
  done
  if [ "$counter" = perf_counts ]; then
    perf record -q -e instructions:u -o "$work/perf.data" -- "${args[@]}" >/dev/null 2>&1
    perf report -i "$work/perf.data" --stdio --sort symbol 2>/dev/null |
      awk '/^ *[0-9.]+%/ { share = $1; sub(/^ *[0-9.]+% +\[[^]]*\] +/, ""); print share, $0 }'
  else
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "${args[@]}" \
      >/dev/null 2>&1
    callgrind_annotate "$work/callgrind.out" 2>/dev/null |
      sed -n 's/^ *[0-9,]* (\([ 0-9.]*%\)) *[^:]*:\(.*\)$/\1 \2/p' | sed 's/^ *//'
  fi | sed 's/ \[[^]]*\]$//; s/(anonymous namespace):://g; s/(.*//' | head -n 5
}
if [ -n "$counter" ] && { [ "$counter" = perf_counts ] || command -v callgrind_annotate >/dev/null; }
then
  echo
  echo "The five largest functions of -q -e0, as shares of its instructions ($counted_how)"
  for case_words in "${runs[@]}"; do
    run_case $case_words
    sample_of "$file"
    printf '%s:' "$file"
    top_functions "$program" FILE -q -e0 "${program_args[@]}" |
      awk '{ printf "  %s %s", $1, $2 } END { print "" }'
  done
fi

if [ -n "$against" ]; then
  echo
  echo "This build against $against: -q -z and -q -e0 of both in turn, the order"
  echo "swapped every round (seconds, fastest of $repeat rounds; this build's time and"
  echo "instructions per record as a share of the other's)"
  printf '%-19s %6s %6s %5s %6s %6s %5s | %5s %5s %5s %5s %5s %5s\n' file "-z" other share \
    "-e0" other share "i:z" other share "i:e0" other share
  for case_words in "${runs[@]}"; do
    run_case $case_words
    other=$against/${program#"$build"/}
    fastest=()
    for round in $(seq "$repeat"); do
      for kind in z e0; do
        switches=(-q -z)
        [ "$kind" = e0 ] && switches=(-q -e0)
        if [ $((round % 2)) = 1 ]; then
          note_run "$kind" "$program" "$file" "${switches[@]}" "${program_args[@]}"
          note_run "o$kind" "$other" "$file" "${switches[@]}" "${program_args[@]}"
        else
          note_run "o$kind" "$other" "$file" "${switches[@]}" "${program_args[@]}"
          note_run "$kind" "$program" "$file" "${switches[@]}" "${program_args[@]}"
        fi
      done
    done
    sample_of "$file"
    iz=$(per_record "$program" FILE -q -z "${program_args[@]}")
    oiz=$(per_record "$other" FILE -q -z "${program_args[@]}")
    ie=$(per_record "$program" FILE -q -e0 "${program_args[@]}")
    oie=$(per_record "$other" FILE -q -e0 "${program_args[@]}")
    printf '%-19s %6s %6s %5s %6s %6s %5s | %5s %5s %5s %5s %5s %5s\n' "$file" \
      "$(seconds "${fastest[z]}")" "$(seconds "${fastest[oz]}")" \
      "$(ratio "${fastest[z]}" "${fastest[oz]}")" \
      "$(seconds "${fastest[e0]}")" "$(seconds "${fastest[oe0]}")" \
      "$(ratio "${fastest[e0]}" "${fastest[oe0]}")" \
      "$iz" "$oiz" "$(ratio "$iz" "$oiz")" "$ie" "$oie" "$(ratio "$ie" "$oie")"
  done
fi

echo
echo "Peak memory (max RSS in KB, largest of $repeat runs) of -q -x -w0 -e0"
printf '%-10s %12s %12s %7s\n' program "100k lines" "$lines lines" ratio
for case_words in "$contract contract" "$person person"; do
  set -- $case_words
  small=$(peak_kb "$1" "$2-100k.csv" -q -x -w0 -e0)
  large=$(peak_kb "$1" "$2.csv" -q -x -w0 -e0)
  printf '%-10s %12s %12s %7s\n' "$2" "$small" "$large" "$(ratio "$large" "$small")"
done

echo
echo "Start-up with the postcode list (57026 on an empty data file, seconds)"
for count in 180000 1800000; do
  copy_reference_data "postcodes-$count"
  "$generator" --postcodes "$count" -o "postcodes-$count/postcode.csv"
  cp empty.csv "postcodes-$count/"
done
(cd "postcodes-180000" && best_time "$contract" empty.csv -q) >startup-small
(cd "postcodes-1800000" && best_time "$contract" empty.csv -q) >startup-large
base_t=$(best_time "$contract" empty.csv -q)
small_t=$(cat startup-small) large_t=$(cat startup-large)
printf '%-22s %8s\n' "37 postcodes" "$base_t" "180,000 postcodes" "$small_t" \
  "1,800,000 postcodes" "$large_t"
echo "1,800,000 / 180,000: $(ratio "$large_t" "$small_t") (goal: at most 12)"

echo
echo "57025 -q -e0 on person.csv with a 50-code and a 5,000-code subject list (seconds)"
for count in 50 5000; do
  copy_reference_data "klem-$count"
  ln -sf "$work/person.csv" "klem-$count/person.csv"
done
# Both lists hold the shipped codes, which the generated records use, and
# are filled up with generated codes (the generator's own list of 5,000 runs
# from A000 to E999 and so lacks the shipped codes from F on).
"$generator" --klemcodes 5000 -o klem-generated.csv
shipped=$(grep -c . "$root/data/klemcode.csv")
fill_klem_list() {  # total count, output file
  { cat "$root/data/klemcode.csv"
    grep -v -F -f <(cut -d, -f2 "$root/data/klemcode.csv" | sed 's/.*/,&,/') klem-generated.csv |
      head -n $(($1 - shipped))
  } >"$2"
}
fill_klem_list 50 klem-50/klemcode.csv
fill_klem_list 5000 klem-5000/klemcode.csv
k50=$(cd klem-50 && best_time "$person" person.csv -q -e0)
k5000=$(cd klem-5000 && best_time "$person" person.csv -q -e0)
printf '%-22s %8s\n' "$(grep -c . klem-50/klemcode.csv) subject codes" "$k50" \
  "$(grep -c . klem-5000/klemcode.csv) subject codes" "$k5000"
echo "5,000 / 50: $(ratio "$k5000" "$k50") (goal: at most 1.2)"

echo
echo "57026 -q -y -e0 on 20,000 lines, clean and with a control byte in every line (seconds)"
"$generator" --program 57026 --records 20000 --seed 17 -o structure-clean.csv
# The byte goes after the record code, so that every line is still split.
LC_ALL=C sed 's/^\(.....\)/\1\x01/' structure-clean.csv >structure-errors.csv
clean_t=$(best_time "$contract" structure-clean.csv -q -y -e0)
errors_t=$(best_time "$contract" structure-errors.csv -q -y -e0)
printf '%-26s %8s\n' "clean" "$clean_t" "a structure error a line" "$errors_t"
echo "errors / clean: $(ratio "$errors_t" "$clean_t") (goal: at most 2)"
