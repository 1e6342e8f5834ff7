// The person record's layout and rule tables.
#include "person_rules.h"
#include "report/report.h"

using namespace person;

// The tables keep the layout of their printed form.
// clang-format off
FLD person_fields[FIELD_COUNT] = {
    FLD_ROW(1, RECID, 1, 5, 0),      FLD_ROW(2, INSTID, 1, 4, 5),
    FLD_ROW(3, STAFFID, 1, 13, 9),   FLD_ROW(4, BIRTHDTE, 1, 8, 22),
    FLD_ROW(5, GENDER, 1, 1, 30),    FLD_ROW(6, NATION, 1, 4, 31),
    FLD_ROW(7, ETHNIC, 0, 2, 35),    FLD_ROW(8, NATID1, 1, 1, 37),
    FLD_ROW(9, NATID2, 1, 1, 38),    FLD_ROW(10, DISABLED, 1, 1, 39),
    FLD_ROW(11, DATEFHEI, 1, 8, 40), FLD_ROW(12, PREVEMP, 1, 2, 48),
    FLD_ROW(13, PREVHEI, 1, 4, 50),  FLD_ROW(14, HQHELD, 1, 2, 54),
    FLD_ROW(15, ACCDIS1, 1, 4, 56),  FLD_ROW(16, ACCDIS2, 1, 4, 60),
    FLD_ROW(17, REGBODY, 1, 2, 64),  FLD_ROW(18, ABLWELSH, 1, 1, 66),
    FLD_ROW(19, DATELEFT, 1, 8, 67), FLD_ROW(20, LEDEST, 1, 2, 75),
    FLD_ROW(21, RESACT, 1, 1, 77),   FLD_ROW(22, UOA, 1, 3, 78),
    FLD_ROW(23, TOTSAL, 1, 7, 81),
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
    validate_RECID,    validate_INSTID,  validate_STAFFID,  validate_BIRTHDTE, validate_GENDER,
    validate_NATION,   validate_ETHNIC,  validate_NATID1,   validate_NATID2,   validate_DISABLED,
    validate_DATEFHEI, validate_PREVEMP, validate_PREVHEI,  validate_HQHELD,   validate_ACCDIS1,
    validate_ACCDIS2,  validate_REGBODY, validate_ABLWELSH, validate_DATELEFT, validate_LEDEST,
    validate_RESACT,   validate_UOA,     validate_TOTSAL};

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
