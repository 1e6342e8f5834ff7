// The run's files (engine/run/files.cpp): the data file, the report files
// (report_files, which the report writes) and the run records' names. The
// information file lives in memory from its start to each save.
#pragma once

#include <cstdint>
#include <cstdio>

// Opens the data file and the report files, and names the information file
// and the error report. Ends the process through internal_error on any
// failure.
void open_run_files(void);
// The data file, open from open_run_files to close_run_files.
FILE *data_file(void);
// The names of the information file ("" until it is named, and once it is
// known to be the data file) and of the error report ("" in batch mode).
const char *information_file_name(void);
const char *error_report_name(void);
// Names the two without opening anything: a completion written without a
// run's files (its tests) names them so.
void name_run_records(const char *information_file, const char *error_report);

// Deletes the old information file and starts the new one in memory; stops
// the run through cannot_write when the old one cannot be deleted.
void start_information_file(void);
// Puts the information file that the run holds in memory on the disk;
// stops the run through cannot_write when that fails.
void save_information_file(void);
// Flushes and closes the data file and the report files; a write to any of
// them that failed stops the run through cannot_write.
void close_run_files(void);

// Stops the run with "Can't open: <name>: it is the data file" and the
// internal error `code` when the name names the data file (open or closed
// by then): checked before each file the run writes.
void refuse_data_file(const char *name, uint32_t code);
// "Can't write: <name>" (outside batch mode), then internal error
// IERR_FOUTPUT.
[[noreturn]] void cannot_write(const char *name);
