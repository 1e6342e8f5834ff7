// Program 57026: validates contract record files.
#include "contract_rules.h"
#include "program.h"

int main(int argc, char **argv) {
  return run_program(&contract_definition, argc, argv);
}
