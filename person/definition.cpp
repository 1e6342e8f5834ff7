// The person record's layout and rule tables.
#include "person_rules.h"

using namespace person;

// The tables keep the layout of their printed form.
// clang-format off
FLD person_fields[23] = {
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

// Grouped by field; within a field in the order of the rule summary.
RuleEntry person_rules[49] = {
    {1, 30936, 99, 0},
    {2, 30937, 99, 0},
    {3, 30939, 99, 0},  {3, 30938, 99, 0},  {3, 30892, 99, 0},  {3, 32386, 99, 0},
    {3, 30893, 99, 0},  {3, 30894, 99, 0},
    {4, 30895, 99, 0},  {4, 30896, 99, 0},  {4, 30897, 99, 0},
    {5, 30898, 99, 0},
    {6, 30899, 99, 0},
    {7, 30900, 99, 0},  {7, 30901, 99, 0},  {7, 30902, 99, 0},
    {8, 30903, 99, 0},  {8, 30904, 99, 0},  {8, 30905, 99, 0},  {8, 30906, 99, 0},
    {9, 30908, 99, 0},  {9, 30909, 99, 0},  {9, 30907, 99, 0},
    {10, 30910, 99, 0},
    {11, 30913, 99, 0}, {11, 30912, 99, 0}, {11, 30911, 99, 0},
    {12, 30914, 99, 0}, {12, 30934, 99, 0},
    {13, 30915, 99, 0}, {13, 30935, 99, 0},
    {14, 30916, 99, 0},
    {15, 30918, 99, 0}, {15, 30917, 99, 0},
    {16, 30919, 99, 0}, {16, 30920, 99, 0}, {16, 30921, 99, 0},
    {17, 30922, 99, 0},
    {18, 30923, 99, 0}, {18, 30924, 99, 0},
    {19, 30925, 99, 0}, {19, 30928, 99, 0}, {19, 30926, 99, 0}, {19, 30927, 99, 0},
    {20, 30929, 99, 0},
    {21, 30930, 99, 0},
    {22, 30931, 99, 0}, {22, 30932, 99, 0},
    {23, 30933, 99, 0},
};

// clang-format on

const RecordDefinition person_definition = {
    "57025",  25, 23, person_fields, 49, person_rules, STAFFID, "1.4", "2007-08-31 10:04:34",
    NO_FIELD,  // the field of the Contract ID column
    false,     // no institution columns
};
