#!/usr/bin/env bash
# Whole-run comparison of two builds: both builds' 57026 and 57025 run over
# the same data files under the same switch sets, each run in a fresh folder
# that holds the reference files, and everything a run leaves behind (exit
# status, standard output, standard error, every file written) is compared
# byte for byte.
#
#   bench/compare_runs.sh OLD_BUILD_DIR NEW_BUILD_DIR [WORK_DIR]
#
# The data files are made once, with the old build's generate_records: the
# samples of data/, valid and faulty records, every fault kind, quoted,
# tab-separated and fixed-length files, records for Welsh, Scottish and
# Northern Irish institutions, randomly mutated lines and a few hostile lines
# (long, many fields, empty fields, stray quotes). LINES (default 300) sets
# the size of a generated file. Only the elapsed seconds and the records per
# second, which depend on the clock, are taken out before the comparison.
#
# Prints the count of identical and different runs and the first
# differences (SHOW, default 5); exits with status 1 when any run differs.
# WORK_DIR (default a fresh temporary folder, removed unless KEEP=1) keeps
# each differing run's two folders.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
old=$(cd "${1:?usage: compare_runs.sh OLD_BUILD_DIR NEW_BUILD_DIR [WORK_DIR]}" && pwd) || exit 2
new=$(cd "${2:?usage: compare_runs.sh OLD_BUILD_DIR NEW_BUILD_DIR [WORK_DIR]}" && pwd) || exit 2
lines=${LINES:-300}
show=${SHOW:-5}
for build in "$old" "$new"; do
  for tool in contract/57026 person/57025 tools/generate_records; do
    [ -x "$build/$tool" ] || { echo "missing $build/$tool" >&2; exit 2; }
  done
done

if [ -n "${3:-}" ]; then
  work=$3
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/dorv-compare.XXXXXX)
  [ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
fi
work=$(cd "$work" && pwd)
export LC_ALL=C

# ---------------------------------------------------------------------------
# Data files, in $work/data: NAME.csv (comma), NAME.tab (tab), NAME.txt
# (fixed-length); the program is the name's first word.
# ---------------------------------------------------------------------------
data=$work/data
mkdir -p "$data"
generate="$old/tools/generate_records --data $root/data --records $lines"
cp "$root"/data/sample-contract.csv "$data/contract-sample.csv"
cp "$root"/data/sample-contract-mistakes.csv "$data/contract-sample-mistakes.csv"
cp "$root"/data/sample-contract-fixed.txt "$data/contract-sample-fixed.txt"
cp "$root"/data/sample-person.csv "$data/person-sample.csv"
cp "$root"/data/sample-person-mistakes.csv "$data/person-sample-mistakes.csv"
fault_kinds=$("$old"/tools/generate_records --list-faults | awk '{ print $1 }' | paste -sd, -)
readable_kinds=$("$old"/tools/generate_records --list-faults | grep -v 'stops the run' |
  grep -v 'comma-separated only' | awk '{ print $1 }' | paste -sd, -)
for program in contract person; do
  code=57026
  [ "$program" = person ] && code=57025
  g="$generate --program $code"
  kinds=$fault_kinds readable=$readable_kinds
  if [ "$program" = person ]; then  # no proportions in the person record
    kinds=${kinds/bad-sum,/} readable=${readable/bad-sum,/}
  fi
  $g --seed 1 -o "$data/$program-valid.csv"
  $g --seed 2 --faults 30% -o "$data/$program-faulty.csv"
  $g --seed 3 --faults "$kinds" -o "$data/$program-every-fault.csv"
  $g --seed 4 --quoted --faults 10% -o "$data/$program-quoted.csv"
  $g --seed 5 --format fixed -o "$data/$program-valid.txt"
  $g --seed 6 --format fixed --faults "$readable" -o "$data/$program-faulty.txt"
  $g --seed 7 --country wales --faults 10% -o "$data/$program-wales.csv"
  $g --seed 8 --country scotland --faults 10% -o "$data/$program-scotland.csv"
  $g --seed 9 --country ni --faults 10% -o "$data/$program-ni.csv"
  $g --seed 10 --country england -o "$data/$program-england.csv"
  tr ',' '\t' <"$data/$program-faulty.csv" >"$data/$program-faulty.tab"
  # CR LF line ends, quoted and not.
  sed 's/$/\r/' "$data/$program-quoted.csv" >"$data/$program-quoted-crlf.csv"
  sed 's/$/\r/' "$data/$program-faulty.txt" >"$data/$program-faulty-crlf.txt"
  # Mutated lines: a few characters of each line replaced, dropped or
  # doubled, from a set of separators, quotes, blanks, digits, letters and
  # bytes outside the legal range.
  awk -v seed=$((11 + ${#program})) 'BEGIN { srand(seed); set = ",\"\t /-X0919ZAB  ,,\"" }
    { line = $0
      edits = int(rand() * 4)
      for (e = 0; e < edits && length(line) > 0; ++e) {
        p = 1 + int(rand() * length(line)); r = rand()
        c = substr(set, 1 + int(rand() * length(set)), 1)
        if (rand() < 0.03) c = sprintf("%c", 163)
        if (r < 0.5) line = substr(line, 1, p - 1) c substr(line, p + 1)
        else if (r < 0.75) line = substr(line, 1, p - 1) substr(line, p + 1)
        else line = substr(line, 1, p) substr(line, p)
      }
      print line }' "$data/$program-faulty.csv" >"$data/$program-mutated.csv"
  awk -v seed=$((21 + ${#program})) 'BEGIN { srand(seed) }
    { line = $0
      for (e = 0; e < 3; ++e) {
        p = 1 + int(rand() * length(line))
        c = substr(" X9/.", 1 + int(rand() * 5), 1)
        line = substr(line, 1, p - 1) c substr(line, p + 1)
      }
      print line }' "$data/$program-faulty.txt" >"$data/$program-mutated.txt"
  # Hostile lines around a valid one: very long values, a line longer than
  # the read size, more fields than the record, empty fields, quotes.
  valid=$(head -n 1 "$data/$program-valid.csv")
  long=$(printf '%0900d' 7)
  {
    echo "$valid"
    echo "${valid/,/,$long}"
    echo "$valid,$long,$long,$long,$long,$long"
    echo "$valid$(printf ',%.0s' $(seq 80))"
    echo "$(printf '%05000d' 1)"
    echo "$(echo "$valid" | sed 's/[^,]*//g')"
    echo "$(echo "$valid" | sed 's/,/,"/3; s/,/",/5')"
    echo "$(echo "$valid" | sed 's/,/,""/6')"
    echo "$(echo "$valid" | sed 's/^/"/; s/$/"/')"
    echo "$(echo "$valid" | sed 's/,[^,]*$/,"1234567/')"
    echo "$(echo "$valid" | cut -c1-40)"
    echo "$valid"
  } >"$data/$program-hostile.csv"
done
cp "$data/person-valid.csv" "$data/contract-person-records.csv"

# ---------------------------------------------------------------------------
# Switch sets, separated by '|'; the input type of the file is added.
# ---------------------------------------------------------------------------
switch_sets='|-x|-uc|-ut|-uf|-h|-r|-v|-v -x|-y|-y -x -w0 -e0|-z|-e0|-e3|-w0|-i5 -i7|-n -i3 -i9'
switch_sets+='|-j30949 -j30985 -j30898 -j30893|-g2|-g3|-g4|-g2 -g3 -x|-g6|-c|-uc -y|-q -y'
switch_sets+='|-f7 -obatch.out|-f7 -obatch.out -g5|-f7 -obatch.out -e3 -g3'

run_one() {  # build folder, run folder, program, data file, switches...
  local build=$1 dir=$2 code=$3 file=$4
  shift 4
  mkdir -p "$dir"
  # Links: the programs only read these.
  ln -s "$root"/data/5702?va.csv "$root"/data/klemcode.csv "$root"/data/postcode.csv \
     "$build"/data/5702?.bin "$build"/data/5702?rl.csv "$file" "$dir"/
  local binary=$build/contract/57026
  [ "$code" = 57025 ] && binary=$build/person/57025
  # Both builds' programs see the same name as their first argument.
  (cd "$dir" && timeout 60 bash -c 'exec -a "$0" "$@"' "$code" "$binary" "$(basename "$file")" \
     "$@" </dev/null >stdout 2>stderr; echo $? >status)
  # The clock's figures.
  sed -i -E 's/^[0-9]+ seconds elapsed\. [0-9]+ records\/second\./N seconds elapsed. N records\/second./' \
    "$dir/stdout"
  for info in "$dir"/*.INF; do
    [ -f "$info" ] && sed -i -E 's/^(SecondsElapsed|SecondsPerRecord)=.*/\1=N/' "$info"
  done
  rm -f "$dir"/5702?va.csv "$dir"/klemcode.csv "$dir"/postcode.csv "$dir"/5702?.bin \
        "$dir"/5702?rl.csv "$dir/$(basename "$file")"
}

same=0 different=0 shown=0
IFS='|' read -r -a sets <<<"$switch_sets"
for file in "$data"/*; do
  name=$(basename "$file")
  code=57026
  case $name in person-*) code=57025 ;; esac
  type=()
  case $name in *.tab) type=(-tt) ;; *.txt) type=(-tf) ;; esac
  for set_text in "${sets[@]}"; do
    read -r -a switches <<<"$set_text"
    run="$name ${set_text:-(no switches)}"
    dir=$work/runs/$((same + different))
    run_one "$old" "$dir/old" "$code" "$file" "${type[@]}" "${switches[@]}" &
    run_one "$new" "$dir/new" "$code" "$file" "${type[@]}" "${switches[@]}"
    wait
    # The run lock (57026.lock, 57025.lock) is an empty file that a build
    # from before the lock does not leave: it is no output of the run.
    if diff -r -x '*.lock' "$dir/old" "$dir/new" >"$dir/diff" 2>&1; then
      same=$((same + 1))
      rm -rf "$dir"
    else
      different=$((different + 1))
      if [ "$shown" -lt "$show" ]; then
        shown=$((shown + 1))
        echo "DIFFERENT: $code $run (folders in $dir)"
        head -n 20 "$dir/diff"
      fi
    fi
  done
done
echo "$((same + different)) runs: $same identical, $different different"
[ "$different" -eq 0 ]
