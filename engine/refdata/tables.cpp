// Loading the valid-entry, subject-code and postcode tables.
#include "engine.h"

ValidEntryList klem_codes;
ValidEntryList postcodes;

void load_reference_data(void) {}
