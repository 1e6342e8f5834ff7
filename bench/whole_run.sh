#!/usr/bin/env bash
# Whole-process benchmark of both programs on large generated files.
#
#   bench/whole_run.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR defaults to build-perf (configure it with -DCMAKE_BUILD_TYPE=Release);
# WORK_DIR defaults to a fresh temporary folder, removed at the end unless
# KEEP=1. LINES (default 1000000) sets the size of the data files, REPEAT
# (default 3) how often each command runs (the fastest run counts).
#
# It prints, side by side on the same file, `wc -l` (the floor of reading the
# file), a run with -q -z (read, check and split only), a full validation with
# -q -e0 and a run with -q -x -w0 -e0 (every failure written with its short
# text), each with its ratio to `wc -l`, for plain and quoted comma-separated
# files and for fixed-length ones; the instructions per record of -q -z and
# -q -e0, counted by `perf stat` where the processor's counters can be read,
# else by valgrind on the first INSTR_LINES lines (default 100000; 0 skips
# the count); the peak memory of 100,000 against LINES lines; the start-up
# cost with 180,000 against 1,800,000 postcodes; the person program's run
# time with a 50-code against a 5,000-code subject list; and 20,000 contract
# lines each with a structure error (a control byte) under -q -y -e0 against
# the same lines clean.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-perf}" && pwd) || exit 2
lines=${LINES:-1000000}
repeat=${REPEAT:-3}
contract=$build/contract/57026
person=$build/person/57025
generator=$build/tools/generate_records
for tool in "$contract" "$person" "$generator"; do
  [ -x "$tool" ] || { echo "missing $tool: build $build first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (apt-get install time)" >&2; exit 2; }

if [ -n "${2:-}" ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/dorv-whole-run.XXXXXX)
  [ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
fi
cd "$work" || exit 2

copy_reference_data() {  # into the folder $1
  mkdir -p "$1"
  cp "$root"/data/5702?va.csv "$root"/data/klemcode.csv "$root"/data/postcode.csv \
     "$build"/data/5702?.bin "$build"/data/5702?rl.csv "$1"/
}

# Seconds of the fastest of $repeat runs of the command, run in the current
# folder with its output thrown away.
best_time() {
  local best="" start end t
  for _ in $(seq "$repeat"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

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

runs=("$contract contract.csv" "$contract contract-quoted.csv" "$contract contract.txt -tf"
      "$person person.csv" "$person person-quoted.csv" "$person person.txt -tf")

echo
echo "Run times in seconds (fastest of $repeat) and their ratios to wc -l"
printf '%-20s %7s %7s %7s %11s %6s %6s %7s\n' file "wc -l" "-q -z" "-q -e0" "-x -w0 -e0" \
  "z/wc" "e0/wc" "x/wc"
for case_words in "${runs[@]}"; do
  set -- $case_words
  program=$1 file=$2
  shift 2
  wc_t=$(best_time wc -l "$file")
  z_t=$(best_time "$program" "$file" -q -z "$@")
  e_t=$(best_time "$program" "$file" -q -e0 "$@")
  x_t=$(best_time "$program" "$file" -q -x -w0 -e0 "$@")
  printf '%-20s %7s %7s %7s %11s %6s %6s %7s\n' "$file" "$wc_t" "$z_t" "$e_t" "$x_t" \
    "$(ratio "$z_t" "$wc_t")" "$(ratio "$e_t" "$wc_t")" "$(ratio "$x_t" "$wc_t")"
done
echo "Goals: z/wc at most 2.5; e0/wc at most 15 on plain files, 18 on quoted ones."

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
elif command -v valgrind >/dev/null && [ "$instr_lines" -gt 0 ]; then
  counter=valgrind_counts
fi
if [ -z "$counter" ]; then
  echo
  echo "Instructions per record: neither perf's counters nor valgrind at hand"
else
  echo
  if [ "$counter" = perf_counts ]; then
    echo "Instructions per record in user space (perf stat, the whole files)"
    counted=$lines
  else
    counted=$((instr_lines < lines ? instr_lines : lines))
    echo "Instructions per record (valgrind, the first $counted lines of each file)"
  fi
  printf '%-20s %8s %8s\n' file "-q -z" "-q -e0"
  for case_words in "${runs[@]}"; do
    set -- $case_words
    program=$1 file=$2
    shift 2
    sample=$file
    if [ "$counter" = valgrind_counts ]; then
      sample=sample-$file
      head -n "$counted" "$file" >"$sample"
    fi
    # What a run costs before its first line is taken off.
    z_0=$($counter "$program" empty.csv -q -z "$@") e_0=$($counter "$program" empty.csv -q -e0 "$@")
    z_n=$($counter "$program" "$sample" -q -z "$@") e_n=$($counter "$program" "$sample" -q -e0 "$@")
    printf '%-20s %8s %8s\n' "$file" $(awk -v a="$z_n" -v b="$z_0" -v c="$e_n" -v d="$e_0" \
      -v n="$counted" 'BEGIN { printf "%.0f %.0f", (a - b) / n, (c - d) / n }')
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
