// What the contract program shows of a run in a folder that holds the small
// reference files (WorkDir::write_small_reference_files), and the failures
// a plain error report lists: shared by the end-to-end tests that compare a
// run's console output and report.
#pragma once

#include <set>
#include <string>
#include <tuple>

// The banner on standard error of a normal run of 57026.
extern const std::string contract_banner;
// The loading messages of 57026 with the small reference files.
extern const std::string contract_small_loading;
// The header of a plain error report.
extern const std::string plain_report_header;

typedef std::tuple<unsigned, unsigned, unsigned> Failure;  // line, field number, rule

// The failures of a plain error report: every line that starts with a line
// number.
std::set<Failure> reported_failures(const std::string &report);
