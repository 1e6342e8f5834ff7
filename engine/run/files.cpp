// Opening the run's files and naming the information file.
#include <cstring>

#include "engine.h"

static void cannot_open(const char *name, uint32_t code) {
  fprintf(stderr, "Can't open: %s\n", name);
  internal_error(code);
}

static void open_normal_run_files(void) {
  const RecordDefinition *def = record_definition;
  printf("Processing data file %s.\n", run_state.data_file_name);
  run_state.data_file = fopen(run_state.data_file_name, "r");
  if (!run_state.data_file) cannot_open(run_state.data_file_name, IERR_FINPUT);
  snprintf(run_state.error_file_name, sizeof run_state.error_file_name, "%s.err", def->record_code);
  if (run_options.country[COUNTRY_ALTERNATE_REPORT]) run_state.error_file_name[2] = '1';
  run_state.error_file = fopen(run_state.error_file_name, "w");
  if (!run_state.error_file) cannot_open(run_state.error_file_name, IERR_FOUTPUT);
  snprintf(run_state.info_file_name, sizeof run_state.info_file_name, "%s.INF", def->record_code);
}

static FILE *open_batch_file(const char *name, const char *mode) {
  FILE *file = fopen(name, mode);
  if (!file) cannot_open(name, IERR_FINPUT);
  return file;
}

static void open_batch_run_files(void) {
  char batch[16], summary[32], errors[32], warnings[32], long_texts[32];
  snprintf(batch, sizeof batch, "%08lu", (unsigned long)run_options.batch_number);
  snprintf(run_state.info_file_name, sizeof run_state.info_file_name, "%s.INF", batch);
  snprintf(summary, sizeof summary, "%s.SUMMARY", batch);
  snprintf(errors, sizeof errors, "%s.ERRORS", batch);
  snprintf(warnings, sizeof warnings, "%s.WARNINGS", batch);
  snprintf(long_texts, sizeof long_texts, "%srl.csv", record_definition->record_code);

  run_state.data_file = fopen(run_state.data_file_name, "r");
  if (!run_state.data_file) internal_error(IERR_FINPUT);
  run_state.error_file = stderr;
  run_state.batch_output = fopen(run_options.batch_output_path, "w");
  if (!run_state.batch_output) internal_error(IERR_FINPUT);
  run_state.long_message_file = open_batch_file(long_texts, "r");
  run_state.summary_file = open_batch_file(summary, "w");
  run_state.errors_file = open_batch_file(errors, "w");
  run_state.warnings_file = open_batch_file(warnings, "w");
}

void open_run_files(void) {
  if (run_options.batch_mode)
    open_batch_run_files();
  else
    open_normal_run_files();
}
