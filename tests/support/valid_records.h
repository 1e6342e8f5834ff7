// The smallest valid-entries list under which a rule set's valid record
// (contract_valid_record, person_valid_record, beside each definition)
// passes, for the unit and the end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "definition/definition.h"

struct ListEntry {
  std::string list;  // the field whose list holds the code
  std::string code;
};

// For every list of the program's shipped valid-entries file, the record's
// value of that field, in field order.
std::vector<ListEntry> minimal_valid_entries(const RecordDefinition &definition,
                                             const char *const *record);

// The entries as the lines of a valid-entries file (LIST,CODE,x).
std::string valid_entries_text(const std::vector<ListEntry> &entries);
