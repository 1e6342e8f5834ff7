// The JSON summary of a run, for callers: what the page shows, from the same
// gathered tables, in the layout docs/summary-json.md describes and
// docs/summary-json.schema.json fixes. Texts are written as UTF-8; a byte
// that is not part of valid UTF-8 (a data file's name in Latin-1, say) is
// written as the four characters \xNN, as the page shows it.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "explain.h"
#include "summary.h"

namespace {

constexpr int SCHEMA_VERSION = 1;

struct Out {
  FILE *file;
  bool ok;
};

void put(Out *o, const char *text) {
  if (o->ok && fputs(text, o->file) < 0) o->ok = false;
}

void putf(Out *o, const char *format, ...) {
  if (!o->ok) return;
  va_list args;
  va_start(args, format);
  if (vfprintf(o->file, format, args) < 0) o->ok = false;
  va_end(args);
}

// The length of the valid UTF-8 sequence at p (at most `left` bytes), or 0
// when the byte there does not start one: overlong forms, surrogates and
// code points above U+10FFFF are not valid.
size_t utf8_length(const unsigned char *p, size_t left) {
  const unsigned char c = p[0];
  size_t n;
  unsigned long cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (left < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (p[i] & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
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
    if (c == '"' || c == '\\') {
      putf(o, "\\%c", c);
    } else if (c < 0x20 || c == 0x7F) {
      putf(o, "\\u%04x", c);
    } else if (c < 0x80) {
      if (fputc(c, o->file) == EOF) o->ok = false;
    } else if ((n = utf8_length(p, left)) > 0) {
      if (fwrite(p, 1, n, o->file) != n) o->ok = false;
    } else {
      n = 1;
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

const char *country_name(char digit) {
  switch (digit) {
    case '1':
      return "England";
    case '2':
      return "Scotland";
    case '3':
      return "Wales";
    case '4':
      return "Northern Ireland";
    default:
      return nullptr;
  }
}

// The country switch of the run (the last -g given, as the validators take
// it), or 0.
char country_switch(const InfoFile &info) {
  char digit = 0;
  for (int i = 1; i < info.arg_count; ++i) {
    const char *a = info.args[i];
    if (a[0] == '-' && (a[1] == 'g' || a[1] == 'G') && a[2] != '\0' && a[3] == '\0') digit = a[2];
  }
  return country_name(digit) ? digit : 0;
}

// How the run ended, as the page's headline judges it.
struct RunEnd {
  const char *state;  // "finished", "error-limit", "structure-error", ...
  bool known;         // false when the files cannot tell
  bool finished;
};

RunEnd run_end(const ReportSummary &s, const InfoFile &info) {
  if (info.present && info.internal_error[0] != '\0') return {"internal-error", true, false};
  if (!s.has_header) return {"stopped-at-start", true, false};
  if (s.cut_last_line > 0) return {"report-cut-short", true, false};
  if (!info.present) return {"unknown", false, false};
  if (info.records[0] == '\0')
    return {info.structure_error[0] != '\0' ? "structure-error" : "stopped", true, false};
  const unsigned long limit = info_error_limit(&info);
  if (limit > 0 && strtoul(info.errors, nullptr, 10) >= limit) return {"error-limit", true, false};
  return {"finished", true, true};
}

// The verdict, in the words of the verdict line.
void verdict(const ReportSummary &s, const InfoFile &info, const RunEnd &end, char *text,
             size_t size) {
  const unsigned long errors =
      info.present && info.records[0] != '\0' ? strtoul(info.errors, nullptr, 10) : s.errors;
  const unsigned long warnings =
      info.present && info.records[0] != '\0' ? strtoul(info.warnings, nullptr, 10) : s.warnings;
  const unsigned long records = strtoul(info.records, nullptr, 10);
  if (!end.known) {
    snprintf(text, size, "Cannot tell whether the run finished");
  } else if (strcmp(end.state, "error-limit") == 0) {
    snprintf(text, size,
             "Stopped at the error limit of %lu after line %lu: run with -e0 to see every failure",
             info_error_limit(&info), records);
  } else if (!end.finished) {
    snprintf(text, size, "The run did not finish");
  } else if (errors > 0) {
    snprintf(text, size, "Not ready to submit: %lu %s in %lu %s", errors,
             errors == 1 ? "error" : "errors", s.failing_records,
             s.failing_records == 1 ? "record" : "records");
  } else if (records == 0) {
    snprintf(text, size, "The file holds no records");
  } else if (country_switch(info) == 0) {
    snprintf(text, size,
             "No country was chosen: the rules that depend on the country were not "
             "checked");
  } else if (s.structure_errors > 0) {
    snprintf(text, size, "Not ready to submit: %lu data structure %s", s.structure_errors,
             s.structure_errors == 1 ? "error" : "errors");
  } else if (warnings > 0) {
    snprintf(text, size, "Ready to submit, with %lu %s", warnings,
             warnings == 1 ? "warning" : "warnings");
  } else {
    snprintf(text, size, "Ready to submit");
  }
}

// A count from the information file, or null when it holds none.
void info_count_member(Out *o, const char *name, const char *value, bool totals) {
  if (totals && value[0] != '\0')
    putf(o, "\"%s\": %lu,\n", name, strtoul(value, nullptr, 10));
  else
    putf(o, "\"%s\": null,\n", name);
}

void write_run(Out *o, const PageSource &src, const ReportSummary &s, const InfoFile &info) {
  const char *kind = s.kind == RECORD_CONTRACT ? "57026" : s.kind == RECORD_PERSON ? "57025" : "";
  optional_string_member(o, "program", kind);
  put(o, "\"record\": ");
  string(o, s.kind == RECORD_CONTRACT ? "contract"
            : s.kind == RECORD_PERSON ? "person"
                                      : "unknown");
  put(o, ",\n");
  string_member(o, "report", src.report_name);
  optional_string_member(o, "data_file", info.arg_count > 0 ? info_data_file(&info) : "");
  put(o, "\"arguments\": [");
  for (int i = 1; i < info.arg_count; ++i) {
    if (i > 1) put(o, ", ");
    string(o, info.args[i]);
  }
  put(o, "],\n");
  const char country = country_switch(info);
  if (country) {
    putf(o, "\"country\": {\"switch\": \"-g%c\", \"name\": ", country);
    string(o, country_name(country));
    put(o, "},\n");
  } else {
    put(o, "\"country\": null,\n");
  }
  optional_string_member(o, "run_time", src.run_time);
  optional_string_member(o, "validator_version", info.version);
  optional_string_member(o, "rules_version", info.rules_version);
}

void write_end(Out *o, const ReportSummary &s, const InfoFile &info) {
  const RunEnd end = run_end(s, info);
  put(o, "\"run\": {");
  if (end.known)
    putf(o, "\"finished\": %s, ", end.finished ? "true" : "false");
  else
    put(o, "\"finished\": null, ");
  key(o, "end");
  string(o, end.state);
  if (strcmp(end.state, "internal-error") == 0) {
    put(o, ", ");
    key(o, "internal_error");
    string(o, info.internal_error);
  } else if (strcmp(end.state, "structure-error") == 0) {
    put(o, ", ");
    key(o, "structure_error");
    string(o, info.structure_error);
  } else if (strcmp(end.state, "error-limit") == 0) {
    putf(o, ", \"error_limit\": %lu", info_error_limit(&info));
  }
  if (s.last_failing_line > 0 || s.last_structure_line > 0)
    putf(o, ", \"last_line_named\": %lu", std::max(s.last_failing_line, s.last_structure_line));
  put(o, "},\n");
  char text[256];
  verdict(s, info, end, text, sizeof text);
  string_member(o, "verdict", text);
  const bool totals = info.present && info.records[0] != '\0';
  info_count_member(o, "records", info.records, totals);
  if (totals) {
    info_count_member(o, "errors", info.errors, true);
    info_count_member(o, "warnings", info.warnings, true);
  } else {
    putf(o, "\"errors\": %lu,\n\"warnings\": %lu,\n", s.errors, s.warnings);
  }
  putf(o, "\"failure_lines\": %lu,\n\"failing_records\": %lu,\n\"structure_errors\": %lu,\n",
       s.failure_lines, s.failing_records, s.structure_errors);
}

void write_damage(Out *o, const Explanations *x) {
  put(o, "\"damage\": [");
  const int n = x && x->damage ? x->damage->finding_count : 0;
  for (int i = 0; i < n; ++i) {
    const DamageFinding &f = x->damage->findings[i];
    put(o, i > 0 ? ",\n  {" : "\n  {");
    key(o, "kind");
    string(o, f.id);
    putf(o, ", \"records\": %lu, ", f.records);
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

void write_advice_member(Out *o, const Explanations *x, const RuleSummary &r, const char *value) {
  char advice[CODE_MAX + CODE_TEXT_MAX + 100] = "";
  if (x && x->entries && x->meta)
    value_advice(x->entries, x->meta, r.rule, r.field_name, value, advice, sizeof advice);
  if (advice[0] != '\0') {
    put(o, ", ");
    string_member(o, "advice", advice, "");
  }
}

void write_rules(Out *o, const ReportSummary &s, const Explanations *x) {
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
    const RuleMeta *m = x && x->meta ? find_rule_meta(x->meta, r.rule) : nullptr;
    const EntryList *list =
        m && m->list[0] != '\0' && x->entries ? find_code_list(x->entries, m->list) : nullptr;
    if (m) {
      string_member(o, "countries", m->countries, ", ");
      key(o, "list");
      if (m->list[0] != '\0')
        string(o, m->list);
      else
        put(o, "null");
      put(o, ",\n   ");
    }
    if (list) {
      put(o, "\"allowed\": [");
      for (int c = list->first; c < list->first + list->count; ++c) {
        const ValidEntry &e = x->entries->entries[c];
        put(o, c > list->first ? ", {" : "{");
        string_member(o, "code", e.code, ", ");
        string_member(o, "text", e.text, "}");
      }
      put(o, "],\n   ");
    }
    if (x && x->catalogue && x->catalogue[0] != '\0') {
      char link[512];
      snprintf(link, sizeof link, "%s#rule-%u", x->catalogue, r.rule);
      string_member(o, "catalogue", link, ",\n   ");
    }
    put(o, "\"examples\": [");
    for (int k = 0; k < r.examples_kept; ++k) {
      const Example &e = r.examples[k];
      putf(o, "%s{\"line\": %lu, ", k > 0 ? ",\n     " : "\n     ", e.line);
      string_member(o, "id", e.id, ", ");
      if (s.kind == RECORD_CONTRACT) string_member(o, "contract_id", e.contract_id, ", ");
      string_member(o, "value", e.value, "");
      write_advice_member(o, x, r, e.value);
      put(o, "}");
    }
    put(o, r.examples_kept > 0 ? "\n   ]}" : "]}");
  }
  put(o, s.rule_count > 0 ? "\n],\n" : "],\n");
}

void write_fields(Out *o, const ReportSummary &s) {
  put(o, "\"fields\": [");
  bool first = true;
  for (int f = 1; f <= FIELD_NUMBER_MAX; ++f) {
    if (s.fields[f].count == 0) continue;
    putf(o, "%s{\"field\": %d, ", first ? "\n  " : ",\n  ", f);
    string_member(o, "name", s.fields[f].name, ", ");
    putf(o, "\"count\": %lu}", s.fields[f].count);
    first = false;
  }
  put(o, first ? "]\n" : "\n]\n");
}

}  // namespace

bool write_json(FILE *file, const PageSource *src, const ReportSummary *summary,
                const InfoFile *info) {
  Out out = {file, true};
  Out *o = &out;
  putf(o, "{\n\"schema_version\": %d,\n", SCHEMA_VERSION);
  write_run(o, *src, *summary, *info);
  write_end(o, *summary, *info);
  write_damage(o, src->explain);
  write_structure(o, *summary);
  write_rules(o, *summary, src->explain);
  write_fields(o, *summary);
  put(o, "}\n");
  return out.ok;
}
