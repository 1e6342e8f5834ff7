// What dorv-check does differently on each system: where a check's files
// go, starting the validator and dorv-summary, reading what the user types
// and showing the page. One source file per system (system_posix.cpp,
// system_windows.cpp); main.cpp never tests which system it runs on.
#pragma once

#include <cstddef>

// Sets up the console (on Windows UTF-8 output, so that file names show as
// they are).
void console_start(void);

// Makes the check folder the current one, with the data file's name still
// naming the same file from there: on Windows the folder of dorv-check.exe
// (the ZIP's folder, which holds the programs and the reference files), the
// data file's name made full first; elsewhere the current folder, which the
// user filled with the reference files, as for the programs themselves.
// False, with a message, when that folder cannot be entered.
bool enter_check_folder(char *data_file, size_t size, char *message, size_t message_size);

// Runs `args[0]` (a program of this package: "57026", "57025",
// "dorv-summary") with `args` (ending with a null) in the current folder,
// with this process's standard streams, and waits for it. The program beside
// dorv-check is taken where there is one, else the one the PATH finds. Its
// exit status, or -1 when it could not be started.
int run_program(const char *const *args);

// Reads one line that the user types (or that standard input holds) as
// UTF-8, without its line end. False at the end of the input.
bool read_typed_line(char *line, size_t size);

// Opens the page of the current folder in the user's browser where there is
// a desktop to show it (on Linux a display, through xdg-open). False when it
// was not opened.
bool open_page(const char *page);

// The full name of a file of the current folder, to show to the user.
void full_name(const char *name, char *full, size_t size);
