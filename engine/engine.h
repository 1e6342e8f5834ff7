// Every header of the engine, for its tests, benchmarks and fuzz targets.
// The engine's own sources include the headers of what they use; a rule set
// includes rules.h and a program entry program.h.
#pragma once

#include "base/ascii.h"
#include "base/numbers.h"
#include "base/stops.h"
#include "definition/definition.h"
#include "definition/options.h"
#include "input/fields.h"
#include "input/line.h"
#include "input/reader.h"
#include "input/split.h"
#include "program.h"
#include "refdata/refdata.h"
#include "report/profile.h"
#include "report/report.h"
#include "report/rule_texts.h"
#include "rules.h"
#include "run/files.h"
#include "run/run.h"
