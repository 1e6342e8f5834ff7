// Inside the engine: validation, the reports and the run records
// (engine/report).
#pragma once

#include <cstdio>

#include "rules.h"

// Validates run_state.current_field, writes its failure line, counts it.
// Returns the rule number for an error, else 0.
uint32_t validate_field(void);
// Validates every field of the current line in turn, as validate_field does,
// leaving run_state.current_field at the field count (not in batch mode,
// where each field's values follow its result).
void validate_fields(void);
// Settles which handlers validate_fields runs, from the -i and -n choices;
// called once before the first line.
void prepare_field_calls(void);
// True when the record's batch detail lines and full-text layouts carry a
// Contract ID column (its definition names the field).
bool record_has_contract_id(void);

// Short rule texts (the record code + ".bin") and long texts (+ "rl.csv").
void load_rule_texts(FILE *short_text_file);
const char *rule_short_text(uint32_t rule);
const char *rule_long_text(uint32_t rule);
void release_rule_texts(void);

void write_report_header(void);
void write_rule_summary(void);

// Batch output of the current field.
void write_field_values(void);
const char *format_field_value(uint32_t index);

// Section/key=value files. profile_get copies at most 31 characters, so
// result must hold 32 bytes. A file that cannot be read or replaced is left
// as it is; profile_set returns 1 either way.
int profile_set(const char *section, const char *key, const char *value, const char *path);
uint32_t profile_get(const char *section, const char *key, char *result, const char *path);

void write_completion(int argc, char **argv);
void write_control_file(void);
