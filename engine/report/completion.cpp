// Completion statistics, the information file totals and the control file.
#include "engine.h"

void write_completion(int argc, char **argv) { (void)argc, (void)argv; }
void write_control_file(void) {}
