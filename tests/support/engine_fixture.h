// Unit-test support: puts the engine into a known state with a record
// definition, loads a data line into the line buffer and splits it.
#pragma once

#include "engine.h"

// Zeroes the run state, restores default options, empties every list and
// resets the rule counts and severities of the definition.
void engine_reset(const RecordDefinition *definition);
// Copies text into the line buffer and splits it by the input type.
// Returns the split's result (field count, or -1 for a quote error).
int32_t engine_load_line(const char *text, uint32_t input_type = INPUT_COMMA);
// Adds a code to the valid-entry list of a field.
void engine_add_code(uint32_t field, const char *code);
