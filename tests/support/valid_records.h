// Records that pass every rule, for the unit and the end-to-end tests.
#pragma once

// A valid contract: a 2A (clinical) activity in the first group, the other
// groups absent, a salary in SALREF, no country switch. Needs the codes the
// tests list in each field's valid entries.
extern const char *const VALID_CONTRACT[32];

// A valid person: no country switch, no date of leaving, a first and a second
// academic discipline from the subject codes F300 and F100. Needs the codes
// the tests list in each field's valid entries.
extern const char *const VALID_PERSON[23];
