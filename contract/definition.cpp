// The contract record's layout and rule tables.
#include "contract_rules.h"
#include "report/report.h"

using namespace contract;

// The tables keep the layout of their printed form.
// clang-format off
FLD contract_fields[FIELD_COUNT] = {
    FLD_ROW(1, RECID, 1, 5, 0),       FLD_ROW(2, INSTID, 1, 4, 5),
    FLD_ROW(3, CAMPID, 1, 1, 9),      FLD_ROW(4, STAFFID, 1, 13, 10),
    FLD_ROW(5, CONTID, 1, 20, 23),    FLD_ROW(6, TERMS, 1, 1, 43),
    FLD_ROW(7, MOEMP, 1, 1, 44),      FLD_ROW(8, ACEMPFUN, 1, 1, 45),
    FLD_ROW(9, CONFTE, 0, 5, 46),     FLD_ROW(10, TCHWLH, 1, 1, 51),
    FLD_ROW(11, GRADE, 1, 2, 52),     FLD_ROW(12, SMPH, 1, 1, 54),
    FLD_ROW(13, SOBS, 1, 2, 55),      FLD_ROW(14, PSCAG, 1, 5, 57),
    FLD_ROW(15, SSOBS, 1, 2, 62),     FLD_ROW(16, SPOINT, 1, 3, 64),
    FLD_ROW(17, SALREF, 1, 7, 67),    FLD_ROW(18, NHSCON, 1, 1, 74),
    FLD_ROW(19, NHSCONGR, 1, 2, 75),  FLD_ROW(20, HSPEC, 1, 2, 77),
    FLD_ROW(21, HEIJOINT, 1, 4, 79),  FLD_ROW(22, STARTCON, 1, 8, 83),
    FLD_ROW(23, ENDCON, 1, 8, 91),    FLD_ROW(24, ACT1, 1, 2, 99),
    FLD_ROW(25, CCENTRE1, 0, 2, 101), FLD_ROW(26, CCPROP1, 0, 5, 103),
    FLD_ROW(27, ACT2, 1, 2, 108),     FLD_ROW(28, CCENTRE2, 1, 2, 110),
    FLD_ROW(29, CCPROP2, 1, 5, 112),  FLD_ROW(30, ACT3, 1, 2, 117),
    FLD_ROW(31, CCENTRE3, 1, 2, 119), FLD_ROW(32, CCPROP3, 1, 5, 121),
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
    validate_RECID,    validate_INSTID,   validate_CAMPID,   validate_STAFFID,  validate_CONTID,
    validate_TERMS,    validate_MOEMP,    validate_ACEMPFUN, validate_CONFTE,   validate_TCHWLH,
    validate_GRADE,    validate_SMPH,     validate_SOBS,     validate_PSCAG,    validate_SSOBS,
    validate_SPOINT,   validate_SALREF,   validate_NHSCON,   validate_NHSCONGR, validate_HSPEC,
    validate_HEIJOINT, validate_STARTCON, validate_ENDCON,   validate_ACT1,     validate_CCENTRE1,
    validate_CCPROP1,  validate_ACT2,     validate_CCENTRE2, validate_CCPROP2,  validate_ACT3,
    validate_CCENTRE3, validate_CCPROP3};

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
