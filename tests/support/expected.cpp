/*
 * Holds the console and report text that runs are compared with, and turns a plain error report
 * back into a set of failures.
 */
#include "expected.h"

#include <cstdio>
#include <sstream>

const std::string contract_banner =
    "DORV Record Validation Program\n57026.\nValidation Rules Version 1.2\n"
    "Date written: 2007-08-31 10:04:56\n";

const std::string contract_small_loading =
    "Loading POSTCODEs\nFinished Reading 1 POSTCODEs.\n"
    "POSTCODEs need 11 bytes of memory. 0 Reallocations were made\n\n"
    "Loading KLEMCODEs\nFinished Reading 1 KLEMCODEs.\n"
    "KLEMCODEs need 8 bytes of memory. 0 Reallocations were made\n\n"
    "Loading Valid Entries\nFinished Reading 1 Valid Entries.\n"
    "Valid Entries need 9 bytes of memory. 0 Reallocations were made\n\n";

const std::string plain_report_header =
    "\n\nRecord   ID               Fld Abbrev   Error  Sev.  Data\n";

std::set<Failure> reported_failures(const std::string &report) {
  std::set<Failure> failures;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned long number = 0;
    unsigned field = 0, rule = 0;
    char id[32], name[16];
    // All five items must convert, which passes over blank lines and the header, as "Record" is no
    // number. The widths 31 and 15 leave room for the NUL in id and name. Repeats of the same
    // line, field and rule collapse in the set.
    if (sscanf(line.c_str(), "%8lu %31s %3u %15s %6u", &number, id, &field, name, &rule) == 5)
      failures.insert(Failure((unsigned)number, field, rule));
  }
  return failures;
}
