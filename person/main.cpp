// Program 57025: validates person record files.
#include "person_rules.h"
#include "program.h"

int main(int argc, char **argv) {
  return run_program(&person_definition, argc, argv);
}
