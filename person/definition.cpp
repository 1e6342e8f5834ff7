// The person record's layout and rule tables.
#include "person_rules.h"
#include "report/report.h"

using namespace person;

// The layout table is made of the field rows (fields.def), the rule table
// of the rule rows (rules.def).
// clang-format off
FLD person_fields[FIELD_COUNT] = {
#define FIELD(name, output_kind, width, start) FLD_ROW(name + 1, name, output_kind, width, start),
#include "fields.def"
#undef FIELD
};

// The rule table the engine counts the failures in, made of the rows.
RuleEntry person_rules[RULE_COUNT] = {
#define RULE(number, field, severity, countries, list, short_text, message) \
  {field + 1, number, SEVERITY_##severity, 0},
#include "rules.def"
#undef RULE
};

// clang-format on

// A person that passes every rule with no country switch when each list of
// the valid-entries file holds the record's value of its field: no date of
// leaving, subjects F300 and F100 (which the subject codes must hold). The
// tests and their smallest code lists start from it.
const char *const person_valid_record[FIELD_COUNT] = {
    "57025", "0001", "1210010000014", "19700515", "1",    "2826", "10",      "X",
    "X",     "A",    "20000901",      "01",       "1001", "21",   "F300",    "F100",
    "01",    "X",    "99991231",      "XX",       "3",    "XXX",  "9999999",
};

// Every field's handler called by name: measured, the person rules run
// faster inlined into one function than called through the rows.
static constexpr FieldHandler direct_handlers[FIELD_COUNT] = {
#define FIELD(name, output_kind, width, start) validate_##name,
#include "fields.def"
#undef FIELD
};

static void validate_directly(uint32_t line_number) {
  validate_fields_directly<direct_handlers>(line_number, std::make_index_sequence<FIELD_COUNT>());
}

const RecordDefinition person_definition = {
    "57025",
    25,
    FIELD_COUNT,
    person_fields,
    RULE_COUNT,
    person_rules,
    STAFFID,
    "1.4",
    "2007-08-31 10:04:34",
    NO_FIELD,  // the field of the Contract ID column
    false,     // no institution columns
    validate_directly,
    direct_handlers,
};
