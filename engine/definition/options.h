// The run's options: what the command line chose (engine/run/options.cpp
// reads it into run_options before anything else of the run happens). The
// switches are read where they are acted on: by the run layer, by the
// report layer's layouts, and by the answers that the rule support gives
// the handlers (country_chosen, rule_ignored). The input and reference-data
// layers are told what they need as parameters.
#pragma once

#include <cstdint>

enum { MAX_IGNORED_RULES = 64, PATH_BUFFER_SIZE = 256 };

enum InputType : uint32_t { INPUT_COMMA = 1, INPUT_TAB = 2, INPUT_FIXED = 3 };
enum OutputType : uint32_t {
  OUTPUT_DEFAULT = 0,
  OUTPUT_COMMA = 1,
  OUTPUT_TAB = 2,
  OUTPUT_FIXED = 3
};

struct RunOptions {
  uint32_t input_type;                       // -t: InputType
  uint32_t output_type;                      // -u: OutputType
  uint32_t max_errors;                       // -e; 0 = no limit
  uint32_t max_warnings;                     // -e, the same number
  uint32_t warning_level;                    // -w
  int32_t ignored_rules[MAX_IGNORED_RULES];  // -j
  uint32_t ignored_rule_count;
  uint32_t only_listed_fields;                 // -n
  uint32_t country[7];                         // -g/-l flags, indexed 1..6
  char reference_directory[PATH_BUFFER_SIZE];  // -p
  uint32_t quiet;                              // -q
  uint32_t wait_at_exit;                       // -b
  uint32_t verbose;                            // -v
  uint32_t raw_output;                         // -r
  uint32_t database_format;                    // -h
  uint32_t explain;                            // -x
  uint32_t allow_structure_errors;             // -y
  uint32_t no_validation;                      // -z
  uint32_t update_control_file;                // -c
  uint32_t debug_level;                        // -d
  uint32_t allocation_step;                    // -a
  uint32_t batch_mode;                         // -f
  uint32_t batch_number;                       // -f<n>
  char batch_output_path[PATH_BUFFER_SIZE];    // -o
};

extern RunOptions run_options;

// The country switches -g1 .. -g6, as the engine keeps them (RunOptions.country).
enum Country : uint32_t {
  COUNTRY_ENGLAND = 1,
  COUNTRY_SCOTLAND = 2,
  COUNTRY_WALES = 3,
  COUNTRY_NORTHERN_IRELAND = 4,
  COUNTRY_WITHHOLD_UNRELEASED = 5,  // batch output masks unreleased fields
  COUNTRY_ALTERNATE_REPORT = 6      // error report name takes '1' as 3rd char
};
