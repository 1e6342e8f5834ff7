// build_rule_texts: turns a program's editable rule-text file into the two
// files the program reads beside its data:
//
//   <code>.bin    the short texts: a big-endian count N, N rule numbers, then
//                 N slots of 32 bytes, each text NUL-padded to its slot;
//   <code>rl.csv  the long texts: a header line, then per rule the number,
//                 the field number, the field name and the severity, and the
//                 text in double quotes as the fifth column;
//   <code>rm.csv  the rule metadata: per rule, in the order of the rule
//                 table, its number, field number and name, severity, the
//                 country switches it needs and the valid-entries list it
//                 checks, from the rule set's rows.
//
// Usage: build_rule_texts <record code> <rule-text file> <output directory>
//                         [<valid-entries file> <catalogue>
//                          [<manual template> <manual page>]]
//
// With the valid-entries file and a name it also writes the catalogue of the
// rules, a Markdown page of every rule with its texts, countries and code
// list, the codes taken from the valid-entries file; with the template of the
// manual pages and a name, the program's manual page.
//
// The rule-text file holds one rule per line, "RULE | LONG TEXT"; lines
// that begin with '#' and empty lines are passed over (the file documents
// its syntax at its top). Every rule of the program's rule table must have
// exactly one line. Nothing is written when the file has a fault: each fault
// is reported with its line number and the tool ends with status 1.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "contract_rules.h"
#include "person_rules.h"

namespace {

const size_t SHORT_TEXT_SLOT = 32;  // bytes per short text in the .bin file
const size_t LONG_TEXT_MAX = 599;   // longest long text the programs return

struct RuleText {
  uint32_t rule;
  std::string long_text;
  unsigned line;
};

// A program's rule set: its definition and the rows its rules are made of.
struct Program {
  const RecordDefinition *definition;
  const char *records;  // what a record describes
  const RuleRow *rows;
  uint32_t row_count;
};

struct Source {
  const char *path;
  const RecordDefinition *definition;
  Program program;
  std::vector<RuleText> texts;
  unsigned faults;
};

void fault(Source &source, unsigned line, const char *what, const std::string &detail) {
  if (line)
    fprintf(stderr, "%s:%u: %s%s\n", source.path, line, what, detail.c_str());
  else
    fprintf(stderr, "%s: %s%s\n", source.path, what, detail.c_str());
  ++source.faults;
}

Program program_of(const char *record_code) {
  if (strcmp(record_code, contract_definition.record_code) == 0)
    return Program{&contract_definition, "contract", contract::rule_rows, contract::RULE_COUNT};
  if (strcmp(record_code, person_definition.record_code) == 0)
    return Program{&person_definition, "person", person::rule_rows, person::RULE_COUNT};
  return Program{nullptr, nullptr, nullptr, 0};
}

std::string trim(const std::string &text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

const RuleEntry *find_rule(const RecordDefinition *definition, uint32_t rule) {
  for (uint32_t i = 0; i < definition->rule_count; ++i)
    if (definition->rules[i].rule == rule) return &definition->rules[i];
  return nullptr;
}

// Plain printable ASCII without double quotes: the long texts stand between
// double quotes in the CSV file, and both kinds are shown in reports.
bool plain_text(const std::string &text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E || c == '"') return false;
  return true;
}

bool parse_rule_number(const std::string &text, uint32_t *rule) {
  if (text.empty() || text.size() > 9) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (uint32_t)(c - '0');
  }
  *rule = value;
  return true;
}

void check_text(Source &source, unsigned line, const char *kind, const std::string &text,
                size_t maximum) {
  char detail[96];
  if (text.empty()) {
    fault(source, line, kind, " text is empty");
  } else if (text.size() > maximum) {
    snprintf(detail, sizeof detail, " text has %zu characters, at most %zu are allowed",
             text.size(), maximum);
    fault(source, line, kind, detail);
  } else if (!plain_text(text)) {
    fault(source, line, kind, " text holds a double quote or a character outside ASCII 32-126");
  }
}

void parse_line(Source &source, const std::string &raw, unsigned line) {
  std::string text = raw;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (trim(text).empty() || trim(text)[0] == '#') return;
  const size_t bar = text.find('|');
  if (bar == std::string::npos) {
    fault(source, line, "expected RULE | LONG TEXT", "");
    return;
  }
  RuleText entry;
  entry.line = line;
  entry.long_text = trim(text.substr(bar + 1));
  std::string number = trim(text.substr(0, bar));
  if (!parse_rule_number(number, &entry.rule)) {
    fault(source, line, "not a rule number: ", number);
    return;
  }
  char detail[96];
  if (!find_rule(source.definition, entry.rule)) {
    snprintf(detail, sizeof detail, "%u is no rule of program %s", entry.rule,
             source.definition->record_code);
    fault(source, line, "rule ", detail);
  }
  for (const RuleText &earlier : source.texts)
    if (earlier.rule == entry.rule) {
      snprintf(detail, sizeof detail, "%u repeated (first given on line %u)", entry.rule,
               earlier.line);
      fault(source, line, "rule ", detail);
    }
  check_text(source, line, "long", entry.long_text, LONG_TEXT_MAX);
  source.texts.push_back(entry);
}

void check_complete(Source &source) {
  const RecordDefinition *definition = source.definition;
  for (uint32_t i = 0; i < definition->rule_count; ++i) {
    const RuleEntry &row = definition->rules[i];
    bool given = false;
    for (const RuleText &text : source.texts) given = given || text.rule == row.rule;
    if (given) continue;
    char detail[96];
    snprintf(detail, sizeof detail, "%u (field %u %s) has no text", row.rule, row.field,
             definition->fields[row.field - 1].name);
    fault(source, 0, "rule ", detail);
  }
}

void put_u32(std::string &out, uint32_t value) {
  out.push_back((char)(value >> 24 & 0xFF));
  out.push_back((char)(value >> 16 & 0xFF));
  out.push_back((char)(value >> 8 & 0xFF));
  out.push_back((char)(value & 0xFF));
}

bool write_file(const std::string &path, const std::string &content) {
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = fwrite(content.data(), 1, content.size(), file) == content.size();
  ok = fclose(file) == 0 && ok;
  if (!ok) fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

// The short texts are the rows' (the rule set's header checks their length
// and characters when it is built), in the order of the rule table.
std::string short_text_file(const Program &program) {
  std::string out;
  put_u32(out, program.row_count);
  for (uint32_t i = 0; i < program.row_count; ++i) put_u32(out, program.rows[i].rule);
  for (uint32_t i = 0; i < program.row_count; ++i) {
    std::string slot = program.rows[i].short_text;
    slot.resize(SHORT_TEXT_SLOT, '\0');
    out += slot;
  }
  return out;
}

const std::string *long_text_of(const Source &source, uint32_t rule) {
  for (const RuleText &text : source.texts)
    if (text.rule == rule) return &text.long_text;
  return nullptr;
}

// The rows' numbers, fields and severities with the long texts of the
// rule-text file (check_complete has found one for every row).
std::string long_text_file(const Source &source) {
  const Program &program = source.program;
  std::string out = "Rule,Field,Abbrev,Severity,Text\n";
  for (uint32_t i = 0; i < program.row_count; ++i) {
    const RuleRow &row = program.rows[i];
    char head[64];
    snprintf(head, sizeof head, "%u,%u,%s,%u,", row.rule, row.field,
             program.definition->fields[row.field - 1].name, row.severity);
    out += head;
    out += "\"" + *long_text_of(source, row.rule) + "\"\n";
  }
  return out;
}

std::string metadata_file(const Program &program) {
  std::string out =
      "# The rules of program " + std::string(program.definition->record_code) +
      " in the order of its rule table.\n"
      "# countries: the -g switches under which a rule is checked at all (empty: any)\n"
      "# list: the valid-entries list its value is checked against (empty: none)\n"
      "rule,field,name,severity,countries,list\n";
  for (uint32_t i = 0; i < program.row_count; ++i) {
    const RuleRow &row = program.rows[i];
    char line[128];
    snprintf(line, sizeof line, "%u,%u,%s,%s,%s,%s\n", row.rule, row.field,
             program.definition->fields[row.field - 1].name,
             row.severity == SEVERITY_ERROR ? "error" : "warning", row.countries, row.list);
    out += line;
  }
  return out;
}

// Text as Markdown shows it literally: the characters that Markdown or HTML
// would read as markup are escaped.
std::string markdown_text(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (strchr("\\`*_[]<>|&~", c) && c != '\0') out += '\\';
    out += c;
  }
  return out;
}

// The codes of one list of the valid-entries file (FIELD,CODE,Description),
// each with its description.
struct Code {
  std::string code;
  std::string description;
};

std::vector<Code> list_codes(const std::string &valid_entries, const char *list) {
  std::vector<Code> codes;
  std::ifstream in(valid_entries);
  const std::string name = std::string(list) + ",";
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, name.size(), name) != 0) continue;
    const size_t comma = line.find(',', name.size());
    if (comma == std::string::npos) continue;
    codes.push_back(Code{line.substr(name.size(), comma - name.size()), line.substr(comma + 1)});
  }
  return codes;
}

const char *const COUNTRY_NAMES[] = {"", "England", "Scotland", "Wales", "Northern Ireland"};

std::string countries_text(const char *countries) {
  if (countries[0] == '\0') return "any (checked whatever the country switch)";
  std::string out;
  for (const char *c = countries; *c; ++c) {
    if (c != countries) out += ", ";
    out += std::string("-g") + *c + " " + COUNTRY_NAMES[*c - '0'];
  }
  return out + (countries[1] == '\0' ? " (not checked without this switch)"
                                     : " (not checked without one of these switches)");
}

// The catalogue of the rules: every row, by field in the order of the rule
// table, and the code lists that the list rules check, from the shipped
// valid-entries file. A program's catalogue links to its rules by the anchor
// rule-NNNNN and to its lists by list-NAME.
bool catalogue_file(const Source &source, const std::string &valid_entries, std::string *out) {
  const Program &program = source.program;
  const RecordDefinition *definition = program.definition;
  const std::string code = definition->record_code;
  const std::string va_name = code + "va.csv";
  std::string &o = *out;
  o = "# The rules of " + code + ", the " + program.records + " record\n\n";
  o += "Every rule that `" + code +
       "` reports, grouped by field in the order of its rule table. The build makes this "
       "page from the rule set's own rows and rule texts; it is not edited by hand.\n\n";
  o += "For each rule: the short text of the error report (with `-x` and in batch mode), "
       "the text of the full-text report layouts, the explanation that a batch run's "
       "rule summary gives, its severity, the country switches under which it is checked, "
       "and, for a rule that checks a code against a list of the valid-entries file `" +
       va_name + "`, that list.\n";
  uint32_t field = 0;
  std::vector<const char *> lists;
  for (uint32_t i = 0; i < program.row_count; ++i) {
    const RuleRow &row = program.rows[i];
    const char *name = definition->fields[row.field - 1].name;
    char line[160];
    if (row.field != field) {
      field = row.field;
      snprintf(line, sizeof line, "\n## Field %u %s\n", row.field, name);
      o += line;
    }
    snprintf(line, sizeof line, "\n<a id=\"rule-%u\"></a>\n\n### Rule %u: ", row.rule, row.rule);
    o += line + markdown_text(row.short_text) + "\n\n";
    snprintf(line, sizeof line, "- Field: %u %s\n- Severity: %s\n", row.field, name,
             row.severity == SEVERITY_ERROR ? "error" : "warning");
    o += line;
    o += "- Countries: " + countries_text(row.countries) + "\n";
    o += "- Report text: " + markdown_text(row.message) + "\n";
    const std::string *long_text = long_text_of(source, row.rule);
    if (long_text) o += "- Explanation: " + markdown_text(*long_text) + "\n";
    if (row.list[0] != '\0') {
      o += std::string("- Codes: the list [") + row.list + "](#list-" + row.list + ") of `" +
           va_name + "`\n";
      bool known = false;
      for (const char *list : lists) known = known || strcmp(list, row.list) == 0;
      if (!known) lists.push_back(row.list);
    }
  }
  if (lists.empty()) return true;
  o += "\n## Code lists\n\nThe codes of the lists above in the `" + va_name +
       "` that the build was given (the shipped file holds sample lists; the return's "
       "official file takes its place, and the programs read the one beside the data "
       "file).\n";
  for (const char *list : lists) {
    const std::vector<Code> codes = list_codes(valid_entries, list);
    if (codes.empty()) {
      fprintf(stderr, "%s: no codes of the list %s\n", valid_entries.c_str(), list);
      return false;
    }
    o += std::string("\n<a id=\"list-") + list + "\"></a>\n\n### " + list +
         "\n\n| code | description |\n|---|---|\n";
    for (const Code &c : codes)
      o += "| `" + c.code + "` | " + markdown_text(c.description) + " |\n";
  }
  return true;
}

// The manual page of the program, from the template of both programs' pages
// (man/validator.1.in): its @NAME@ words replaced by the definition's facts,
// and of the lines that begin with @ and a program's code and a blank, those
// of this program without their mark; the lines that begin with @# are left
// out. False for a word the template does not know.
bool manual_page(const Program &program, const std::string &template_path, std::string *out) {
  const RecordDefinition *d = program.definition;
  const std::string code = d->record_code;
  const Program other = program_of(code == "57026" ? "57025" : "57026");
  uint64_t line_length = 0;
  for (uint32_t i = 0; i < d->field_count; ++i) line_length += d->fields[i].length;
  std::string alternate = code;
  alternate[2] = '1';  // the report name of -g6
  const std::string words[][2] = {
      {"CODE", code},
      {"OTHER", other.definition->record_code},
      {"RECORDS", program.records},
      {"FIELDS", std::to_string(d->field_count)},
      {"RECORD_NUMBER", std::to_string(d->record_number)},
      {"RULES_VERSION", d->rules_version},
      {"LINE_LENGTH", std::to_string(line_length)},
      {"ALTERNATE", alternate},
      {"NUMBER3", code.substr(2)},
  };
  std::ifstream in(template_path);
  if (!in) {
    fprintf(stderr, "cannot read %s\n", template_path.c_str());
    return false;
  }
  out->clear();
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 2, "@#") == 0) continue;  // the template's own comment
    if (line.size() > 6 && line[0] == '@' && line[6] == ' ' &&
        line.find_first_not_of("0123456789", 1) == 6) {
      if (line.compare(1, 5, code) != 0) continue;
      line.erase(0, 7);
    }
    for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at)) {
      const size_t end = line.find('@', at + 1);
      bool known = false;
      for (const auto &word : words)
        if (end != std::string::npos && line.compare(at + 1, end - at - 1, word[0]) == 0 &&
            word[0].size() == end - at - 1) {
          line.replace(at, end - at + 1, word[1]);
          at += word[1].size();
          known = true;
          break;
        }
      if (!known) {
        fprintf(stderr, "%s: unknown word in: %s\n", template_path.c_str(), line.c_str());
        return false;
      }
    }
    *out += line + "\n";
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4 && argc != 6 && argc != 8) {
    fprintf(stderr,
            "Usage: %s <record code> <rule-text file> <output directory> "
            "[<valid-entries file> <catalogue> [<manual template> <manual page>]]\n",
            argv[0]);
    return 2;
  }
  Source source{argv[2], program_of(argv[1]).definition, program_of(argv[1]), {}, 0};
  if (!source.definition) {
    fprintf(stderr, "%s: unknown record code %s (57026 or 57025)\n", argv[0], argv[1]);
    return 2;
  }
  std::ifstream in(source.path);
  if (!in) {
    fprintf(stderr, "cannot read %s\n", source.path);
    return 1;
  }
  std::string line;
  for (unsigned number = 1; std::getline(in, line); ++number) parse_line(source, line, number);
  check_complete(source);
  if (source.faults) {
    fprintf(stderr, "%s: %u fault(s); nothing written\n", source.path, source.faults);
    return 1;
  }
  const std::string directory = argv[3];
  const std::string code = source.definition->record_code;
  if (!write_file(directory + "/" + code + ".bin", short_text_file(source.program))) return 1;
  if (!write_file(directory + "/" + code + "rl.csv", long_text_file(source))) return 1;
  if (!write_file(directory + "/" + code + "rm.csv", metadata_file(source.program))) return 1;
  if (argc >= 6) {
    std::string catalogue;
    if (!catalogue_file(source, argv[4], &catalogue)) return 1;
    if (!write_file(argv[5], catalogue)) return 1;
  }
  if (argc == 8) {
    std::string page;
    if (!manual_page(source.program, argv[6], &page)) return 1;
    if (!write_file(argv[7], page)) return 1;
  }
  return 0;
}
