// The program entry: each program's main hands its record definition to the
// engine, which runs the whole program.
#pragma once

#include "definition/definition.h"

int run_program(const RecordDefinition *definition, int argc, char **argv);
