#!/usr/bin/env bash
# Checks the summary pages of both faulty samples in a real browser: runs
# 57026 and 57025 with -uc on them, makes each page with dorv-summary, has
# headless chromium render it to a screenshot and dump its DOM, and compares
# the rule rows and totals of the rendered page with counts taken from the
# report and the information file; it checks the verdict, the records to fix,
# the long texts of the rules (from the build's 57026rl.csv and 57025rl.csv)
# and a near miss (with the build's 57026rm.csv) too.
#
# Usage: tools/check-summary-page.sh [BUILD_DIR [SHOT_DIR]]
#   BUILD_DIR  the CMake build directory (default: build)
#   SHOT_DIR   where the screenshots go, 57026.png and 57025.png (default:
#              the working folder); docs/images/summary-page.png is 57026.png
#
# Chromium is taken from $CHROMIUM, else chromium or chromium-browser on the
# PATH. Ends with status 1 at the first difference, naming it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/dorv-summary-page.XXXXXX")"
shots="${2:-$work}"
mkdir -p "$shots"
shots="$(cd "$shots" && pwd)"

browser="${CHROMIUM:-}"
if [ -z "$browser" ]; then
  browser="$(command -v chromium || command -v chromium-browser || true)"
fi
if [ -z "$browser" ]; then
  echo "check-summary-page: no chromium (set CHROMIUM or install chromium)" >&2
  exit 1
fi
window_size="1100,1500"
browser_flags=(--headless --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --hide-scrollbars "--window-size=$window_size")
if [ "$(id -u)" = 0 ]; then browser_flags+=(--no-sandbox); fi

fail() {
  echo "check-summary-page: $*" >&2
  echo "check-summary-page: the files are in $work" >&2
  exit 1
}

# browse OUTPUT_FLAG PAGE: one chromium run with a profile of its own.
browse() {
  local profile
  profile="$(mktemp -d "$work/profile.XXXXXX")"
  timeout 120 "$browser" "${browser_flags[@]}" --user-data-dir="$profile" "$1" "file://$2" \
    2>>"$work/chromium.log"
}

cp "$root"/data/57026va.csv "$root"/data/57025va.csv "$root"/data/klemcode.csv \
  "$root"/data/postcode.csv "$root"/data/sample-*-mistakes.csv "$build"/data/5702?rl.csv \
  "$build"/data/5702?rm.csv "$work"/
cd "$work"
export PATH="$build/contract:$build/person:$build/tools/summary:$PATH"

# The failures per rule of a -uc report, "RULE COUNT" lines sorted by rule,
# read by the fixed shape of the columns before the value.
report_rule_counts() {
  awk 'match($0, /,[0-9][0-9][0-9],[A-Z0-9]+,[0-9][0-9][0-9][0-9][0-9][0-9],[0-9][0-9][0-9][0-9],"</) {
         columns = substr($0, RSTART + 1, RLENGTH - 3); split(columns, c, ","); n[c[3]]++
       }
       END { for (r in n) print r, n[r] }' "$1" | sort
}

# The same from the rule rows of the rendered page.
page_rule_counts() {
  grep -o '<tr id="rule-row-[0-9]*">.*</tr>' "$1" |
    sed 's/^<tr id="rule-row-\([0-9]*\)">.*<td class="n count">\([0-9]*\)<.*$/\1 \2/' | sort
}

# The text of the element with the id in the rendered page.
page_value() {
  sed -n "s/.*id=\"$2\">\\([^<]*\\)<.*/\\1/p" "$1" | head -n 1
}

info_value() {
  sed -n "s/^$2=//p" "$1" | tr -d '\r' | head -n 1
}

# The rules of the report whose long text in CODErl.csv says more than the
# text in the report: the page shows what it adds under each of them.
long_texts_adding() {
  awk 'NR == FNR {
         if (FNR > 1) {
           t = $0
           for (i = 0; i < 4; i++) t = substr(t, index(t, ",") + 1)
           gsub(/^"|"$/, "", t)
           long[$1 + 0] = t
         }
         next
       }
       match($0, /,[0-9][0-9][0-9],[A-Z0-9]+,[0-9][0-9][0-9][0-9][0-9][0-9],[0-9][0-9][0-9][0-9],"</) {
         columns = substr($0, RSTART + 1, RLENGTH - 3); split(columns, c, ","); rule = c[3] + 0
         text = $0
         while ((at = index(text, "\",\"")) > 0) text = substr(text, at + 3)
         sub(/"$/, "", text)
         if (!(rule in seen) && long[rule] != text) n++
         seen[rule] = 1
       }
       END { print n + 0 }' FS=, "$1rl.csv" "$1.err"
}

for code in 57026 57025; do
  case $code in
    57026) sample="sample-contract-mistakes.csv" ;;
    57025) sample="sample-person-mistakes.csv" ;;
  esac
  status=0
  "$code" "$sample" -uc -g1 >"$code.console" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$code on $sample ended with status $status, not 0"
  dorv-summary "$code.err" >"$code.verdict" || fail "dorv-summary $code.err failed"
  page="$work/$code.html"

  # Self-contained: nothing is fetched and nothing runs.
  if grep -Eiq '<script|<link|<img|<iframe|src=|url\(|https?:' "$page"; then
    fail "$code.html refers to something outside the page or holds a script"
  fi

  browse --screenshot="$shots/$code.png" "$page" >/dev/null
  [ "$(head -c 8 "$shots/$code.png" | od -An -c | tr -d ' ')" = '211PNG\r\n032\n' ] ||
    fail "no screenshot of $code.html"
  browse --dump-dom "$page" >"$code.dom.html"
  grep -q '<svg id="rule-chart"' "$code.dom.html" || fail "$code.html: no rule chart rendered"
  grep -q '<svg id="field-chart"' "$code.dom.html" || fail "$code.html: no field chart rendered"

  report_rule_counts "$code.err" >"$code.report-rules"
  page_rule_counts "$code.dom.html" >"$code.page-rules"
  [ -s "$code.report-rules" ] || fail "$code.err holds no failure lines"
  diff "$code.report-rules" "$code.page-rules" >"$code.rules.diff" ||
    fail "rule rows of $code.html differ from $code.err (report < > page):
$(cat "$code.rules.diff")"

  lines="$(grep -c '^[0-9]\{8\},' "$code.err")"
  # "id=value": the element of the page and what the run says.
  for check in "failure-lines=$lines" "records=$(info_value "$code.INF" NumberOfRecords)" \
    "errors=$(info_value "$code.INF" NumberOfErrors)" \
    "warnings=$(info_value "$code.INF" NumberOfWarnings)" "data-file=$sample"; do
    id="${check%%=*}"
    expected="${check#*=}"
    shown="$(page_value "$code.dom.html" "$id")"
    [ "$shown" = "$expected" ] || fail "$code.html shows $id '$shown', the run has '$expected'"
  done
  # The verdict of a finished faulty run, on standard output and as the red
  # headline; the worklist; the long texts of the rules.
  errors="$(info_value "$code.INF" NumberOfErrors)"
  records="$(grep -o '^[0-9]\{8\},' "$code.err" | sort -u | wc -l)"
  case "$(cat "$code.verdict")" in
    "Not ready to submit: $errors errors in "*" records") ;;
    *) fail "$code: verdict '$(cat "$code.verdict")', not that $errors errors block it" ;;
  esac
  verdict="$(sed -n 's/.*<p class="not-ready" id="verdict">\(.*\)<\/p>.*/\1/p' "$code.dom.html" |
    sed 's/<[^>]*>//g' | head -n 1)"
  case "$verdict" in
    "$(cat "$code.verdict"). The run finished"*) ;;
    *) fail "$code.html: headline '$verdict', not the verdict '$(cat "$code.verdict")'" ;;
  esac
  if grep -q 'Ready to submit\|did not finish' "$code.dom.html"; then
    fail "$code.html: a finished faulty run headed as ready or stopped"
  fi
  [ "$(grep -c '<tr class="record"' "$code.dom.html")" = "$records" ] ||
    fail "$code.html: the records to fix are not the $records records of $code.err"
  long_texts="$(grep -c '<p class="long">' "$code.dom.html" || true)"
  adding="$(long_texts_adding "$code")"
  [ "$long_texts" = "$adding" ] ||
    fail "$code.html: $long_texts long texts for $adding rules whose long text adds to the text"
  # The contract sample's ACT1 value with a blank before it: the code it was
  # meant to be, under the value in its rule's section and in the worklist.
  if [ "$code" = 57026 ]; then
    [ "$(grep -o '&lt; 9&gt;<span class="advice">did you mean 9 (' "$code.dom.html" | wc -l)" = 2 ] ||
      fail "$code.html: no near miss under the ACT1 value ' 9'"
  fi
  echo "$code.html: $(wc -l <"$code.report-rules") rule rows and $lines failures as in" \
    "$code.err; screenshot $shots/$code.png"
done
echo "Both summary pages render and agree with their reports. The files are in $work"
