// The contract record's layout and rule tables.
#include "contract_rules.h"
#include "report/report.h"

using namespace contract;

// The layout table is made of the field rows (fields.def), the rule table
// of the rule rows (rules.def).
// clang-format off
FLD contract_fields[FIELD_COUNT] = {
#define FIELD(name, output_kind, width, start) FLD_ROW(name + 1, name, output_kind, width, start),
#include "fields.def"
#undef FIELD
};

// The rule table the engine counts the failures in, made of the rows.
RuleEntry contract_rules[RULE_COUNT] = {
#define RULE(number, field, severity, countries, list, short_text, message) \
  {field + 1, number, SEVERITY_##severity, 0},
#include "rules.def"
#undef RULE
};

// clang-format on

// A contract that passes every rule with no country switch when each list of
// the valid-entries file holds the record's value of its field: a 2A
// (clinical) activity in the first group, the other groups absent, a salary
// in SALREF. The tests and their smallest code lists start from it.
const char *const contract_valid_record[FIELD_COUNT] = {
    "57026",   "0001",     "A",        "XX10010000011",
    "C1",      "1",        "1",        "1",
    "100.0",   "X",        "01",       "1",
    "01",      "100.0",    "01",       "XXX",
    "0030000", "1",        "01",       "01",
    "XXXX",    "20010801", "20070731", "2A",
    "05",      "100.0",    "XX",       "XX",
    "XXXXX",   "XX",       "XX",       "XXXXX",
};

// Every field's handler called by name: measured, the contract rules run
// faster inlined into one function than called through the rows.
static constexpr FieldHandler direct_handlers[FIELD_COUNT] = {
#define FIELD(name, output_kind, width, start) validate_##name,
#include "fields.def"
#undef FIELD
};

static void validate_directly(uint32_t line_number) {
  validate_fields_directly<direct_handlers>(line_number, std::make_index_sequence<FIELD_COUNT>());
}

const RecordDefinition contract_definition = {
    "57026",
    26,
    FIELD_COUNT,
    contract_fields,
    RULE_COUNT,
    contract_rules,
    STAFFID,
    "1.2",
    "2007-08-31 10:04:56",
    CONTID,  // the field of the Contract ID column
    false,   // no institution columns
    validate_directly,
    direct_handlers,
};
