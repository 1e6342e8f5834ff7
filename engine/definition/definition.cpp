// The two descriptions that every layer reads: the running program's record
// definition (set by run_program) and the run's options (set by the command
// line).
#include "definition/definition.h"

#include "definition/options.h"

const RecordDefinition *record_definition;
RunOptions run_options;
