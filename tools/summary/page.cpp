// The summary page: one self-contained HTML file with its style inline, two
// bar charts in inline SVG and the tables, without scripts. Every text taken
// from the report or the information file goes through write_text.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "explain.h"
#include "summary.h"

namespace {

// The page's output; the first failed write is remembered and later writes
// are skipped.
struct Page {
  FILE *file;
  // Starts true in write_page, turns false at the first failed write and stays so; write_page
  // returns it as its result.
  bool ok;
};

// Writes the text as it is, for markup and fixed wording. Text that comes from the report must
// take write_text instead.
void put(Page *p, const char *text) {
  if (p->ok && fputs(text, p->file) < 0) p->ok = false;
}

// Like put, this escapes nothing: a %s argument must be fixed wording or otherwise free of markup
// characters.
void putf(Page *p, const char *format, ...) {
  if (!p->ok) return;
  va_list args;
  va_start(args, format);
  if (vfprintf(p->file, format, args) < 0) p->ok = false;
  va_end(args);
}

// The characters that HTML text and attribute values must not hold as
// they are.
struct Entity {
  char c;
  const char *text;
};
// The ampersand can stand in the same table as the others because write_text_n goes through the
// source once and does not read its own output again, so "<" becomes "&lt;" and not "&amp;lt;".
const Entity ENTITIES[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"},
};

const char *entity_of(char c) {
  for (const Entity &e : ENTITIES)
    if (e.c == c) return e.text;
  return nullptr;
}

// Up to length bytes of the text, escaped for HTML text and attribute
// values. The page is UTF-8, as most data files with accented letters are:
// a valid UTF-8 sequence is shown as its character; control characters and
// bytes that are not valid UTF-8 (a Latin-1 file, a value cut inside a
// character) are shown as \xNN.
void write_text_n(Page *p, const char *text, size_t length) {
  // The text ends at its NUL or at length, whichever comes first, so length may be larger than the
  // text.
  const size_t end = strnlen(text, length);
  for (size_t i = 0; i < end; ++i) {
    const unsigned char c = (unsigned char)text[i];
    const char *entity = entity_of(text[i]);
    // Only bytes from 0x80 up can start a longer sequence. The bytes left are passed along so that
    // a character cut off at the end is not read past it.
    const size_t sequence = c >= 0x80 ? utf8_length((const unsigned char *)text + i, end - i) : 0;
    if (entity) {
      put(p, entity);
    } else if (sequence > 0) {
      if (p->ok && fwrite(text + i, 1, sequence, p->file) != sequence) p->ok = false;
      // The loop's own step adds the last one: a two-byte character moves i on by 1 here and by 1
      // there.
      i += sequence - 1;
    } else if (c < 0x20 || c >= 0x7F) {
      // A lone Latin-1 byte E9 is shown as \xE9 and a tab as \x09, so the reader sees which byte
      // stands in the data.
      putf(p, "\\x%02X", c);
    } else if (p->ok && fputc(c, p->file) == EOF) {
      p->ok = false;
    }
  }
}

void write_text(Page *p, const char *text) {
  write_text_n(p, text, strlen(text));
}

// A text cut to at most length characters, with an ellipsis when it was cut.
void write_cut_text(Page *p, const char *text, size_t length) {
  // Cut before a character, not inside one.
  if (strlen(text) > length)
    while (length > 0 && ((unsigned char)text[length] & 0xC0) == 0x80) --length;
  // The length counts bytes. At a limit of 118 with a two-byte character in bytes 117 and 118
  // (counted from 0), the loop steps back to 117 and the whole character is left out.
  write_text_n(p, text, length);
  // The ellipsis is markup, so it goes through put; write_text would show its ampersand literally.
  if (strlen(text) > length) put(p, "&#8230;");
}

// The :: is needed: inside this namespace the plain name finds this one-argument helper, not the
// function it calls. Callers take an empty result to mean that there is nothing to add to the
// short text.
const char *long_text_rest(const RuleSummary &r) {
  return ::long_text_rest(r.text, r.long_text);
}

// Severity 10 and up is an error, 9 and below a warning. The word is shown to the reader and is
// also the class of the chart bars, so it must agree with rect.error and rect.warning in STYLE.
const char *severity_kind(uint32_t severity) {
  return severity >= 10 ? "error" : "warning";
}

const char *plural(unsigned long n, const char *one, const char *many) {
  return n == 1 ? one : many;
}

// Written with put, not putf: the percent sign in "max-width:100%" would be read as a format. The
// class names are those that tone_class, severity_kind and the table writers give out, so a name
// changed on one side must change on the other.
const char STYLE[] =
    "body{font-family:system-ui,-apple-system,'Segoe UI',sans-serif;color:#222;"
    "max-width:64em;margin:1.5em auto;padding:0 1em;line-height:1.4}\n"
    "h1{font-size:1.5em;margin-bottom:.2em}h2{font-size:1.2em;margin-top:2em;"
    "border-bottom:1px solid #ccc}h3{font-size:1em;margin-bottom:.3em}\n"
    "table{border-collapse:collapse;margin:.5em 0}th,td{padding:.2em .6em;text-align:left;"
    "vertical-align:top;border-bottom:1px solid #e6e6e6}th{background:#f4f4f4}\n"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}td.nw{white-space:nowrap}\n"
    ".v{font-family:ui-monospace,Consolas,monospace;white-space:pre-wrap}\n"
    ".note{background:#fff6d6;border-left:4px solid #e0b000;padding:.4em .8em}\n"
    ".ready{background:#e8f5e9;border-left:4px solid #43a047;padding:.4em .8em}\n"
    ".not-ready{background:#fdecea;border-left:4px solid #c0392b;padding:.4em .8em}\n"
    ".unsure{background:#fff6d6;border-left:4px solid #e0b000;padding:.4em .8em}\n"
    "tr.record th{background:#eef2f7;padding-top:.5em}.new{color:#c0392b}\n"
    "#verdict{font-size:1.1em}.long{color:#444;font-size:.92em;margin-top:.2em}\n"
    "svg{max-width:100%;height:auto}svg text{font:12px system-ui,sans-serif;fill:#222}\n"
    "rect.error{fill:#c0392b}rect.warning{fill:#e6a100}\n"
    "rect.field{fill:#2e6da4}rect.along{fill:#7b5ea7}\n"
    ".advice{display:block;font-family:system-ui,sans-serif;color:#1b5e20}\n"
    "#damage li{margin:.3em 0}\n";

// Chart geometry (SVG user units; the chart scales to the page width).
constexpr int CHART_WIDTH = 960;
// Within a row the label's baseline is at 13 and the bar runs from 18 to 30, which leaves 4 units
// before the next row.
constexpr int RULE_ROW = 34;
// The longest bar ends at 860 of 960, which leaves 100 units for the count written after it.
constexpr int RULE_BAR_MAX = 860;
// Counted in bytes, as write_cut_text does; the full text is in the row's tooltip.
constexpr size_t RULE_LABEL_MAX = 118;
constexpr int FIELD_ROW = 22;
constexpr int FIELD_LABEL_WIDTH = 130;
// Added to the label width of 130 this also ends at 860, so the counts have the same room as in
// the rule chart.
constexpr int FIELD_BAR_MAX = 730;
// The height of the tallest column; the drawing is 20 units higher, for the line numbers under it.
constexpr int LINE_CHART_HEIGHT = 100;

// Scales a count so that the largest gets the full length: 5 of 20 at 860 gives 215. A result
// below 1 is raised to 1, so that a single failure beside 10000 still shows. The line chart uses
// it for heights as well.
double bar_width(unsigned long count, unsigned long largest, int full) {
  double w = largest == 0 ? 0 : (double)count * full / (double)largest;
  return w < 1 ? 1 : w;
}

void write_rule_label(Page *p, const RuleSummary &r) {
  putf(p, "%06u sev. %04u ", r.rule, r.severity);
  write_text(p, r.field_name);
  put(p, ": ");
}

void write_rule_chart(Page *p, const ReportSummary &s, const int *order) {
  // The order is largest first, so its first entry sets the scale. It must exist: write_page calls
  // the charts only when the report has rules.
  const unsigned long largest = s.rules[order[0]].count;
  putf(p,
       "<svg id=\"rule-chart\" role=\"img\" aria-label=\"Failures per rule\" "
       "viewBox=\"0 0 %d %d\" width=\"%d\" height=\"%d\">\n",
       CHART_WIDTH, s.rule_count * RULE_ROW + 4, CHART_WIDTH, s.rule_count * RULE_ROW + 4);
  for (int i = 0; i < s.rule_count; ++i) {
    const RuleSummary &r = s.rules[order[i]];
    const int y = i * RULE_ROW;
    const double w = bar_width(r.count, largest, RULE_BAR_MAX);
    // The title element is the tooltip and carries the uncut text, as the visible label may be
    // shortened.
    put(p, "<g><title>");
    write_rule_label(p, r);
    write_text(p, r.text);
    putf(p, " (%lu)</title>\n<text x=\"0\" y=\"%d\">", r.count, y + 13);
    write_rule_label(p, r);
    write_cut_text(p, r.text, RULE_LABEL_MAX);
    putf(p,
         "</text>\n<rect class=\"%s\" x=\"0\" y=\"%d\" width=\"%.1f\" height=\"12\"/>"
         "<text x=\"%.1f\" y=\"%d\">%lu</text></g>\n",
         severity_kind(r.severity), y + 18, w, w + 6, y + 29, r.count);
  }
  put(p, "</svg>\n");
}

void write_field_chart(Page *p, const ReportSummary &s, const int *fields, int field_count) {
  // The array holds field numbers, which are also the indexes into s.fields; like the rule chart
  // this needs at least one entry, the largest first.
  const unsigned long largest = s.fields[fields[0]].count;
  const int height = field_count * FIELD_ROW + 4;
  putf(p,
       "<svg id=\"field-chart\" role=\"img\" aria-label=\"Failures per field\" "
       "viewBox=\"0 0 %d %d\" width=\"%d\" height=\"%d\">\n",
       CHART_WIDTH, height, CHART_WIDTH, height);
  for (int i = 0; i < field_count; ++i) {
    const FieldSummary &f = s.fields[fields[i]];
    const int y = i * FIELD_ROW;
    const double w = bar_width(f.count, largest, FIELD_BAR_MAX);
    putf(p, "<g><text x=\"0\" y=\"%d\">%03d ", y + 15, fields[i]);
    write_text(p, f.name);
    // Bars start after the label column: a bar of 730 runs from 130 to 860 and its count starts at
    // 866.
    putf(p,
         "</text><rect class=\"field\" x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"14\"/>"
         "<text x=\"%.1f\" y=\"%d\">%lu</text></g>\n",
         FIELD_LABEL_WIDTH, y + 4, w, FIELD_LABEL_WIDTH + w + 6, y + 15, f.count);
  }
  put(p, "</svg>\n");
}

// The failures along the file, over its records when the information file
// knows them, else up to the last failing line.
void write_line_chart(Page *p, const ReportSummary &s, const InfoFile &info) {
  // A copy, because widening changes the histogram and the model is read only here.
  LineHistogram h = s.along;
  const unsigned long records = strtoul(info.records, nullptr, 10);
  // The failing line may lie beyond the recorded total, or there may be no total (an empty text
  // reads as 0). The floor of 1 keeps span - 1 from wrapping round.
  const unsigned long span = std::max(std::max(records, s.last_failing_line), 1ul);
  while ((span - 1) / h.width >= (unsigned long)LINE_BUCKETS) histogram_widen(&h);
  // The widening above keeps this at LINE_BUCKETS or fewer. With a span of 2500 and a width of
  // 100, 2499 / 100 + 1 gives 25 columns.
  const int buckets = (int)((span - 1) / h.width) + 1;
  unsigned long largest = 0;
  for (int i = 0; i < buckets; ++i) largest = std::max(largest, h.counts[i]);
  // The columns share the full width, so a short file gets broad ones instead of a chart that ends
  // early.
  const double column = (double)CHART_WIDTH / buckets;
  putf(p,
       "<svg id=\"line-chart\" role=\"img\" aria-label=\"Failures along the file\" "
       "viewBox=\"0 0 %d %d\" width=\"%d\" height=\"%d\">\n",
       CHART_WIDTH, LINE_CHART_HEIGHT + 20, CHART_WIDTH, LINE_CHART_HEIGHT + 20);
  for (int i = 0; i < buckets; ++i) {
    // Skipped because bar_width would give even an empty bucket a height of 1.
    if (h.counts[i] == 0) continue;
    const unsigned long first = (unsigned long)i * h.width + 1;
    const unsigned long last = std::min(first + h.width - 1, span);
    const double height = bar_width(h.counts[i], largest, LINE_CHART_HEIGHT);
    // SVG counts y downwards, so a column standing on the base line starts at the chart height
    // less its own height. Columns wider than 2 units give up one as a gap.
    putf(p,
         "<rect class=\"along\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\">"
         "<title>lines %08lu to %08lu: %lu %s</title></rect>\n",
         i * column, LINE_CHART_HEIGHT - height, column > 2 ? column - 1 : column, height, first,
         last, h.counts[i], plural(h.counts[i], "failure", "failures"));
  }
  putf(p,
       "<text x=\"0\" y=\"%d\">line 1</text><text x=\"%d\" y=\"%d\" text-anchor=\"end\">"
       "line %lu</text>\n</svg>\n",
       LINE_CHART_HEIGHT + 16, CHART_WIDTH, LINE_CHART_HEIGHT + 16, span);
}

void write_rules_table(Page *p, const ReportSummary &s, const int *order) {
  put(p,
      "<table id=\"rules\">\n<tr><th>Rule</th><th>Severity</th><th>Field</th>"
      "<th>Failures</th><th>First line</th><th>Last line</th><th>English text of the rule</th>"
      "</tr>\n");
  for (int i = 0; i < s.rule_count; ++i) {
    const RuleSummary &r = s.rules[order[i]];
    // The link leads to the section of the same number that write_examples writes; both sides pad
    // the number to six digits, and must keep doing so.
    putf(p,
         "<tr id=\"rule-row-%06u\"><td><a href=\"#rule-%06u\">%06u</a></td>"
         "<td class=\"nw\">%04u %s</td><td class=\"nw\">%03u ",
         r.rule, r.rule, r.rule, r.severity, severity_kind(r.severity), r.field);
    write_text(p, r.field_name);
    putf(p,
         "</td><td class=\"n count\">%lu</td><td class=\"n\">%08lu</td>"
         "<td class=\"n\">%08lu</td><td>",
         r.count, r.first_line, r.last_line);
    write_text(p, r.text);
    if (long_text_rest(r)[0] != '\0') {
      put(p, "<div class=\"long\">");
      write_text(p, long_text_rest(r));
      put(p, "</div>");
    }
    put(p, "</td></tr>\n");
  }
  put(p, "</table>\n");
}

void write_fields_table(Page *p, const ReportSummary &s, const int *fields, int field_count) {
  put(p, "<table id=\"fields\">\n<tr><th>Field</th><th>Name</th><th>Failures</th></tr>\n");
  for (int i = 0; i < field_count; ++i) {
    const FieldSummary &f = s.fields[fields[i]];
    putf(p, "<tr id=\"field-row-%03d\"><td>%03d</td><td>", fields[i], fields[i]);
    write_text(p, f.name);
    putf(p, "</td><td class=\"n count\">%lu</td></tr>\n", f.count);
  }
  put(p, "</table>\n");
}

// Lists of more codes than this are folded.
constexpr int CODES_SHOWN_OPEN = 12;

// The codes the rule's list allows, with their descriptions, when the rule
// is a check against a list of the valid-entries file.
void write_allowed_codes(Page *p, const RunModel &m, const RuleSummary &r) {
  // The list is null when the rule checks no list, when there are no valid entries or when they
  // lack the list; the rule then simply gets no table.
  const char *name = rule_list(&m.meta, r.rule);
  const EntryList *list = name && m.entries ? find_code_list(m.entries, name) : nullptr;
  if (!list) return;
  // Twelve codes stay open and thirteen are folded. The same flag picks the opening and the
  // closing tags below, so the three places must agree.
  const bool folded = list->count > CODES_SHOWN_OPEN;
  put(p, folded ? "<details class=\"codes\"><summary>" : "<div class=\"codes\"><p>");
  putf(p, "The %d allowed codes of ", list->count);
  write_text(p, name);
  put(p, " in ");
  write_text(p, m.source.entries_name);
  put(p, folded ? "</summary>\n" : ":</p>\n");
  put(p, "<table class=\"allowed\">\n<tr><th>Code</th><th>Meaning</th></tr>\n");
  // The codes of all lists share one array; a list is the run of count entries that begins at
  // first.
  for (int i = list->first; i < list->first + list->count; ++i) {
    put(p, "<tr><td class=\"v\">");
    write_text(p, m.entries->entries[i].code);
    put(p, "</td><td>");
    write_text(p, m.entries->entries[i].text);
    put(p, "</td></tr>\n");
  }
  put(p, folded ? "</table>\n</details>\n" : "</table>\n</div>\n");
}

// The advice on one failing value ("did you mean ...?"), when there is any.
void write_advice(Page *p, const RunModel &m, const RuleSummary &r, const char *value) {
  if (!m.entries) return;
  // Room for the code, its description and the fixed words around them. value_advice gets the size
  // and cuts a longer text.
  char advice[CODE_MAX + CODE_TEXT_MAX + 100];
  value_advice(m.entries, &m.meta, r.rule, r.field_name, value, advice, sizeof advice);
  // value_advice leaves the text empty when it has nothing to suggest, and then no empty span is
  // written.
  if (advice[0] == '\0') return;
  put(p, "<span class=\"advice\">");
  write_text(p, advice);
  put(p, "</span>");
}

void write_examples(Page *p, const RunModel &m, const int *order) {
  const ReportSummary &s = m.report;
  const bool contract = s.kind == RECORD_CONTRACT;
  for (int i = 0; i < s.rule_count; ++i) {
    const RuleSummary &r = s.rules[order[i]];
    // This id is the target of the links in the rules table and in the records to fix.
    putf(p, "<section id=\"rule-%06u\">\n<h3>Rule ", r.rule);
    // The rule's number links to its entry in the rule catalogue.
    if (m.source.catalogue[0] != '\0') {
      put(p, "<a class=\"catalogue\" href=\"");
      write_text(p, m.source.catalogue);
      // The catalogue's anchor has no leading zeros, unlike those of this page: rule 30012 is
      // "#rule-30012" there and "#rule-030012" here.
      putf(p, "#rule-%u\">%06u</a>", r.rule, r.rule);
    } else {
      putf(p, "%06u", r.rule);
    }
    putf(p, ", %s (severity %04u), field %03u ", severity_kind(r.severity), r.severity, r.field);
    write_text(p, r.field_name);
    putf(p, ": %lu %s</h3>\n<p>", r.count, plural(r.count, "failure", "failures"));
    write_text(p, r.text);
    put(p, "</p>\n");
    if (long_text_rest(r)[0] != '\0') {
      put(p, "<p class=\"long\">");
      write_text(p, long_text_rest(r));
      put(p, "</p>\n");
    }
    write_allowed_codes(p, m, r);
    put(p, "<table class=\"examples\">\n<tr><th>Line</th><th>ID</th>");
    // The heading and the cell in the loop below depend on the same flag; a change to only one
    // would shift the columns.
    if (contract) put(p, "<th>Contract ID</th>");
    put(p, "<th>Value</th></tr>\n");
    for (int k = 0; k < r.examples_kept; ++k) {
      const Example &e = r.examples[k];
      putf(p, "<tr><td class=\"n\">%08lu</td><td class=\"v\">", e.line);
      write_text(p, e.id);
      if (contract) {
        put(p, "</td><td class=\"v\">");
        write_text(p, e.contract_id);
      }
      // The angle brackets show where the value begins and ends: an empty one appears as <>, and
      // blanks at its edges can be seen.
      put(p, "</td><td class=\"v\">&lt;");
      write_text(p, e.value);
      put(p, "&gt;");
      write_advice(p, m, r, e.value);
      put(p, "</td></tr>\n");
    }
    put(p, "</table>\n");
    // Only the first failures of a rule are kept as examples while its count goes on, so the page
    // says when the table is not complete.
    if (r.count > (unsigned long)r.examples_kept)
      putf(p, "<p class=\"more\">The first %d of %lu failures.</p>\n", r.examples_kept, r.count);
    put(p, "</section>\n");
  }
}

// The likely cause of a data structure error and its fix, by its message;
// null for a message without one.
const char *structure_hint(const char *message, RecordKind kind) {
  // An array, not a pointer, so that sizeof less the NUL gives the length of the prefix.
  const char ILLEGAL[] = "Illegal character (";
  if (strncmp(message, ILLEGAL, sizeof ILLEGAL - 1) == 0) {
    const char *c = message + sizeof ILLEGAL - 1;
    // Unsigned, so that the comparisons with 0x80 and above below hold where char is signed.
    const unsigned char byte = (unsigned char)*c;
    if (strncmp(c, "\") in Data File", 15) == 0 && c[15] != ',')
      return "A double quote inside a value, or text after a closing quote (as in \"C 2\"x): "
             "remove the stray quote, or put the whole value in quotes with the quote inside "
             "doubled.";
    // The message spells a NUL byte as a backslash and a zero, two characters, so the
    // one-character test below would not recognise it.
    if (strncmp(c, "\\0)", 3) == 0)
      return "A NUL byte: the file was saved as Unicode (UTF-16) text, or is not a text file. "
             "Save it again as plain comma-separated text.";
    if (c[0] != '\0' && c[1] == ')') {
      // The bytes of a byte-order mark: EF BB BF, or FF FE / FE FF.
      const bool at_start = strstr(message, " Line 1 at position 1.") ||
                            strstr(message, " Line 1 at position 2.") ||
                            strstr(message, " Line 1 at position 3.");
      if (byte == '\t')
        return "A tab in a comma-separated or fixed-length file: replace it with a comma or a "
               "space; for a tab-separated file, run the validator with -tt.";
      if (byte == '\r')
        return "A carriage return inside the line: a line end of an old Mac file, or a line end "
               "doubled. Windows line ends (CR LF) are fine: save the file with Windows or Unix "
               "line ends.";
      // Tested before the general case of bytes from 0x80 up, which all five of these would
      // satisfy. The full stop in the texts searched for above keeps position 1 from matching
      // position 12.
      if (at_start &&
          (byte == 0xEF || byte == 0xBB || byte == 0xBF || byte == 0xFF || byte == 0xFE))
        return "A byte-order mark at the start of the file (a spreadsheet's \"CSV UTF-8\" or a "
               "Unicode save): save the file again as plain comma-separated text.";
      if (byte >= 0x80)
        return "An accented letter, a pound sign, a curly quote or another character outside "
               "plain ASCII at that position (counted in bytes from 1): replace it with plain "
               "ASCII.";
      return "A control character, which has no place in a data file: delete it.";
    }
    // The message has the prefix but not a form known here, so it gets no hint.
    return nullptr;
  }
  if (strncmp(message, "Zero length line", 16) == 0)
    return "An empty line, most often an empty last line at the end of the file, or blank "
           "rows: delete the empty lines.";
  // Must come before the general "Only" tests, which this message would satisfy too. For a person
  // report it falls through to the missing-field hint.
  if (strncmp(message, "Only 23 fields in Line", 22) == 0 && kind == RECORD_CONTRACT)
    return "23 fields are a person record: check a person file with 57025. Otherwise a line "
           "with too few commas, or a stray quote that swallows the commas after it.";
  if (strncmp(message, "Only ", 5) == 0 && strstr(message, " full field(s) in Line"))
    return "A fixed-length line shorter than the record (126 characters for a contract, 88 for "
           "a person), often because its trailing spaces were trimmed: pad the line with spaces "
           "to its full length.";
  if (strncmp(message, "Only ", 5) == 0 && strstr(message, " fields in Line"))
    return "A missing field (a line with too few commas), or a stray quote that opens a value "
           "and swallows the commas after it: give the line all its fields, or remove the "
           "quote.";
  if (strncmp(message, "Line longer than ", 17) == 0)
    return "A line longer than any record: two records run together where a line end was lost, "
           "or a value pasted over and over, or a file that is not a data file of this record: "
           "split or shorten the line.";
  // The caller leaves the hint cell empty for such a message.
  return nullptr;
}

// The damage an export did to the whole file, once, above the details.
void write_damage(Page *p, const RunModel &m) {
  // Without findings not even the heading is written. The findings must be complete by now, so
  // damage_finish has to run before the page is written.
  if (!m.damage || m.damage->finding_count == 0) return;
  put(p, "<h2>What the failures point to</h2>\n<ul id=\"damage\">\n");
  for (int i = 0; i < m.damage->finding_count; ++i) {
    const DamageFinding &f = m.damage->findings[i];
    // The id goes into the attribute unescaped, so it must be a plain word; the finding's text is
    // escaped.
    putf(p, "<li id=\"damage-%s\">", f.id);
    write_text(p, f.text);
    put(p, "</li>\n");
  }
  put(p, "</ul>\n");
}

void write_structure_errors(Page *p, const ReportSummary &s) {
  putf(p,
       "<h2>Data structure errors</h2>\n<table id=\"structure\">\n<tr><th>Line</th>"
       "<th>Message</th><th>Likely cause and fix</th></tr>\n");
  for (int i = 0; i < s.structure_errors_kept; ++i) {
    putf(p, "<tr><td class=\"n\">%08lu</td><td>", s.structure[i].line);
    write_text(p, s.structure[i].text);
    put(p, "</td><td class=\"hint\">");
    // The hint depends on the record kind because a line of 23 fields means something else in a
    // contract report than in a person report.
    const char *hint = structure_hint(s.structure[i].text, s.kind);
    if (hint) write_text(p, hint);
    put(p, "</td></tr>\n");
  }
  put(p, "</table>\n");
  // The table holds only the first errors kept while reading; the total tells how many there were.
  if (s.structure_errors > (unsigned long)s.structure_errors_kept)
    putf(p, "<p class=\"more\">The first %d of %lu data structure errors.</p>\n",
         s.structure_errors_kept, s.structure_errors);
}

// A row of the run table: a label and an escaped value, with the id the
// checks read it by.
void write_run_row(Page *p, const char *label, const char *id, const char *value) {
  // Only the value is escaped: the label and the id must be fixed wording.
  putf(p, "<tr><th>%s</th><td id=\"%s\">", label, id);
  write_text(p, value);
  put(p, "</td></tr>\n");
}

void write_count_row(Page *p, const char *label, const char *id, unsigned long n) {
  putf(p, "<tr><th>%s</th><td id=\"%s\">%lu</td></tr>\n", label, id, n);
}

const char *record_title(RecordKind kind) {
  switch (kind) {
    case RECORD_CONTRACT:
      return "contract records (57026)";
    case RECORD_PERSON:
      return "person records (57025)";
    default:
      return "records of an unknown kind";
  }
}

void write_run_table(Page *p, const PageSource &src, const ReportSummary &s, const InfoFile &info) {
  // Enough for an unsigned long of 64 bits, which has at most 20 digits.
  char number[32];
  put(p, "<table id=\"run\">\n");
  write_run_row(p, "Report", "report", src.report_name);
  // A run stopped by a structure error records no command line; its report
  // names the data file.
  if (info.arg_count == 0 && s.structure_data_file[0] != '\0')
    write_run_row(p, "Data file", "data-file", s.structure_data_file);
  if (info.arg_count > 0) {
    write_run_row(p, "Data file", "data-file", info_data_file(&info));
    put(p, "<tr><th>Command</th><td id=\"command\" class=\"v\">");
    // The arguments are joined with single blanks and without quotes, so one that holds a blank
    // looks like two.
    for (int i = 0; i < info.arg_count; ++i) {
      if (i > 0) put(p, " ");
      write_text(p, info.args[i]);
    }
    put(p, "</td></tr>\n");
  }
  if (src.run_time[0] != '\0') write_run_row(p, "Date of the run", "run-time", src.run_time);
  if (info.version[0] != '\0') write_run_row(p, "Validator version", "version", info.version);
  if (info.rules_version[0] != '\0') {
    put(p, "<tr><th>Rules version</th><td id=\"rules-version\">");
    write_text(p, info.rules_version);
    // The date belongs to the rules version and is shown only in its row.
    if (info.date_written[0] != '\0') {
      put(p, ", written ");
      write_text(p, info.date_written);
    }
    put(p, "</td></tr>\n");
  }
  // A run that stopped counted only the lines before its stop: its totals are
  // not the file's. Without an information file the report's are shown.
  const bool totals = info.present && info.records[0] != '\0';
  // Three cases follow from this: the recorded totals when there are any, "not counted" when the
  // information file holds none, and the report's own counts when there is no such file.
  const char *uncounted = info.present ? "not counted" : nullptr;
  write_run_row(p, "Records", "records", totals ? info.records : "not recorded");
  snprintf(number, sizeof number, "%lu", s.errors);
  write_run_row(p, "Errors", "errors", totals ? info.errors : uncounted ? uncounted : number);
  // The buffer can be used again because the Errors row has already been written from it.
  snprintf(number, sizeof number, "%lu", s.warnings);
  write_run_row(p, "Warnings", "warnings", totals ? info.warnings : uncounted ? uncounted : number);
  // These two rows are counted from the report in all cases, so they can differ from the totals
  // above them.
  write_count_row(p, "Failure lines in the report", "failure-lines", s.failure_lines);
  write_count_row(p, "Records with failures", "failing-records", s.failing_records);
  if (s.structure_errors > 0)
    write_count_row(p, "Data structure errors", "structure-errors", s.structure_errors);
  put(p, "</table>\n");
}

// What an internal error that a run recorded means.
struct InternalErrorName {
  const char *name;
  const char *meaning;
};
const InternalErrorName INTERNAL_ERRORS[] = {
    {"IERR_USAGE", "it was started without a data file"},
    {"IERR_MINPUT", "a second data file was named"},
    {"IERR_SWITCH", "a switch it does not know, or a switch value out of range"},
    {"IERR_FINPUT", "a file it could not open or read"},
    {"IERR_FOUTPUT", "a file it could not write"},
    {"IERR_MEMORY", "memory ran out"},
};

// The name must match exactly. An unknown one gives null, and the verdict then shows the name
// without an explanation.
const char *internal_error_meaning(const char *name) {
  for (const InternalErrorName &e : INTERNAL_ERRORS)
    if (strcmp(e.name, name) == 0) return e.meaning;
  return nullptr;
}

// The last line of the data file the report names, 0 when it names none.
unsigned long last_line_named(const ReportSummary &s) {
  // Either kind of line may come last in the report, so the larger number tells how far it
  // reaches.
  return std::max(s.last_failing_line, s.last_structure_line);
}

void write_stop_start(Page *p) {
  put(p, "<strong>The run did not finish</strong>: ");
}

void write_lines_named(Page *p, const ReportSummary &s) {
  // Starts with a blank because it follows a finished sentence; without any line number nothing is
  // added.
  if (last_line_named(s) > 0) putf(p, " The report names lines up to %08lu.", last_line_named(s));
}

// The three names are style classes in STYLE; a tone not listed here is shown as unsure.
const char *tone_class(Tone tone) {
  switch (tone) {
    case TONE_READY:
      return "ready";
    case TONE_NOT_READY:
      return "not-ready";
    default:
      return "unsure";
  }
}

// Countries as their switches and names: "-g1 (England) and -g3 (Wales)".
const char *const COUNTRIES[] = {"England", "Scotland", "Wales", "Northern Ireland"};

void write_countries(Page *p, unsigned countries) {
  int count = 0;
  // Bit d stands for switch -g(d + 1). The bits are counted first because the loop below must know
  // which country is the last, to put "and" before it.
  for (int d = 0; d < 4; ++d) count += (countries >> d) & 1;
  int written = 0;
  for (int d = 0; d < 4; ++d) {
    if (!((countries >> d) & 1)) continue;
    // The value 7 gives "-g1 (England), -g2 (Scotland) and -g3 (Wales)"; a single country gets no
    // separator and 0 writes nothing.
    if (written > 0) put(p, written == count - 1 ? " and " : ", ");
    putf(p, "-g%d (%s)", d + 1, COUNTRIES[d]);
    ++written;
  }
}

const char CHOOSE_COUNTRY[] =
    "Run it again with the switch of the institution's country: -g1 England, -g2 Scotland, "
    "-g3 Wales or -g4 Northern Ireland.";

// The explanation after the verdict line of a run that finished.
void write_finished_verdict(Page *p, const Verdict &v, const ReportSummary &s) {
  put(p, "<strong>");
  // The verdict line has no full stop of its own, so it is added after it here.
  write_text(p, v.line);
  put(p, "</strong>. ");
  switch (v.kind) {
    case VERDICT_ERROR_LIMIT:
      // The error limit counts as finished because totals were recorded, but the lines after the
      // last one checked are unknown.
      putf(p,
           "The run counted %lu errors and stopped after line %08lu; the lines after it were "
           "not checked, so the file may hold more.",
           v.errors, v.records);
      break;
    case VERDICT_NO_RECORDS:
      put(p,
          "The run finished but read no record from its data file: check that the right file "
          "was given and that it was saved with its rows.");
      break;
    case VERDICT_NO_COUNTRY:
      putf(p,
           "The run finished and checked its %lu %s, but without a country switch, so the rules "
           "that depend on the institution's country were not checked (see below). ",
           v.records, plural(v.records, "record", "records"));
      put(p, CHOOSE_COUNTRY);
      break;
    case VERDICT_NOT_READY:
      putf(p, "The run finished and checked its %lu %s under ", v.records,
           plural(v.records, "record", "records"));
      write_countries(p, v.countries);
      // The records to fix are written only when the report has rules; with structure errors alone
      // the link would have no target.
      if (s.rule_count > 0)
        put(p,
            ": fix the records listed under <a href=\"#records-to-fix\">Records to fix</a>, and "
            "check the file again.");
      else
        put(p, ": fix the lines listed under Data structure errors, and check the file again.");
      break;
    // Reached for a file that is ready: write_verdict has dealt with the unfinished kinds and the
    // cases above with the other finished ones.
    default:
      putf(p, "The run finished and found no error in its %lu %s under ", v.records,
           plural(v.records, "record", "records"));
      write_countries(p, v.countries);
      put(p, v.warnings > 0 ? "; its warnings are listed below, to look over." : ".");
      break;
  }
}

// The headline: how the run ended, as far as the report and the information
// file beside it tell, and whether the file is ready to submit. Only the
// information file records a run's end (its totals and command line are
// written when the last line has been checked; a stop records itself, or in
// a normal run nothing after the start), so "Ready to submit" needs a
// finished run there.
void write_verdict(Page *p, const RunModel &m) {
  const PageSource &src = m.source;
  const ReportSummary &s = m.report;
  const InfoFile &info = m.info;
  const Verdict &v = m.verdict;
  putf(p, "<p class=\"%s\" id=\"verdict\">", tone_class(v.tone));
  // Follows the kind that decide_verdict chose, so the headline here, the JSON and the line on
  // standard output rest on one decision. Unfinished runs are explained here, finished ones in
  // write_finished_verdict.
  switch (v.kind) {
    case VERDICT_INTERNAL_ERROR: {
      write_stop_start(p);
      put(p, "it stopped with internal error ");
      // The name is written in full here, while the verdict line cuts it to 64 characters.
      write_text(p, info.internal_error);
      const char *meaning = internal_error_meaning(info.internal_error);
      if (meaning) putf(p, " (%s)", meaning);
      put(p, ".");
      write_lines_named(p, s);
      break;
    }
    case VERDICT_EMPTY_REPORT:
      write_stop_start(p);
      put(p,
          "its report is empty, so it stopped during its start, before it checked any line: "
          "most often a reference file it could not open, such as postcode.csv (its console "
          "showed the reason).");
      break;
    case VERDICT_CUT_REPORT:
      write_stop_start(p);
      putf(p,
           "the report ends in a line cut short (line %lu of the report), so the run stopped "
           "while it wrote the report: a full disk, for example.",
           s.cut_last_line);
      write_lines_named(p, s);
      break;
    case VERDICT_NO_INFO:
      put(p, "<strong>Cannot tell whether the run finished</strong>: no information file ");
      write_text(p, src.info_name);
      put(p,
          " lies beside the report, and only that file records how a run ended. Make the page "
          "in the folder of the run, or run the validator again.");
      break;
    case VERDICT_STRUCTURE_STOP: {
      write_stop_start(p);
      put(p, "a data structure error stopped it");
      if (s.last_structure_line > 0) putf(p, " at line %08lu", s.last_structure_line);
      put(p, ": ");
      write_text(p, info.structure_error);
      const size_t length = strlen(info.structure_error);
      // The recorded message may bring its own full stop; testing the length first keeps an empty
      // message from being read before its start.
      if (length == 0 || info.structure_error[length - 1] != '.') put(p, ".");
      put(p, " The lines after it were not checked.");
      break;
    }
    case VERDICT_STOPPED:
      write_stop_start(p);
      put(p,
          "its information file holds neither the totals of a finished run nor the reason for "
          "a stop, only what a run records at its start: it was stopped before its end, by an "
          "internal error (a file it could not write, for example; its console showed the "
          "reason) or from outside.");
      write_lines_named(p, s);
      break;
    default:
      write_finished_verdict(p, v, s);
      break;
  }
  const Progress &g = m.progress;
  // Written inside the verdict's paragraph, so it must come before the closing tag. When the
  // earlier or the current report is empty, asked is false and the line is left out.
  if (g.asked)
    putf(p,
         "<br><span id=\"since\">Since the last check: %lu fixed, %lu new, %lu still open</span>",
         g.fixed, g.added, g.open);
  put(p, "</p>\n");
}

// The rules a run without a country switch did not check, from the rule
// metadata file.
void write_unchecked_rules(Page *p, const RunModel &m) {
  const RuleMeta &meta = m.meta;
  put(p, "<h2 id=\"unchecked\">Rules not checked without a country</h2>\n");
  // Without the metadata the rules cannot be listed, so the page names the file it looked for and
  // still tells how to run again.
  if (!meta.present) {
    put(p, "<p class=\"note\" id=\"unchecked-unknown\">The rule metadata file ");
    write_text(p, m.source.rule_meta_name);
    put(p, " could not be read, so the page cannot name the rules that depend on the country. ");
    put(p, CHOOSE_COUNTRY);
    put(p, "</p>\n");
    return;
  }
  putf(p,
       "<p>The run was given no country switch, so it did not check the %d %s below (of the %d "
       "rules of the record). ",
       meta.country_rule_count, plural((unsigned long)meta.country_rule_count, "rule", "rules"),
       meta.rule_count);
  put(p, CHOOSE_COUNTRY);
  put(p,
      "</p>\n<table id=\"unchecked-rules\">\n<tr><th>Rule</th><th>Severity</th><th>Field</th>"
      "<th>Checked under</th></tr>\n");
  for (int i = 0; i < meta.country_rule_count; ++i) {
    const CountryRule &r = meta.country_rules[i];
    putf(p, "<tr><td>%06u</td><td>%s</td><td class=\"nw\">%03u ", r.rule,
         r.error ? "error" : "warning", r.field);
    write_text(p, r.name);
    put(p, "</td><td>");
    // The same bits as for the run's own countries: here they tell under which switches this rule
    // is checked.
    write_countries(p, r.countries);
    put(p, "</td></tr>\n");
  }
  put(p, "</table>\n");
}

// Every record with failures, in the order of the file, each failure under
// its record.
void write_worklist(Page *p, const RunModel &m) {
  const ReportSummary &s = m.report;
  const Worklist &w = m.worklist;
  const bool contract = s.kind == RECORD_CONTRACT;
  put(p, "<h2 id=\"records-to-fix\">Records to fix</h2>\n");
  putf(p, "<p>%lu %s with failures, in the order of the data file", s.failing_records,
       plural(s.failing_records, "record", "records"));
  // Only a comparison can mark failures as new, so the sentence about the mark appears only with
  // one.
  if (m.progress.asked) put(p, "; a failure that the last check did not report is marked new");
  put(p,
      ".</p>\n<table id=\"worklist\">\n<tr><th>Field</th><th>Value</th><th>Rule</th>"
      "<th>English text of the rule</th></tr>\n");
  for (int i = 0; i < w.record_count; ++i) {
    const WorkRecord &r = w.records[i];
    putf(p,
         "<tr class=\"record\" id=\"record-%08lu\"><th colspan=\"4\">Line %08lu, ID <span "
         "class=\"v\">",
         r.line, r.line);
    write_text(p, r.id);
    if (contract) {
      put(p, "</span>, contract ID <span class=\"v\">");
      write_text(p, r.contract_id);
    }
    put(p, "</span></th></tr>\n");
    // take_current put the failures of a record next to each other, so this range holds those of
    // this record and no others.
    for (int f = r.first; f < r.first + r.shown; ++f) {
      const WorkFailure &x = w.failures[f];
      // The failure keeps a position in s.rules, not a rule number, so the rules must stay in the
      // order in which they were read.
      const RuleSummary &rule = s.rules[x.rule_index];
      putf(p, "<tr class=\"%s\"><td class=\"nw\">%03u ", x.added ? "failure new" : "failure",
           x.field);
      write_text(p, rule.field_name);
      put(p, "</td><td class=\"v\">&lt;");
      write_text(p, x.value);
      put(p, "&gt;");
      write_advice(p, m, rule, x.value);
      putf(p, "</td><td class=\"nw\"><a href=\"#rule-%06u\">%06u</a> %s</td><td>", rule.rule,
           rule.rule, severity_kind(rule.severity));
      if (x.added) put(p, "<strong class=\"new\">new</strong> ");
      write_text(p, rule.text);
      put(p, "</td></tr>\n");
    }
    // Counted when the failure array filled up inside this record, which can only be the last one
    // listed.
    if (r.left_out > 0)
      putf(p, "<tr><td colspan=\"4\">and %lu more %s of this record</td></tr>\n", r.left_out,
           plural(r.left_out, "failure", "failures"));
  }
  put(p, "</table>\n");
  // The subtraction is unsigned: it relies on the list holding no more records than the report
  // counted as failing.
  const unsigned long more = s.failing_records - (unsigned long)w.record_count;
  if (more > 0)
    putf(p,
         "<p class=\"more\" id=\"records-more\">The first %d records are listed; %lu more %s "
         "failures.</p>\n",
         w.record_count, more, plural(more, "record has", "records have"));
}

// Fixed, new and still open per rule since the earlier report, in rule order.
void write_progress(Page *p, const RunModel &m) {
  const Progress &g = m.progress;
  int order[PROGRESS_RULES_MAX];
  for (int i = 0; i < g.rule_count; ++i) order[i] = i;
  // Indexes are sorted instead of the rows because the model is read only here. Each rule has one
  // row, so no two compare equal.
  std::sort(order, order + g.rule_count,
            [&g](int a, int b) { return g.rules[a].rule < g.rules[b].rule; });
  put(p, "<h2 id=\"since-last-check\">Since the last check</h2>\n<p>Compared with ");
  write_text(p, m.source.previous_name);
  put(p,
      ": a failure is the same when its ID, contract ID, field and rule are, whatever its "
      "line.</p>\n<table id=\"progress\">\n<tr><th>Rule</th><th>Field</th><th>Fixed</th>"
      "<th>New</th><th>Still open</th></tr>\n");
  for (int i = 0; i < g.rule_count; ++i) {
    const ProgressRule &r = g.rules[order[i]];
    putf(p, "<tr id=\"progress-row-%06u\"><td>%06u</td><td class=\"nw\">%03u ", r.rule, r.rule,
         r.field);
    write_text(p, r.field_name);
    putf(p,
         "</td><td class=\"n fixed\">%lu</td><td class=\"n new\">%lu</td>"
         "<td class=\"n open\">%lu</td></tr>\n",
         r.fixed, r.added, r.open);
  }
  // The totals are those of the whole comparison, not the sum of the rows: failures of rules that
  // no longer fitted in the table are only in here.
  putf(p,
       "<tr id=\"progress-total\"><th colspan=\"2\">All rules</th><td class=\"n fixed\">%lu</td>"
       "<td class=\"n new\">%lu</td><td class=\"n open\">%lu</td></tr>\n</table>\n",
       g.fixed, g.added, g.open);
}

void write_notes(Page *p, const RunModel &m) {
  const PageSource &src = m.source;
  const ReportSummary &s = m.report;
  const InfoFile &info = m.info;
  if (!info.present) {
    put(p, "<p class=\"note\">No information file ");
    write_text(p, src.info_name);
    put(p,
        " lies beside the report: the number of records is not known, and the errors and "
        "warnings are counted from the report.</p>\n");
  } else if (info.records[0] == '\0') {
    put(p,
        "<p class=\"note\">The information file holds no totals: the run was stopped before "
        "its end");
    const char *reason = info.structure_error;
    if (reason[0] != '\0') {
      put(p, " by a data structure error: ");
      write_text(p, reason);
    }
    // The recorded message may end with its own full stop.
    const size_t length = strlen(reason);
    // The reason is empty when no structure error was recorded; the length test then gives the
    // sentence its full stop without reading before the text.
    put(p, length > 0 && reason[length - 1] == '.' ? "</p>\n" : ".</p>\n");
  } else {
    char errors[32], warnings[32];
    // The information file keeps its counts as text, so the report's are printed the same way and
    // compared as text.
    snprintf(errors, sizeof errors, "%lu", s.errors);
    snprintf(warnings, sizeof warnings, "%lu", s.warnings);
    if (strcmp(errors, info.errors) != 0 || strcmp(warnings, info.warnings) != 0) {
      put(p, "<p class=\"note\" id=\"count-mismatch\">The information file counts ");
      write_text(p, info.errors);
      put(p, " errors and ");
      write_text(p, info.warnings);
      putf(p,
           " warnings, the report holds %s and %s: the information file belongs to another run, "
           "or the run left failures out of the report with -w.</p>\n",
           errors, warnings);
    }
  }
  // Set when the earlier report had no header: the comparison was dropped, and this note is what
  // tells the reader why.
  if (m.progress.earlier_empty) {
    put(p, "<p class=\"note\" id=\"earlier-empty\">The earlier report ");
    write_text(p, src.previous_name);
    put(p,
        " is empty: its run stopped during its start, so there is nothing to compare this run "
        "with.</p>\n");
  }
  // The name is empty when no long-text file was opened, and then no rule is reported as missing
  // its text.
  if (src.long_text_name[0] != '\0') {
    int missing = 0;
    // The comparison counts as 1 or 0, so this adds up the rules without a long text; the same
    // test lists their numbers below.
    for (int i = 0; i < s.rule_count; ++i) missing += s.rules[i].long_text[0] == '\0';
    if (missing > 0) {
      put(p, "<p class=\"note\" id=\"long-texts-missing\">");
      write_text(p, src.long_text_name);
      putf(p, " holds no long text for %d %s of the report:", missing,
           plural((unsigned long)missing, "rule", "rules"));
      for (int i = 0; i < s.rule_count; ++i)
        if (s.rules[i].long_text[0] == '\0') putf(p, " %06u", s.rules[i].rule);
      put(p, ". It may be the file of the other record type or of other rules.</p>\n");
    }
  }
  // Without an information file the limit is unknown and treated as none, so the note is left out.
  const unsigned long limit = info.present ? info_error_limit(&info) : 0;
  if (limit > 0 && s.errors >= limit)
    putf(p,
         "<p class=\"note\" id=\"error-limit\">The run stopped at its limit of %lu errors (-e): "
         "the lines after the last one reported were not validated. Run the validator with -e0 "
         "to see every error.</p>\n",
         limit);
}

}  // namespace

bool write_page(FILE *file, const RunModel *model) {
  Page page = {file, true};
  Page *p = &page;
  const RunModel &m = *model;
  const ReportSummary &s = m.report;
  const PageSource *src = &m.source;
  const InfoFile *info = &m.info;
  // Rules and fields, largest first; equal counts in rule and field order.
  int order[RULES_MAX];
  // Only indexes are sorted. The worklist refers to rules by their position in s.rules, so moving
  // the rules themselves would put wrong texts beside the failures.
  for (int i = 0; i < s.rule_count; ++i) order[i] = i;
  std::sort(order, order + s.rule_count, [&s](int a, int b) {
    if (s.rules[a].count != s.rules[b].count) return s.rules[a].count > s.rules[b].count;
    // std::sort does not keep the order of equal elements, so the rule number settles ties and the
    // page comes out the same each time.
    return s.rules[a].rule < s.rules[b].rule;
  });
  // One entry more than the highest field number, as the numbers serve as indexes; the loop starts
  // at 1.
  int fields[FIELD_NUMBER_MAX + 1];
  int field_count = 0;
  for (int f = 1; f <= FIELD_NUMBER_MAX; ++f)
    if (s.fields[f].count > 0) fields[field_count++] = f;
  // The list is built in field order and a stable sort keeps it for equal counts: fields 3, 7 and
  // 12 with 5, 9 and 5 failures come out as 7, 3, 12.
  std::stable_sort(fields, fields + field_count,
                   [&s](int a, int b) { return s.fields[a].count > s.fields[b].count; });

  put(p,
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  write_text(p, src->report_name);
  putf(p, ": %lu %s</title>\n<style>\n", s.failure_lines,
       plural(s.failure_lines, "failure", "failures"));
  put(p, STYLE);
  put(p, "</style>\n</head>\n<body>\n<h1>Summary of ");
  write_text(p, src->report_name);
  putf(p, "</h1>\n<p>The error report of a validation run of %s.</p>\n", record_title(s.kind));
  write_verdict(p, m);
  write_run_table(p, *src, s, *info);
  write_notes(p, m);
  // The same test as in decide_verdict. A run stopped early has no command line to tell its
  // countries by, so the unchecked rules are shown only for one that recorded totals.
  const bool finished = info->present && info->records[0] != '\0';
  if (finished && m.verdict.countries == 0) write_unchecked_rules(p, m);
  write_damage(p, m);
  if (s.structure_errors > 0) write_structure_errors(p, s);
  if (m.progress.asked) write_progress(p, m);

  // The charts read the first entry of their order, which does not exist without rules, so they
  // must stay behind this test.
  if (s.rule_count == 0) {
    put(p, "<p id=\"no-failure-lines\">The report lists no failing field.</p>\n");
  } else {
    put(p, "<h2>Failures per rule</h2>\n");
    write_rule_chart(p, s, order);
    put(p, "<h2>Failures per field</h2>\n");
    write_field_chart(p, s, fields, field_count);
    put(p, "<h2>Failures along the file</h2>\n");
    write_line_chart(p, s, *info);
    put(p, "<h2>Rules</h2>\n");
    write_rules_table(p, s, order);
    put(p, "<h2>Fields</h2>\n");
    write_fields_table(p, s, fields, field_count);
    putf(p, "<h2>The first failures of each rule</h2>\n");
    write_examples(p, m, order);
    write_worklist(p, m);
  }
  put(p, "</body>\n</html>\n");
  // False after any failed write; the caller then abandons the new file, and an older page stays
  // in place.
  return page.ok;
}
