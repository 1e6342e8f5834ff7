// dorv-check contract|person [FILE] [switches]: one check of a data file as
// a desktop user makes it. The validator runs in the check folder (the
// folder of the reference files, see check_system.h) with -uc and the
// institution's country, asked once and kept there in dorv-check.ini; the
// previous check's report of the same data file is kept as
// 57026-previous.err, so that the summary page (dorv-summary) shows the
// progress since then; the page is opened in the browser where there is a
// desktop, else its name is printed.
//
// Exit status: the validator's (1 no errors, 0 errors or a structure stop,
// 255 an internal error), or 255 when dorv-check itself could not run it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check_system.h"
#include "platform/platform.h"

namespace {

constexpr int EXIT_NOT_CHECKED = 255;
constexpr int EXIT_HELP = 0;

enum { NAME_SIZE = 4096, MAX_SWITCHES = 64, LINE_SIZE = 4096 };

const char SETTINGS_FILE[] = "dorv-check.ini";

const char USAGE[] =
    "Usage: dorv-check contract|person [FILE] [switches]\n"
    "       dorv-check --help\n"
    "Checks the data file FILE (asked for when it is not given) with 57026 (contract)\n"
    "or 57025 (person) in the folder of the reference files, with -uc and the\n"
    "institution's country (-g1 to -g4, asked once and kept in dorv-check.ini),\n"
    "writes the summary page 57026.html or 57025.html with the progress since the\n"
    "last check of the same file, and opens it in the browser where there is a\n"
    "desktop, else prints its name. Other switches go to the program; a country\n"
    "switch among them is taken for this check alone. --no-open prints the page's\n"
    "name without opening it. The exit status is the program's.\n";

const char *const COUNTRY_NAMES[] = {"", "England", "Scotland", "Wales", "Northern Ireland"};

struct Check {
  const char *code;  // "57026" or "57025"
  char data_file[NAME_SIZE];
  const char *switches[MAX_SWITCHES];
  int switch_count;
  bool open;
  int country;            // 1..4
  bool country_given;     // by a switch of this check
  bool alternate_report;  // -g6: the report is 57126.err or 57125.err
};

Check check;

void fail_message(const char *what) {
  fprintf(stderr, "dorv-check: %s\n", what);
}

// The country of a -g or -l switch (1 to 4), 0 for any other switch.
int country_of(const char *a) {
  const bool country_switch = a[0] == '-' && strchr("gGlL", a[1]) && a[1] != '\0';
  return country_switch && a[2] >= '1' && a[2] <= '4' ? a[2] - '0' : 0;
}

// The command line into `check`; false, with the usage on standard error,
// when it cannot be read.
bool read_command_line(int argc, char **argv) {
  if (argc < 2) return false;
  if (strcmp(argv[1], "contract") == 0)
    check.code = "57026";
  else if (strcmp(argv[1], "person") == 0)
    check.code = "57025";
  else
    return false;
  check.open = true;
  for (int i = 2; i < argc; ++i) {
    const char *a = argv[i];
    if (strcmp(a, "--no-open") == 0) {
      check.open = false;
    } else if (a[0] == '-' && a[1] != '\0') {
      if (a[1] == 'f' || a[1] == 'F') {
        fail_message("batch mode (-f) writes no report for the summary page");
        return false;
      }
      if (check.switch_count == MAX_SWITCHES) return false;
      check.switches[check.switch_count++] = a;
      if (country_of(a)) check.country = country_of(a), check.country_given = true;
      if ((a[1] == 'g' || a[1] == 'G' || a[1] == 'l' || a[1] == 'L') && a[2] == '6')
        check.alternate_report = true;
    } else if (check.data_file[0] == '\0' && a[0] != '\0') {
      if (snprintf(check.data_file, sizeof check.data_file, "%s", a) >= (int)sizeof check.data_file)
        return false;
    } else {
      return false;  // a second file: one check at a time
    }
  }
  return true;
}

// A name typed or pasted: a name dragged into a console window comes in
// quotes, and blanks around it are no part of it.
void plain_name(char *name) {
  size_t n = strlen(name);
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t')) name[--n] = '\0';
  size_t start = 0;
  while (name[start] == ' ' || name[start] == '\t') ++start;
  if (name[start] == '"' && n > start + 1 && name[n - 1] == '"') ++start, name[--n] = '\0';
  memmove(name, name + start, n - start + 1);
}

bool ask_data_file(void) {
  for (;;) {
    printf("Type the data file's name, or drag the file into this window, and press Enter:\n");
    fflush(stdout);
    if (!read_typed_line(check.data_file, sizeof check.data_file)) return false;
    plain_name(check.data_file);
    if (check.data_file[0] != '\0') return true;
  }
}

// The country kept in the settings file: 0 when there is none.
int kept_country(void) {
  FILE *in = record_open(SETTINGS_FILE);
  if (!in) return 0;
  char line[LINE_SIZE];
  int country = 0;
  while (fgets(line, sizeof line, in))
    if (strncmp(line, "country=", 8) == 0 && line[8] >= '1' && line[8] <= '4' &&
        strchr("\r\n", line[9]))
      country = line[8] - '0';
  fclose(in);
  return country;
}

bool keep_country(int country) {
  FileReplacement settings;
  if (!replacement_begin(&settings, SETTINGS_FILE)) return false;
  const int written = fprintf(settings.file,
                              "; dorv-check's settings. The institution's country, given to the "
                              "programs as -g<country>:\n"
                              "; 1 England, 2 Scotland, 3 Wales, 4 Northern Ireland. Delete this "
                              "file to be asked again.\n"
                              "country=%d\n",
                              country);
  if (written < 0) {
    replacement_abandon(&settings);
    return false;
  }
  return replacement_commit(&settings);
}

// Asks for the country until one of the four is typed; 0 at the end of the
// input.
int ask_country(void) {
  char line[LINE_SIZE];
  for (;;) {
    printf(
        "In which country is the institution? 1 England, 2 Scotland, 3 Wales,\n"
        "4 Northern Ireland. Type its number and press Enter (asked once only):\n");
    fflush(stdout);
    if (!read_typed_line(line, sizeof line)) return 0;
    plain_name(line);
    if (line[0] >= '1' && line[0] <= '4' && line[1] == '\0') return line[0] - '0';
  }
}

// True when the information file of the last run names this data file as
// its first argument and the run wrote a -uc report: that run's report is
// then the one this check is compared with.
bool last_run_checked_this_file(const char *info_name) {
  FILE *in = record_open(info_name);
  if (!in) return false;
  char line[LINE_SIZE + 16];
  bool same_file = false, comma_report = false;
  while (fgets(line, sizeof line, in)) {
    line[strcspn(line, "\r\n")] = '\0';
    if (strncmp(line, "Arg001=", 7) == 0 && strcmp(line + 7, check.data_file) == 0)
      same_file = true;
    const char *equals = strchr(line, '=');
    if (strncmp(line, "Arg", 3) == 0 && equals && (equals[1] == '-') &&
        (equals[2] == 'u' || equals[2] == 'U') && (equals[3] == 'c' || equals[3] == 'C') &&
        equals[4] == '\0')
      comma_report = true;
  }
  fclose(in);
  return same_file && comma_report;
}

// Runs the validator: the data file first (as the information file then
// names it), the user's switches, then -uc and the country, which the
// program takes over any earlier ones.
int run_validator(void) {
  char country[4];
  snprintf(country, sizeof country, "-g%d", check.country);
  const char *args[MAX_SWITCHES + 5];
  int n = 0;
  args[n++] = check.code;
  args[n++] = check.data_file;
  for (int i = 0; i < check.switch_count; ++i) args[n++] = check.switches[i];
  args[n++] = "-uc";
  if (!check.country_given) args[n++] = country;
  args[n] = nullptr;
  return run_program(args);
}

}  // namespace

int main(int argc, char **argv) {
  console_start();
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    fputs(USAGE, stdout);
    return fflush(stdout) == 0 && !ferror(stdout) ? EXIT_HELP : EXIT_NOT_CHECKED;
  }
  if (!read_command_line(argc, argv)) {
    fputs(USAGE, stderr);
    return EXIT_NOT_CHECKED;
  }
  if (check.data_file[0] == '\0' && !ask_data_file()) {
    fail_message("no data file was named");
    return EXIT_NOT_CHECKED;
  }
  char message[NAME_SIZE + 64];
  if (!enter_check_folder(check.data_file, sizeof check.data_file, message, sizeof message)) {
    fail_message(message);
    return EXIT_NOT_CHECKED;
  }
  if (!check.country_given) {
    check.country = kept_country();
    if (check.country == 0) {
      check.country = ask_country();
      if (check.country == 0) {
        fail_message("no country was chosen: the rules of each country need it");
        return EXIT_NOT_CHECKED;
      }
      if (!keep_country(check.country))
        fprintf(stderr, "dorv-check: %s: cannot keep the country, it is asked again next time\n",
                SETTINGS_FILE);
    }
  }

  // The run's files, as the program names them.
  char report[16], previous[32], info[16], page[16];
  snprintf(report, sizeof report, "57%c%s.err", check.alternate_report ? '1' : '0', check.code + 3);
  snprintf(previous, sizeof previous, "%.5s-previous.err", report);
  snprintf(info, sizeof info, "%s.INF", check.code);
  snprintf(page, sizeof page, "%.5s.html", report);

  // The last report is kept for the progress section when it is of this
  // data file; the program would overwrite it.
  const bool compared = last_run_checked_this_file(info);
  const bool kept = record_keep(report, previous);
  if (!kept && errno != ENOENT)
    fprintf(stderr, "dorv-check: %s: the last report cannot be kept\n", report);
  const bool since = compared && kept;

  printf("Checking %s with %s (%s, -g%d)\n\n", check.data_file, check.code,
         COUNTRY_NAMES[check.country], check.country);
  const int status = run_validator();
  if (status < 0) {
    fprintf(stderr, "dorv-check: cannot start %s\n", check.code);
    return EXIT_NOT_CHECKED;
  }

  // A run that stopped before its report was written leaves nothing to show.
  FILE *written = record_open(report);
  if (!written) return status;
  fclose(written);
  printf("\n");
  const char *summary[] = {"dorv-summary", report, "--since", previous, nullptr};
  if (!since) summary[2] = nullptr;
  const int made = run_program(summary);
  if (made != 0) {
    fprintf(stderr, "dorv-check: the summary page could not be made\n");
    return status;
  }
  if (!check.open || !open_page(page)) {
    char full[NAME_SIZE];
    full_name(page, full, sizeof full);
    printf("The summary page: %s\n", full);
  }
  return status;
}
