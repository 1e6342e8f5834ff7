// Inside the engine: validation, the reports and the run records
// (engine/report).
#pragma once

#include <cstdio>

#include "rules.h"

// Validates the field of the current line with the given index (its handler
// finds it as the field under validation), writes its failure line, counts
// it. Returns the rule number for an error, else 0.
uint32_t validate_field(uint32_t index);
// Validates every field of the current line in turn, as validate_field does
// (not in batch mode, where each field's values follow its result).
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
void check_long_rule_texts(void);
void release_rule_texts(void);

void write_report_header(void);
void write_rule_summary(void);

// Batch output of the field with the given index, after validate_field
// gave field_result for it.
void write_field_values(uint32_t index, uint32_t field_result);
const char *format_field_value(uint32_t index);

// Section/key=value files. profile_get copies at most 31 characters, so
// result must hold 32 bytes. A file that cannot be read or written (read-only
// for this user, a link that may not be followed) is left as it is;
// profile_set returns 1 either way (a held file, below, tells of a failed
// write when it is written).
int profile_set(const char *section, const char *key, const char *value, const char *path);
uint32_t profile_get(const char *section, const char *key, char *result, const char *path);
// From profile_hold on, profile_set and profile_get on that path work on a
// copy in memory, exactly as they would on the file, and profile_write puts
// the copy on the disk when it changed. `fresh`: start from an empty file
// rather than from what the file holds. profile_write and profile_release
// (which also forgets the copy) return false when the file could not be
// written whole, or could not be read (and so cannot be brought up to date);
// a file that is not held, or did not change, counts as written.
void profile_hold(const char *path, bool fresh);
bool profile_write(const char *path);
bool profile_release(const char *path);

void write_completion(int argc, char **argv);
void write_control_file(void);
