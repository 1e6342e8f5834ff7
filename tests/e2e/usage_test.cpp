// The programs started without arguments, and with malformed command lines.
#include <gtest/gtest.h>

#include "e2e.h"

namespace {

const char *const usage_tail =
    "Switches are:\n"
    "\t-b\tWait for keypress before exiting\n"
    "\t-e<n>\tMaximum number of errors (Default 1000)\n"
    "\t-g<n>\tCountry of Institution : England(g1), Scotland(g2),\n\t\t Wales(g3), N.Ireland(g4)\n"
    "\t-i<nnn>\tDon't validate field <nnn>\n"
    "\t-j<nnn>\tIgnore rule <nnn>\n"
    "\t-n\tIgnore all fields EXCEPT those given by -i\n"
    "\t-p<dir>\tlook for klemcode,postcode in <dir>\n"
    "\t-q\tQuiet mode\n"
    "\t-h\tError report in database input format\n"
    "\t-r\tRaw Output\n"
    "\t-tc\tInput is comma separated\n"
    "\t-tf\tInput is fixed length\n"
    "\t-uc\tOutput in comma separated format, including full English text\n"
    "\t-uf\tOutput in fixed length format, including full English text\n"
    "\t-v\tVerbose Output\n"
    "\t-w<nn>\tSet warning level (-w0) to include warnings in error file\n"
    "\t-x\tExplain Errors (Wide Output)\n"
    "\t-y\tAllows Data Structure Errors in data\n";

TEST(Usage, WithoutArgumentsBothPrograms) {
  WorkDir dir;
  RunResult r = dir.run("57026", {});
  EXPECT_EQ(r.status, 255) << r;
  EXPECT_EQ(r.out, "") << r;
  EXPECT_EQ(r.err, std::string("DORV Record Validation Program. \n"
                               "Validation Rules Version 1.2\n"
                               "Date written: 2007-08-31 10:04:56\n"
                               "Usage: 57026 <filename> [switches]\n\n") +
                       usage_tail)
      << r;
  r = dir.run("57025", {});
  EXPECT_EQ(r.status, 255) << r;
  EXPECT_EQ(r.err, std::string("DORV Record Validation Program. \n"
                               "Validation Rules Version 1.4\n"
                               "Date written: 2007-08-31 10:04:34\n"
                               "Usage: 57025 <filename> [switches]\n\n") +
                       usage_tail)
      << r;
}

// Asked for alone, the usage text and the versions go to standard output
// with status 0; beside other arguments "--help" stays an unknown switch.
TEST(Usage, HelpAndVersionAloneOnStandardOutput) {
  WorkDir dir;
  RunResult r = dir.run("57026", {"--help"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, "") << r;
  EXPECT_EQ(r.out, std::string("DORV Record Validation Program. \n"
                               "Validation Rules Version 1.2\n"
                               "Date written: 2007-08-31 10:04:56\n"
                               "Usage: 57026 <filename> [switches]\n\n") +
                       usage_tail)
      << r;
  r = dir.run("57025", {"--version"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, "") << r;
  EXPECT_EQ(r.out,
            "57025 - DORV Record Validation Program\nEngine version 2.27\n"
            "Validation Rules Version 1.4\nDate written: 2007-08-31 10:04:34\n")
      << r;
  r = dir.run("57026", {"data.csv", "--help"});
  EXPECT_EQ(r.status, 255) << r;
  EXPECT_EQ(r.out, "") << r;
  EXPECT_NE(r.err.find("Unknown command line switch: --help\n57026- Internal Error: #3\n"),
            std::string::npos)
      << r;
}

}  // namespace
