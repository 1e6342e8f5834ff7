// Report headers and the batch rule summary.
#include "engine.h"

void write_report_header(void) {}
void write_rule_summary(void) {}
