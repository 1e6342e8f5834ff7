// The JSON summary of a run, for callers: what the page shows, from the same
// gathered tables, in the layout docs/summary-json.md describes and
// docs/summary-json.schema.json fixes. Texts are written as UTF-8; a byte
// that is not part of valid UTF-8 (a data file's name in Latin-1, say) is
// written as the four characters \xNN, as the page shows it.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "explain.h"
#include "summary.h"

namespace {

// Streams one JSON object straight to a file from an already gathered RunModel, building no tree
// in memory. Each section writer emits its own members and the commas after them, so the writers
// depend on the order in which write_json calls them: the progress writer comes last and decides
// whether a comma follows the records. All of them share one Out, whose flag remembers a failed
// write, so no writer has to check or return an error.
constexpr int SCHEMA_VERSION = 1;

// Once ok turns false it stays false, and put and putf then write nothing more.
struct Out {
  FILE *file;
  bool ok;
};

void put(Out *o, const char *text) {
  if (o->ok && fputs(text, o->file) < 0) o->ok = false;
}

// The arguments go out unescaped, so text from the report or the run's files belongs in string
// instead.
void putf(Out *o, const char *format, ...) {
  if (!o->ok) return;
  va_list args;
  va_start(args, format);
  if (vfprintf(o->file, format, args) < 0) o->ok = false;
  va_end(args);
}

// A JSON string of the text.
void string(Out *o, const char *text) {
  if (!o->ok) return;
  put(o, "\"");
  const unsigned char *p = (const unsigned char *)text;
  size_t left = strlen(text);
  while (left > 0) {
    const unsigned char c = *p;
    size_t n = 1;
    // Both characters would otherwise end or alter the JSON string, so a backslash goes before
    // them.
    if (c == '"' || c == '\\') {
      putf(o, "\\%c", c);
    } else if (c < 0x20 || c == 0x7F) {
      putf(o, "\\u%04x", c);
    } else if (c < 0x80) {
      if (fputc(c, o->file) == EOF) o->ok = false;
    } else if ((n = utf8_length(p, left)) > 0) {
      if (fwrite(p, 1, n, o->file) != n) o->ok = false;
    } else {
      // The failed test left n at 0. Without this reset the loop would never move past the bad
      // byte.
      n = 1;
      // The backslash is doubled in the file so that a JSON reader gets it back as one: byte E9 is
      // written \\xE9 and read as \xE9.
      putf(o, "\\\\x%02X", c);
    }
    p += n;
    left -= n;
  }
  put(o, "\"");
}

void key(Out *o, const char *name) {
  putf(o, "\"%s\": ", name);
}

// The separator is a parameter because a member may stand on its own line, share a line with the
// next one (", "), or be the last of its object ("" or "}").
void string_member(Out *o, const char *name, const char *value, const char *after = ",\n") {
  key(o, name);
  string(o, value);
  put(o, after);
}

// A string member, or null when the text is empty.
void optional_string_member(Out *o, const char *name, const char *value) {
  if (value[0] == '\0') {
    putf(o, "\"%s\": null,\n", name);
    return;
  }
  string_member(o, name, value);
}

const char *const COUNTRY_NAMES[] = {"England", "Scotland", "Wales", "Northern Ireland"};

// The verdict and how the run ended, by the verdict's kind.
struct VerdictName {
  VerdictKind kind;
  const char *verdict;
  const char *end;
};
// Several verdicts share the ending "finished": such a run reached its end, and the verdict tells
// what came of it. The ending is also compared as text when the "finished" flag is written, so the
// spelling matters.
const VerdictName VERDICT_NAMES[] = {
    {VERDICT_INTERNAL_ERROR, "internal-error", "internal-error"},
    {VERDICT_EMPTY_REPORT, "empty-report", "stopped-at-start"},
    {VERDICT_CUT_REPORT, "cut-report", "report-cut-short"},
    {VERDICT_NO_INFO, "no-info", "unknown"},
    {VERDICT_STRUCTURE_STOP, "structure-stop", "structure-error"},
    {VERDICT_STOPPED, "stopped", "stopped"},
    {VERDICT_ERROR_LIMIT, "error-limit", "error-limit"},
    {VERDICT_NO_RECORDS, "no-records", "finished"},
    {VERDICT_NO_COUNTRY, "no-country", "finished"},
    {VERDICT_NOT_READY, "not-ready", "finished"},
    {VERDICT_READY, "ready", "finished"},
};

const VerdictName &verdict_name(VerdictKind kind) {
  for (const VerdictName &v : VERDICT_NAMES)
    if (v.kind == kind) return v;
  // A kind missing from the table is reported as no-info, which is the entry at index 3. Adding or
  // moving rows above it changes this fallback.
  return VERDICT_NAMES[3];
}

void write_run(Out *o, const RunModel &m) {
  const ReportSummary &s = m.report;
  const InfoFile &info = m.info;
  // A record kind that is neither of the two leaves this empty, which makes "program" null.
  const char *code = s.kind == RECORD_CONTRACT ? "57026" : s.kind == RECORD_PERSON ? "57025" : "";
  optional_string_member(o, "program", code);
  put(o, "\"record\": ");
  string(o, s.kind == RECORD_CONTRACT ? "contract"
            : s.kind == RECORD_PERSON ? "person"
                                      : "unknown");
  put(o, ",\n");
  string_member(o, "report", m.source.report_name);
  optional_string_member(o, "data_file", info.arg_count > 0 ? info_data_file(&info) : "");
  put(o, "\"arguments\": [");
  // Starts at 1, so argument 0 is not listed; the separator test below relies on the same start.
  for (int i = 1; i < info.arg_count; ++i) {
    if (i > 1) put(o, ", ");
    string(o, info.args[i]);
  }
  put(o, "],\n\"countries\": [");
  bool first = true;
  for (int d = 1; d <= 4; ++d) {
    if (!(m.verdict.countries & (1u << (d - 1)))) continue;
    // The mask does not keep which letter was used, so a country chosen with "-l3" is also shown
    // as "-g3". A mask of 5 lists -g1 England and -g3 Wales.
    putf(o, "%s{\"switch\": \"-g%d\", \"name\": \"%s\"}", first ? "" : ", ", d,
         COUNTRY_NAMES[d - 1]);
    first = false;
  }
  put(o, "],\n");
  optional_string_member(o, "run_time", m.source.run_time);
  optional_string_member(o, "validator_version", info.version);
  optional_string_member(o, "rules_version", info.rules_version);
}

void write_end(Out *o, const RunModel &m) {
  const ReportSummary &s = m.report;
  const InfoFile &info = m.info;
  const Verdict &v = m.verdict;
  const VerdictName &name = verdict_name(v.kind);
  put(o, "\"run\": {");
  // Without an information file it is unknown whether the run finished, so the flag is null and
  // not false.
  if (v.kind == VERDICT_NO_INFO)
    put(o, "\"finished\": null, ");
  else
    putf(o, "\"finished\": %s, ", strcmp(name.end, "finished") == 0 ? "true" : "false");
  putf(o, "\"end\": \"%s\"", name.end);
  if (v.kind == VERDICT_INTERNAL_ERROR) {
    put(o, ", ");
    string_member(o, "internal_error", info.internal_error, "");
  } else if (v.kind == VERDICT_STRUCTURE_STOP) {
    put(o, ", ");
    string_member(o, "structure_error", info.structure_error, "");
  } else if (v.kind == VERDICT_ERROR_LIMIT) {
    putf(o, ", \"error_limit\": %lu", v.error_limit);
  }
  // Failures and structure errors are tracked apart, so the further of the two shows how far the
  // report got. With 120 and 95 it is 120; when both are 0 the member is left out.
  const unsigned long last = std::max(s.last_failing_line, s.last_structure_line);
  if (last > 0) putf(o, ", \"last_line_named\": %lu", last);
  putf(o, "},\n\"verdict\": {\"kind\": \"%s\", \"tone\": \"%s\", ", name.verdict,
       v.tone == TONE_READY       ? "ready"
       : v.tone == TONE_NOT_READY ? "not-ready"
                                  : "unsure");
  string_member(o, "line", v.line, "},\n");
  // Null keeps an unknown number of records apart from a run that really had 0.
  if (info.present && info.records[0] != '\0')
    putf(o, "\"records\": %lu,\n", v.records);
  else
    put(o, "\"records\": null,\n");
  putf(o,
       "\"errors\": %lu,\n\"warnings\": %lu,\n\"failure_lines\": %lu,\n\"failing_records\": %lu,\n"
       "\"structure_errors\": %lu,\n",
       v.errors, v.warnings, s.failure_lines, s.failing_records, s.structure_errors);
}

// The rules a run without a country switch did not check.
void write_unchecked(Out *o, const RunModel &m) {
  // The list is filled just when it is known that no country was chosen: the metadata must name
  // the country rules and the information file must give a number of records. Otherwise the array
  // is empty, which does not mean that every rule was checked.
  const bool unchecked =
      m.verdict.countries == 0 && m.meta.present && m.info.present && m.info.records[0] != '\0';
  put(o, "\"rules_not_checked\": [");
  const int n = unchecked ? m.meta.country_rule_count : 0;
  for (int i = 0; i < n; ++i) {
    const CountryRule &r = m.meta.country_rules[i];
    putf(o, "%s{\"rule\": %u, \"field\": %u, ", i > 0 ? ",\n  " : "\n  ", r.rule, r.field);
    string_member(o, "field_name", r.name, ", ");
    putf(o, "\"kind\": \"%s\", \"countries\": \"", r.error ? "error" : "warning");
    // The countries are written as a row of digits in one string: a mask of 5 gives "13".
    for (int d = 1; d <= 4; ++d)
      if (r.countries & (1u << (d - 1))) putf(o, "%d", d);
    put(o, "\"}");
  }
  put(o, n > 0 ? "\n],\n" : "],\n");
}

void write_damage(Out *o, const RunModel &m) {
  put(o, "\"damage\": [");
  // The scan is optional, and without one the array is written empty. The break before the first
  // element comes from the loop, so an empty array stays "[]".
  const int n = m.damage ? m.damage->finding_count : 0;
  for (int i = 0; i < n; ++i) {
    const DamageFinding &f = m.damage->findings[i];
    putf(o, "%s{\"kind\": \"%s\", \"records\": %lu, ", i > 0 ? ",\n  " : "\n  ", f.id, f.records);
    string_member(o, "text", f.text, "}");
  }
  put(o, n > 0 ? "\n],\n" : "],\n");
}

void write_structure(Out *o, const ReportSummary &s) {
  put(o, "\"structure_errors_shown\": [");
  for (int i = 0; i < s.structure_errors_kept; ++i) {
    putf(o, "%s{\"line\": %lu, ", i > 0 ? ",\n  " : "\n  ", s.structure[i].line);
    string_member(o, "text", s.structure[i].text, "}");
  }
  put(o, s.structure_errors_kept > 0 ? "\n],\n" : "],\n");
}

// The failing value and, when there is any, the advice on it.
void write_value(Out *o, const RunModel &m, const RuleSummary &r, const char *value) {
  string_member(o, "value", value, "");
  // Sized for the longest code and its description, with 100 bytes over for the words around them.
  char advice[CODE_MAX + CODE_TEXT_MAX + 100] = "";
  if (m.entries)
    value_advice(m.entries, &m.meta, r.rule, r.field_name, value, advice, sizeof advice);
  // The member is left out, not set to null, when there is nothing to advise. It writes its own
  // comma first because the value before it ends without one.
  if (advice[0] != '\0') {
    put(o, ", ");
    string_member(o, "advice", advice, "");
  }
}

void write_rules(Out *o, const RunModel &m) {
  const ReportSummary &s = m.report;
  put(o, "\"rules\": [");
  for (int i = 0; i < s.rule_count; ++i) {
    const RuleSummary &r = s.rules[i];
    putf(o, "%s{\"rule\": %u, \"field\": %u, ", i > 0 ? ",\n  " : "\n  ", r.rule, r.field);
    string_member(o, "field_name", r.field_name, ", ");
    putf(o, "\"severity\": %u, \"kind\": \"%s\",\n   ", r.severity,
         r.severity >= 10 ? "error" : "warning");
    string_member(o, "text", r.text, ",\n   ");
    if (r.long_text[0] != '\0')
      string_member(o, "long_text", r.long_text, ",\n   ");
    else
      put(o, "\"long_text\": null,\n   ");
    putf(o, "\"count\": %lu, \"first_line\": %lu, \"last_line\": %lu,\n   ", r.count, r.first_line,
         r.last_line);
    // The metadata names the list and the valid-entries file supplies its codes, so one can be
    // there without the other: "list" may hold a name while "allowed" is absent.
    const char *list = rule_list(&m.meta, r.rule);
    const EntryList *codes = list && m.entries ? find_code_list(m.entries, list) : nullptr;
    if (list) {
      string_member(o, "list", list, ",\n   ");
    } else {
      put(o, "\"list\": null,\n   ");
    }
    if (codes) {
      put(o, "\"allowed\": [");
      // Entries are sorted by field and code, so a list is one unbroken run: first 10 and count 3
      // are entries 10, 11 and 12.
      for (int c = codes->first; c < codes->first + codes->count; ++c) {
        const ValidEntry &e = m.entries->entries[c];
        put(o, c > codes->first ? ", {" : "{");
        string_member(o, "code", e.code, ", ");
        string_member(o, "text", e.text, "}");
      }
      put(o, "],\n   ");
    }
    if (m.source.catalogue[0] != '\0') {
      char link[512];
      snprintf(link, sizeof link, "%s#rule-%u", m.source.catalogue, r.rule);
      string_member(o, "catalogue", link, ",\n   ");
    }
    put(o, "\"examples\": [");
    for (int k = 0; k < r.examples_kept; ++k) {
      const Example &e = r.examples[k];
      putf(o, "%s{\"line\": %lu, ", k > 0 ? ",\n     " : "\n     ", e.line);
      string_member(o, "id", e.id, ", ");
      // Only contract records carry this second identifier; for other kinds the member is absent.
      if (s.kind == RECORD_CONTRACT) string_member(o, "contract_id", e.contract_id, ", ");
      write_value(o, m, r, e.value);
      put(o, "}");
    }
    put(o, r.examples_kept > 0 ? "\n   ]}" : "]}");
  }
  put(o, s.rule_count > 0 ? "\n],\n" : "],\n");
}

void write_fields(Out *o, const ReportSummary &s) {
  put(o, "\"fields\": [");
  // Fields without failures are skipped, so the field number cannot tell which element is first;
  // this flag places the commas.
  bool first = true;
  for (int f = 1; f <= FIELD_NUMBER_MAX; ++f) {
    if (s.fields[f].count == 0) continue;
    putf(o, "%s{\"field\": %d, ", first ? "\n  " : ",\n  ", f);
    string_member(o, "name", s.fields[f].name, ", ");
    putf(o, "\"count\": %lu}", s.fields[f].count);
    first = false;
  }
  put(o, first ? "],\n" : "\n],\n");
}

// The records to fix, as the page's worklist holds them.
void write_records(Out *o, const RunModel &m) {
  const ReportSummary &s = m.report;
  const Worklist &w = m.worklist;
  // The worklist may hold fewer records than failed: 120 failing with 50 held gives 70 more. The
  // subtraction is unsigned, so the held records must not outnumber the failing ones.
  const unsigned long more = s.failing_records - (unsigned long)w.record_count;
  putf(o, "\"records_to_fix\": {\"shown\": %d, \"more\": %lu, \"records\": [", w.record_count,
       more);
  for (int i = 0; i < w.record_count; ++i) {
    const WorkRecord &r = w.records[i];
    putf(o, "%s{\"line\": %lu, ", i > 0 ? ",\n  " : "\n  ", r.line);
    string_member(o, "id", r.id, ", ");
    if (s.kind == RECORD_CONTRACT) string_member(o, "contract_id", r.contract_id, ", ");
    put(o, "\"failures\": [");
    // All records share one failures array, and each owns the run that begins at its first index.
    // Failures that were not kept appear just as the number in "left_out".
    for (int f = r.first; f < r.first + r.shown; ++f) {
      const WorkFailure &x = w.failures[f];
      // The failure holds an index into the report's rules, not a rule number, so the worklist has
      // to come from this same report and its rules must not be reordered in between.
      const RuleSummary &rule = s.rules[x.rule_index];
      putf(o, "%s{\"rule\": %u, \"field\": %u, ", f > r.first ? ",\n    " : "\n    ", rule.rule,
           x.field);
      string_member(o, "field_name", rule.field_name, ", ");
      putf(o, "\"kind\": \"%s\", ", rule.severity >= 10 ? "error" : "warning");
      // Without a comparison nothing is known to be new, so the member is left out instead of
      // being written as false.
      if (m.progress.asked) putf(o, "\"new\": %s, ", x.added ? "true" : "false");
      write_value(o, m, rule, x.value);
      put(o, "}");
    }
    putf(o, "%s], \"left_out\": %lu}", r.shown > 0 ? "\n   " : "", r.left_out);
  }
  put(o, w.record_count > 0 ? "\n]}" : "]}");
}

// The progress since the earlier report, when --since named one.
void write_progress(Out *o, const RunModel &m) {
  const Progress &g = m.progress;
  // The records before this end without a comma, so this path adds just a line break and the other
  // begins with the comma.
  if (!g.asked && !g.earlier_empty) {
    put(o, "\n");
    return;
  }
  put(o, ",\n\"progress\": {");
  string_member(o, "since", m.source.previous_name, ", ");
  // An empty earlier report leaves nothing to compare with.
  if (g.earlier_empty) {
    put(o, "\"earlier_empty\": true}\n");
    return;
  }
  putf(o,
       "\"earlier_empty\": false, \"fixed\": %lu, \"new\": %lu, \"still_open\": %lu, \"rules\": [",
       g.fixed, g.added, g.open);
  // Indices are sorted instead of the rules, because the model is read-only here. Rules 300, 100
  // and 200 give the order 1, 2, 0.
  int order[PROGRESS_RULES_MAX];
  for (int i = 0; i < g.rule_count; ++i) order[i] = i;
  std::sort(order, order + g.rule_count,
            [&g](int a, int b) { return g.rules[a].rule < g.rules[b].rule; });
  for (int i = 0; i < g.rule_count; ++i) {
    const ProgressRule &r = g.rules[order[i]];
    putf(o, "%s{\"rule\": %u, \"field\": %u, ", i > 0 ? ",\n  " : "\n  ", r.rule, r.field);
    string_member(o, "field_name", r.field_name, ", ");
    putf(o, "\"fixed\": %lu, \"new\": %lu, \"still_open\": %lu}", r.fixed, r.added, r.open);
  }
  put(o, g.rule_count > 0 ? "\n]}\n" : "]}\n");
}

}  // namespace

// Returns false once any write has failed, and the file may then hold an incomplete object. The
// file is left open for the caller.
bool write_json(FILE *file, const RunModel *model) {
  Out out = {file, true};
  Out *o = &out;
  const RunModel &m = *model;
  putf(o, "{\n\"schema_version\": %d,\n", SCHEMA_VERSION);
  write_run(o, m);
  write_end(o, m);
  write_unchecked(o, m);
  write_damage(o, m);
  write_structure(o, m.report);
  write_rules(o, m);
  write_fields(o, m.report);
  write_records(o, m);
  write_progress(o, m);
  put(o, "}\n");
  return out.ok;
}
