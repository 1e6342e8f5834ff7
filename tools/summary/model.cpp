// Gathering the model of a run: the records to fix and the progress since an
// earlier report, filled as the report is read, and the verdict, decided once
// everything is read.
#include <cstdlib>
#include <cstring>

#include "explain.h"
#include "summary.h"

namespace {

// The result only picks the slot where find_key starts looking. Equality is decided there on the
// four parts themselves, so two keys with the same hash cost extra steps, not a wrong match.
uint32_t hash_key(const char *id, const char *contract_id, uint32_t field, uint32_t rule) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (const char *p = id; *p != '\0'; ++p) h = (h ^ (unsigned char)*p) * 16777619u;
  // Without this step "AB" with "C" and "A" with "BC" would feed in the same bytes and start at
  // the same slot.
  h = (h ^ 0xFFu) * 16777619u;  // apart from the contract identifier
  for (const char *p = contract_id; *p != '\0'; ++p) h = (h ^ (unsigned char)*p) * 16777619u;
  h = (h ^ field) * 16777619u;
  h = (h ^ rule) * 16777619u;
  return h;
}

// The slot of the key, or the empty slot where it would go.
FailureKey *find_key(Progress *p, const char *id, const char *contract_id, uint32_t field,
                     uint32_t rule) {
  uint32_t slot = hash_key(id, contract_id, field, rule) & (PROGRESS_SLOTS - 1);
  // The loop ends only at a match or an empty slot, so the table must never fill up:
  // PROGRESS_KEYS_MAX, the limit that take_previous keeps, has to stay below PROGRESS_SLOTS. The
  // mask wraps correctly only while PROGRESS_SLOTS is a power of two.
  for (;;) {
    FailureKey *k = &p->keys[slot];
    // Rule 0 marks an empty slot, so the table must start zeroed. Keys are not removed, their
    // count is only lowered, so no gap opens in a chain of probed slots.
    if (k->rule == 0) return k;
    if (k->rule == rule && k->field == field && strcmp(k->id, id) == 0 &&
        strcmp(k->contract_id, contract_id) == 0)
      return k;
    slot = (slot + 1) & (PROGRESS_SLOTS - 1);
  }
}

// The key columns of a failure, cut to the report's widths.
struct KeyText {
  char id[ID_MAX + 1];
  char contract_id[CONTRACT_ID_MAX + 1];
};

// The keys of both reports are made here, so an overlong identifier is cut alike on both sides and
// still matches.
KeyText key_text(const FailureRow &row) {
  KeyText k;
  copy_bounded(k.id, sizeof k.id, row.id, row.id_length);
  copy_bounded(k.contract_id, sizeof k.contract_id, row.contract_id, row.contract_id_length);
  return k;
}

// Finds the rule's row by its number alone or adds one; field, severity and name are taken from
// the call that adds it. Null when the table is full: callers then count the failure in the totals
// only.
ProgressRule *progress_rule(Progress *p, uint32_t rule, uint32_t field, uint32_t severity,
                            const char *name) {
  for (int i = 0; i < p->rule_count; ++i)
    if (p->rules[i].rule == rule) return &p->rules[i];
  if (p->rule_count == PROGRESS_RULES_MAX) return nullptr;
  ProgressRule *r = &p->rules[p->rule_count++];
  memset(r, 0, sizeof *r);
  r->rule = rule;
  r->field = field;
  r->severity = severity;
  copy_bounded(r->field_name, sizeof r->field_name, name, strlen(name));
  return r;
}

// A rule number of 0 would read as an empty slot: such a line is kept out of
// the comparison (the validators number their rules from 30000).
bool take_previous(void *context, const FailureRow &row, int, const char **reason) {
  Progress *p = &static_cast<RunModel *>(context)->progress;
  if (row.rule == 0) return true;
  const KeyText k = key_text(row);
  // The slot is either this failure's own or the empty one where it belongs, so the key can be
  // filled in place.
  FailureKey *key = find_key(p, k.id, k.contract_id, row.field, row.rule);
  if (key->rule == 0) {
    // The limit is tested only for a new key: a repeat of a known failure is still counted when
    // the table is full.
    if (p->key_count == PROGRESS_KEYS_MAX) {
      *reason = "more different failures than the 196608 that the progress can compare";
      return false;
    }
    ++p->key_count;
    key->rule = row.rule;
    key->field = row.field;
    memcpy(key->id, k.id, sizeof key->id);
    memcpy(key->contract_id, k.contract_id, sizeof key->contract_id);
  }
  // Repeats are counted, not merged: the same failure on three lines leaves a count of 3, of which
  // the current report can match three.
  ++key->count;
  return true;
}

// Whether the failure was in the earlier report (and is taken from what is
// left of it there).
bool matched_earlier(Progress *p, const FailureRow &row, const char *name) {
  const KeyText k = key_text(row);
  FailureKey *key = row.rule == 0 ? nullptr : find_key(p, k.id, k.contract_id, row.field, row.rule);
  const bool open = key && key->rule != 0 && key->count > 0;
  // Each match uses up one earlier failure. With 2 earlier and 3 now, two are still open and the
  // third is new; with 3 earlier and 1 now, the 2 left over become fixed in finish_progress.
  if (open) --key->count;
  ProgressRule *r = progress_rule(p, row.rule, row.field, row.severity, name);
  if (open) {
    ++p->open;
    if (r) ++r->open;
  } else {
    ++p->added;
    if (r) ++r->added;
  }
  return open;
}

bool take_current(void *context, const FailureRow &row, int rule_index, const char **) {
  RunModel *m = static_cast<RunModel *>(context);
  // The damage scan and the progress come before the worklist limits, so they also see failures
  // that the list has no room for.
  if (m->damage) damage_failure_row(m->damage, row);
  Worklist *w = &m->worklist;
  // matched_earlier changes the counts, so it must run once for each row, and only when a
  // comparison was asked for.
  const bool added = m->progress.asked &&
                     !matched_earlier(&m->progress, row, m->report.rules[rule_index].field_name);
  // A change of line number starts a new record, which relies on the failures of one line
  // following each other in the report.
  if (w->record_count == 0 || row.line != w->last_line) {
    w->last_line = row.line;
    // Once a record has been refused, full keeps later ones out too, so the list is the first
    // records of the file without gaps.
    w->last_listed =
        !w->full && w->record_count < WORKLIST_RECORDS && w->failure_count < WORKLIST_FAILURES;
    if (!w->last_listed) {
      w->full = true;
      return true;
    }
    WorkRecord *r = &w->records[w->record_count++];
    memset(r, 0, sizeof *r);
    r->line = row.line;
    copy_bounded(r->id, sizeof r->id, row.id, row.id_length);
    copy_bounded(r->contract_id, sizeof r->contract_id, row.contract_id, row.contract_id_length);
    // The failures of all records share one array; those of this record are the entries from first
    // up to first + shown.
    r->first = w->failure_count;
  }
  if (!w->last_listed) return true;
  WorkRecord *r = &w->records[w->record_count - 1];
  // The array filled up in the middle of this record: its remaining failures are only counted, for
  // the "and N more" row of the page.
  if (w->failure_count == WORKLIST_FAILURES) {
    ++r->left_out;
    return true;
  }
  WorkFailure *f = &w->failures[w->failure_count++];
  f->rule_index = rule_index;
  f->field = row.field;
  f->added = added;
  copy_bounded(f->value, sizeof f->value, row.value, row.value_length);
  ++r->shown;
  return true;
}

const char *plural(unsigned long n, const char *one, const char *many) {
  return n == 1 ? one : many;
}

// The count of failures and the records they are in, as "11 errors in 10
// records", and the lines no record could be read from.
void describe_faults(const Verdict &v, const ReportSummary &s, char *text, size_t size) {
  // Nothing is written when there are no faults, so the caller must pass an empty string. 3 errors
  // in 2 records and 1 structure error give "3 errors in 2 records, and 1 data structure error".
  // snprintf returns the length it wanted, hence the tests of n before text + n is used.
  int n = 0;
  if (v.errors > 0) {
    n = snprintf(text, size, "%lu %s", v.errors, plural(v.errors, "error", "errors"));
    if (s.error_records > 0 && n >= 0 && (size_t)n < size)
      n += snprintf(text + n, size - n, " in %lu %s", s.error_records,
                    plural(s.error_records, "record", "records"));
  }
  if (s.structure_errors > 0 && n >= 0 && (size_t)n < size)
    snprintf(text + n, size - n, "%s%lu data structure %s", v.errors > 0 ? ", and " : "",
             s.structure_errors, plural(s.structure_errors, "error", "errors"));
}

// The damage scan sees the lines of each structure error.
void take_structure(void *context, unsigned long line, const char *text) {
  RunModel *m = static_cast<RunModel *>(context);
  if (m->damage) damage_structure_error(m->damage, line, text);
}

}  // namespace

FailureSink worklist_sink(RunModel *model) {
  return FailureSink{take_current, model, take_structure};
}

FailureSink previous_sink(RunModel *model) {
  return FailureSink{take_previous, model, nullptr};
}

// Must run after both reports are read: what the current report has not used up counts as fixed,
// so an earlier call would count still open failures too.
void finish_progress(RunModel *m, const ReportSummary *previous) {
  Progress *p = &m->progress;
  for (int slot = 0; slot < PROGRESS_SLOTS; ++slot) {
    const FailureKey &k = p->keys[slot];
    if (k.rule == 0 || k.count == 0) continue;
    const RuleSummary *was = nullptr;
    for (int i = 0; i < previous->rule_count && !was; ++i)
      if (previous->rules[i].rule == k.rule) was = &previous->rules[i];
    ProgressRule *r =
        progress_rule(p, k.rule, k.field, was ? was->severity : 0, was ? was->field_name : "");
    p->fixed += k.count;
    if (r) r->fixed += k.count;
  }
}

// The first condition that holds decides, so the order matters: signs of an unfinished run come
// before any judgement of its counts. The model's source must be filled before the call, as one of
// the lines names the information file.
void decide_verdict(RunModel *m) {
  Verdict *v = &m->verdict;
  const ReportSummary &s = m->report;
  const InfoFile &info = m->info;
  memset(v, 0, sizeof *v);
  // Only a run that reached its totals has a record count here; without them errors and warnings
  // are those counted from the report.
  const bool totals = info.present && info.records[0] != '\0';
  v->records = totals ? strtoul(info.records, nullptr, 10) : 0;
  v->errors = totals ? strtoul(info.errors, nullptr, 10) : s.errors;
  v->warnings = totals ? strtoul(info.warnings, nullptr, 10) : s.warnings;
  v->error_limit = info.present ? info_error_limit(&info) : 0;
  v->countries = info_countries(&info);
  // The cautious tone is the default; only the branches that are unsure or ready change it.
  v->tone = TONE_NOT_READY;
  char *line = v->line;
  const size_t size = sizeof v->line;
  if (info.present && info.internal_error[0] != '\0') {
    v->kind = VERDICT_INTERNAL_ERROR;
    snprintf(line, size, "The run did not finish: it stopped with internal error %.64s",
             info.internal_error);
  } else if (!s.has_header) {
    v->kind = VERDICT_EMPTY_REPORT;
    snprintf(line, size, "The run did not finish: it stopped during its start");
  } else if (s.cut_last_line > 0) {
    v->kind = VERDICT_CUT_REPORT;
    snprintf(line, size, "The run did not finish: it stopped while it wrote the report");
  } else if (!info.present) {
    v->kind = VERDICT_NO_INFO;
    v->tone = TONE_UNSURE;
    snprintf(line, size,
             "Cannot tell whether the run finished: no information file %.200s lies beside the "
             "report",
             m->source.info_name);
  } else if (!totals && info.structure_error[0] != '\0') {
    v->kind = VERDICT_STRUCTURE_STOP;
    snprintf(line, size, "The run did not finish: a data structure error stopped it at line %lu",
             s.last_structure_line);
  } else if (!totals) {
    v->kind = VERDICT_STOPPED;
    snprintf(line, size, "The run did not finish: it was stopped before its end");
  } else if (v->error_limit > 0 && v->errors >= v->error_limit) {
    // A limit of 0 means none. With a limit of 100, the 100th error already gives this verdict,
    // and the record count tells the last line checked.
    v->kind = VERDICT_ERROR_LIMIT;
    snprintf(line, size,
             "Stopped at the error limit of %lu after line %lu: run with -e0 to see every failure",
             v->error_limit, v->records);
  } else if (v->records == 0) {
    v->kind = VERDICT_NO_RECORDS;
    snprintf(line, size, "The file holds no records");
  } else if (v->countries == 0) {
    v->kind = VERDICT_NO_COUNTRY;
    char faults[160] = "";
    describe_faults(*v, s, faults, sizeof faults);
    if (faults[0] != '\0') {
      snprintf(line, size, "No country was chosen; not ready to submit: %s", faults);
    } else {
      // With no faults found the file may still break the unchecked country rules, so the verdict
      // is unsure, not ready.
      v->tone = TONE_UNSURE;
      char rules[64] = "the rules that depend on it";
      const int n = m->meta.country_rule_count;
      if (m->meta.present) snprintf(rules, sizeof rules, "%d %s", n, plural(n, "rule", "rules"));
      snprintf(line, size,
               "No country was chosen: %s %s not checked; run again with -g1 England, -g2 "
               "Scotland, -g3 Wales or -g4 Northern Ireland",
               rules, m->meta.present && n == 1 ? "was" : "were");
    }
  } else if (v->errors > 0 || s.structure_errors > 0) {
    v->kind = VERDICT_NOT_READY;
    char faults[160] = "";
    describe_faults(*v, s, faults, sizeof faults);
    snprintf(line, size, "Not ready to submit: %s", faults);
  } else {
    v->kind = VERDICT_READY;
    v->tone = TONE_READY;
    if (v->warnings == 0)
      snprintf(line, size, "Ready to submit");
    else
      snprintf(line, size, "Ready to submit, with %lu %s", v->warnings,
               plural(v->warnings, "warning", "warnings"));
  }
}
