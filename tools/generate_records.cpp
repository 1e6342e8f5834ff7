// generate_records: writes data files for the two programs, and large
// reference files for benchmarks.
//
// Records are built from the field rules of each record type so that a
// record without a fault passes every rule, given the valid-entries file
// it draws its codes from and the country switch it was made for. A chosen
// share of records, or every record, carries one fault of a named kind;
// --log writes, for each faulty line, the field and the rule that the
// program is expected to report. The same seed gives the same file.
//
// Run it with --help for the options.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "contract_rules.h"
#include "person_rules.h"

namespace {

// ---------------------------------------------------------------------------
// Record layouts
// ---------------------------------------------------------------------------

enum Program { CONTRACT, PERSON };
// The order must match the names array in country_named, which casts a position in that array
// straight to this type.
enum Country { NO_COUNTRY, ENGLAND, SCOTLAND, WALES, NORTHERN_IRELAND };

// The layouts (names and fixed-length widths) are the rule sets' own.
struct Layout {
  const FLD *fields;
  unsigned count;
};

// Both programs share the field code below through this function. The returned fields pointer
// refers to the rule set's own table, so a Layout is cheap to pass by value and owns nothing.
Layout layout_of(Program program) {
  const RecordDefinition &definition =
      program == CONTRACT ? contract_definition : person_definition;
  return {definition.fields, definition.field_count};
}

// A name that the layout lacks is a mistake in the calling code rather than in the input, so the
// run ends here with status 2 instead of handing back an index that would hit the wrong column.
unsigned find_field_index(Program program, const char *name) {
  Layout layout = layout_of(program);
  for (unsigned i = 0; i < layout.count; ++i)
    if (strcmp(layout.fields[i].name, name) == 0) return i;
  fprintf(stderr, "generate_records: no field %s\n", name);
  exit(2);
}

// Field names are literals: the index of each is looked up once.
unsigned field_index(Program program, const char *name) {
  // There is one map per program, because the same name can stand at a different position in each
  // layout. The keys are compared by address, not by text: two copies of one literal merely get
  // two entries with the same index, but a buffer whose text changes must not be passed as name.
  static std::map<const char *, unsigned> known[2];
  auto found = known[program].find(name);
  if (found != known[program].end()) return found->second;
  return known[program][name] = find_field_index(program, name);
}

// ---------------------------------------------------------------------------
// Random numbers: splitmix64, the same sequence on every platform
// ---------------------------------------------------------------------------

uint64_t rng_state;

// Every call moves the one shared state on by a fixed step and then scrambles a copy of it; the
// unsigned arithmetic wraps at 64 bits by definition. All random choices draw from this single
// sequence, so adding, dropping or reordering a draw changes everything generated after it for the
// same seed.
uint64_t next_random() {
  uint64_t z = (rng_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A number from low to high, both included.
unsigned between(unsigned low, unsigned high) {
  // low must not be above high, since the width of the range is computed unsigned. For 5 and 92
  // the width is 88, so the remainder runs from 0 to 87 and the result from 5 to 92.
  return low + (unsigned)(next_random() % (uint64_t)(high - low + 1));
}

bool chance(unsigned percent) {
  // Uses up one random number whatever the percentage. With 0 the result is false, because the
  // draw starts at 1; with 100 it is true.
  return between(1, 100) <= percent;
}

// ---------------------------------------------------------------------------
// Code lists: the valid-entries file and the subject codes
// ---------------------------------------------------------------------------

typedef std::vector<std::string> Codes;
// Filled once by load_valid_entries before the first record is built. A code listed twice for a
// field is kept twice and so is drawn twice as often.
std::map<std::string, Codes> valid_entries;  // by field name
Codes klem_codes;

// Columns of a reference line: Abbrev, Code (quotes around a column dropped).
bool split_reference_line(const std::string &line, std::string *abbrev, std::string *code) {
  // Starts with one empty column, and each comma outside quotes opens the next. The line "a,b",X
  // therefore gives the columns a,b and X. Columns after the second are ignored, and a line with
  // fewer than two is reported as unusable, which makes read_reference_file pass over it.
  std::vector<std::string> columns(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      columns.emplace_back();
    else if (c != '\r' && c != '\n')
      columns.back() += c;
  }
  if (columns.size() < 2) return false;
  *abbrev = columns[0];
  *code = columns[1];
  return true;
}

// Hands the Abbrev and Code columns of every line of a reference file to add.
template <typename Add>
void read_reference_file(const std::string &path, Add add) {
  // A file that cannot be opened ends the run at once, as no record can be built without its
  // codes.
  std::ifstream in(path);
  if (!in) {
    fprintf(stderr, "generate_records: cannot read %s\n", path.c_str());
    exit(1);
  }
  std::string line, abbrev, code;
  while (std::getline(in, line))
    if (split_reference_line(line, &abbrev, &code)) add(abbrev, code);
}

void load_valid_entries(const std::string &path) {
  read_reference_file(path, [](const std::string &abbrev, const std::string &code) {
    valid_entries[abbrev].push_back(code);
  });
}

void load_klem_codes(const std::string &path) {
  read_reference_file(path, [](const std::string &, const std::string &code) {
    // XXXX is what person_career writes for "no subject", so it is kept out of the list; a draw
    // from klem_codes then gives a real code, and the choice to leave a subject out stays with
    // person_career.
    if (code != "XXXX") klem_codes.push_back(code);
  });
}

const Codes &codes_of(const char *field) {
  // The lookup with [] creates an empty list for an unknown field, so a field missing from the
  // file and a field without codes end in the same message.
  const Codes &codes = valid_entries[field];
  if (codes.empty()) {
    fprintf(stderr, "generate_records: the valid-entries file lists no code for %s\n", field);
    exit(1);
  }
  return codes;
}

bool is_one_of(const std::string &value, const char *const *texts) {
  for (; *texts; ++texts)
    if (value == *texts) return true;
  return false;
}

bool is_listed(const char *field, const std::string &value) {
  // Unlike codes_of, a field without entries is no error here: the answer is simply false, which
  // lets callers test for a code before they rely on it.
  for (const std::string &code : valid_entries[field])
    if (code == value) return true;
  return false;
}

// A listed code of the field for which accept() holds; what the rules
// demand of the record decides accept().
template <typename Accept>
std::string pick_where(const char *field, const char *what, Accept accept) {
  // Works in two passes: count the codes that fit, draw a position among them, then walk the list
  // again to that position. accept() must therefore give the same answer for the same code both
  // times. For the codes 1, 2, X, 3 with X refused, three fit, and a drawn position of 2 returns
  // 3.
  const Codes &codes = codes_of(field);
  unsigned fitting = 0;
  for (const std::string &code : codes) fitting += accept(code) ? 1 : 0;
  if (fitting == 0) {
    fprintf(stderr, "generate_records: the valid-entries file lists no code of %s that %s\n", field,
            what);
    exit(1);
  }
  unsigned chosen = between(0, fitting - 1);
  // The position is counted down only on codes that accept() takes, because && skips the decrement
  // for the others.
  for (const std::string &code : codes)
    if (accept(code) && chosen-- == 0) return code;
  return codes.front();  // not reached
}

std::string pick(const char *field) {
  return pick_where(field, "is usable", [](const std::string &) { return true; });
}

std::string pick_not(const char *field, const char *excluded) {
  return pick_where(field, "differs from the excluded code",
                    [excluded](const std::string &code) { return code != excluded; });
}

// The code itself when listed, else any listed code.
std::string prefer(const char *field, const char *code) {
  // When the code is listed no random number is drawn, so the contents of the valid-entries file
  // influence the rest of the sequence as well as this field.
  return is_listed(field, code) ? std::string(code) : pick(field);
}

// ---------------------------------------------------------------------------
// Numbers, dates and identifiers as the records write them
// ---------------------------------------------------------------------------

std::string digits(unsigned value, unsigned width) {
  // The width is a minimum: 7 in width 3 becomes 007, while a number with more digits than the
  // width is written in full and not cut.
  char text[16];
  snprintf(text, sizeof text, "%0*u", (int)width, value);
  return text;
}

// Tenths as nnn.n: 1000 is 100.0.
std::string tenths(unsigned value) {
  // The value must stay below 10000 to keep the five characters; 1 gives 000.1 and 999 gives
  // 099.9.
  return digits(value / 10, 3) + "." + digits(value % 10, 1);
}

// Days since 1 March of year 0 in the Gregorian calendar, and back.
long day_of(unsigned year, unsigned month, unsigned day) {
  // Years are counted from March, so a leap day is the last day of its year and needs no special
  // case; January and February belong to the year before. 1 March 2000 gives era 5 with nothing
  // left over, 5 * 146097 = 730485, and 29 February 2000 gives 730484, exactly one less.
  long y = (long)year - (month <= 2 ? 1 : 0);
  long era = y / 400, yoe = y - era * 400;
  long doy = (153 * ((long)month + (month > 2 ? -3 : 9)) + 2) / 5 + (long)day - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
}

std::string date_text(long days) {
  // The inverse of day_of: split off the 400-year era of 146097 days, then the year in it, the day
  // of that March-based year and the month. 730485 gives era 5 and zeros for the rest, hence
  // 20000301. days must not be negative, because the division rounds toward zero.
  long era = days / 146097, doe = days - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  unsigned day = (unsigned)(doy - (153 * mp + 2) / 5 + 1);
  unsigned month = (unsigned)(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the preceding March, so the calendar year is one higher
  // for them.
  unsigned year = (unsigned)(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return digits(year, 4) + digits(month, 2) + digits(day, 2);
}

long day_of_text(const std::string &ymd) {
  // Reads the parts by position and expects eight digits, year first.
  return day_of((unsigned)atoi(ymd.substr(0, 4).c_str()), (unsigned)atoi(ymd.substr(4, 2).c_str()),
                (unsigned)atoi(ymd.substr(6, 2).c_str()));
}

// Both ends can be drawn. first must not be later than last: the difference is turned into an
// unsigned number, and a negative one would become a huge range. Callers that compute an end point
// take care of this themselves.
std::string date_between(const char *first, const char *last) {
  return date_text(day_of_text(first) +
                   between(0, (unsigned)(day_of_text(last) - day_of_text(first))));
}

std::string date_between(const std::string &first, const std::string &last) {
  return date_between(first.c_str(), last.c_str());
}

// Dates are fixed-width text with the year first, so comparing the strings compares the dates.
// This value sorts after every date the generator draws and marks a contract or a post that has
// not ended.
const char *const OPEN_END = "99991231";
// No start, joining or leaving date is drawn later than this day.
const char *const PERIOD_END = "20070731";

// The institution part of a staff identifier: the institution identifier
// plus 1000 when that is a known code, else 00 and two digits.
bool institution_code_known(unsigned code) {
  // 3001 stands apart from the range, so it must be tested before the range check turns it away.
  if (code == 3001) return true;
  if (code < 1001 || code > 1209) return false;
  return code != 1005 && code != 1093 && code != 1130 && code != 1166;
}

unsigned check_character(const std::string &first12) {
  // The result is the digit that lifts the weighted sum to a multiple of ten; an X counts as zero.
  // For XX0001000001 the sum is 1 * 3 + 1 * 9 = 12, so the character is 8. first12 must hold at
  // least twelve characters, each a digit or X.
  static const unsigned weights[12] = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3, 7, 9};
  unsigned sum = 0;
  for (unsigned i = 0; i < 12; ++i)
    if (first12[i] != 'X') sum += (unsigned)(first12[i] - '0') * weights[i];
  return sum % 10 == 0 ? 0 : 10 - sum % 10;
}

std::string staff_identifier(const std::string &instid) {
  // Builds 13 characters: two digits or XX, four for the institution, six random digits and the
  // check character, which has to come last because it is computed over the other twelve.
  // Institution 0001 gives 1001 as its four; one that is not numeric leaves code at 0 and takes
  // the form 00nn.
  std::string id = chance(5) ? "XX" : digits(between(0, 99), 2);
  bool numeric = instid.size() == 4 && instid.find_first_not_of("0123456789") == std::string::npos;
  unsigned code = numeric ? (unsigned)atoi(instid.c_str()) + 1000 : 0;
  id += institution_code_known(code) ? digits(code, 4) : "00" + digits(between(1, 99), 2);
  id += digits(between(0, 999999), 6);
  return id + digits(check_character(id), 1);
}

// ---------------------------------------------------------------------------
// Valid records
// ---------------------------------------------------------------------------

struct Record {
  // One value per field, in layout order. The creator must size it to the layout, since neither
  // operator[] nor format_line checks the bound; a field that no function sets stays an empty
  // string.
  std::vector<std::string> values;
  Program program;
  std::string &operator[](const char *name) { return values[field_index(program, name)]; }
};

// program and country come from the command line. instid is filled by write_records once the valid
// entries are loaded, and must be set before the first record is built.
struct Settings {
  Program program = CONTRACT;
  Country country = NO_COUNTRY;
  std::string instid;  // one institution per file
};
Settings settings;

bool flag_england_scotland_ni() {
  // False for Wales and also when no country is set. The functions below write X where this holds,
  // and treat Wales and "no country" separately where they differ.
  return settings.country == ENGLAND || settings.country == SCOTLAND ||
         settings.country == NORTHERN_IRELAND;
}

// 2A is absent, so a record with a 2A activity cannot have all three of its activities in this
// set. XX is present, so unused activity groups do not count against it. The closing nullptr is
// what ends the loop in is_one_of.
const char *const ACTIVITY_SET[] = {"1", "2B", "3A", "3B", "3C", "4A", "4B",
                                    "5", "6",  "7",  "8",  "9",  "XX", nullptr};

bool clinical_cost_centre(const std::string &cc) {
  // Accepts 29 and 01 to 09; 00 is refused by the lower bound on the second character.
  if (cc == "29") return true;
  return cc.size() == 2 && cc[0] == '0' && cc[1] >= '1' && cc[1] <= '9';
}

// Activities, cost centres and proportions: one to three groups that share
// 100.0 exactly; absent groups are XX, XX, XXXXX.
void contract_activities(Record &r) {
  static const char *const act[] = {"ACT1", "ACT2", "ACT3"};
  static const char *const centre[] = {"CCENTRE1", "CCENTRE2", "CCENTRE3"};
  static const char *const prop[] = {"CCPROP1", "CCPROP2", "CCPROP3"};
  // The second draw happens only when the first fails, so 70% of records have one group, 21% two
  // (70% of the remaining 30%) and 9% three.
  unsigned groups = chance(70) ? 1 : chance(70) ? 2 : 3;
  // Shares are kept as whole tenths, so they add up to 1000 without the rounding errors that
  // fractions would bring.
  unsigned left = 1000;
  for (unsigned g = 0; g < 3; ++g) {
    if (g >= groups) {
      r[act[g]] = "XX", r[centre[g]] = "XX", r[prop[g]] = "XXXXX";
      continue;
    }
    r[act[g]] = pick_where(act[g], "is an activity", [](const std::string &c) {
      return c != "XX" && !c.empty() && c[0] != ' ';
    });
    r[centre[g]] = pick_not(centre[g], "XX");
    // Each group but the last leaves at least one tenth for every group still to come, and the
    // last takes what remains. With three groups the first draws from 1 to 998, say 600; the
    // second from 1 to 399, say 150; the third gets 250, written 025.0.
    unsigned share = g + 1 == groups ? left : between(1, left - (groups - g - 1));
    r[prop[g]] = tenths(share);
    left -= share;
  }
}

// Needs TERMS and the three activities in place. TERMS 3 decides most fields here: it forces SMPH
// to X and allows fillers that other records must not carry. cross_field later breaks exactly this
// link between TERMS and SMPH.
void contract_terms(Record &r, bool academic_2a, bool all_in_set) {
  const bool atypical = r["TERMS"] == "3";
  r["MOEMP"] =
      atypical ? pick_where("MOEMP", "is 3, 4 or 5",
                            [](const std::string &c) { return c == "3" || c == "4" || c == "5"; })
               : pick("MOEMP");
  const bool needs_function = academic_2a && !atypical;
  // The order of the tests matters: a 2A record whose TERMS is not 3 needs a real code, a record
  // with every activity in ACTIVITY_SET needs the filler, and only what is left may take any
  // listed code. GRADE follows the same order.
  r["ACEMPFUN"] = needs_function ? pick_not("ACEMPFUN", "X") : all_in_set ? "X" : pick("ACEMPFUN");
  if (flag_england_scotland_ni() || all_in_set)
    r["TCHWLH"] = "X";
  else if (needs_function && settings.country == WALES)
    r["TCHWLH"] = pick_not("TCHWLH", "X");
  else
    r["TCHWLH"] = pick("TCHWLH");
  r["GRADE"] = needs_function ? pick_not("GRADE", "XX") : all_in_set ? "XX" : pick("GRADE");
  r["SMPH"] = atypical ? "X" : pick_not("SMPH", "X");
  r["SOBS"] = atypical ? pick("SOBS") : pick_not("SOBS", "XX");
  // SOBS 01 goes with SSOBS 01 and a full 100.0. Any other subject gets a share of at most 099.9,
  // so 100.0 appears only together with 01.
  if (r["SOBS"] == "01") {
    r["SSOBS"] = "01", r["PSCAG"] = "100.0";
  } else {
    r["SSOBS"] = atypical ? pick("SSOBS") : pick_not("SSOBS", "XX");
    r["PSCAG"] = atypical && chance(30) ? "XXXXX" : tenths(between(0, 999));
  }
}

std::string salary_point() {
  unsigned kind = between(0, 2);
  if (kind == 0) {
    // The draw of 5 is mapped to 04, which gives the points I04 and I06 to I92 with equal odds and
    // leaves out I05.
    unsigned n = between(5, 92);
    return "I" + digits(n == 5 ? 4 : n, 2);
  }
  if (kind == 1) return "F" + digits(between(1, 51), 2);
  return "C" + digits(between(1, settings.country == WALES ? 22 : 33), 2);
}

void contract_salary(Record &r) {
  // Either a salary point or an amount is filled in, never both: 45% of records have the point,
  // 45% the amount and 10% neither.
  unsigned kind = between(1, 100);
  if (kind <= 45) {
    r["SPOINT"] = salary_point(), r["SALREF"] = "XXXXXXX";
  } else if (kind <= 90) {
    r["SPOINT"] = "XXX", r["SALREF"] = digits(between(10000, 300000), 7);
  } else {
    r["SPOINT"] = "XXX", r["SALREF"] = "XXXXXXX";
  }
}

// Runs after contract_activities and contract_terms have settled the fields it reads. Each choice
// narrows the next: activity and cost centre decide NHSCON, NHSCON decides HSPEC, and HSPEC
// decides NHSCONGR.
void contract_nhs(Record &r) {
  const bool atypical = r["TERMS"] == "3";
  bool clinical = false;
  static const char *const act[] = {"ACT1", "ACT2", "ACT3"};
  static const char *const centre[] = {"CCENTRE1", "CCENTRE2", "CCENTRE3"};
  // The activity and the cost centre must match within the same group; 2A in one group and a
  // clinical centre in another do not count.
  for (unsigned g = 0; g < 3; ++g)
    clinical = clinical || (r[act[g]] == "2A" && clinical_cost_centre(r[centre[g]]));
  // A clinical 2A record outside TERMS 3 must have a real code. The others take X in about 80% of
  // cases and otherwise any listed code, which may again be X.
  r["NHSCON"] = clinical && !atypical ? pick_not("NHSCON", "X")
                : chance(80)          ? prefer("NHSCON", "X")
                                      : pick("NHSCON");
  static const char *const nhs_contract[] = {"1", "2", "3", nullptr};
  const bool nhs = is_one_of(r["NHSCON"], nhs_contract) && !atypical;
  r["HSPEC"] = nhs ? pick_not("HSPEC", "XX") : prefer("HSPEC", "XX");
  const std::string &speciality = r["HSPEC"];
  // True for 21 and for 01 to 13. The digits are checked before atoi, so a code such as XX is not
  // read as a number.
  bool graded_speciality =
      speciality == "21" ||
      (speciality.size() == 2 && speciality.find_first_not_of("0123456789") == std::string::npos &&
       atoi(speciality.c_str()) >= 1 && atoi(speciality.c_str()) <= 13);
  r["NHSCONGR"] = nhs && graded_speciality ? pick_not("NHSCONGR", "XX") : prefer("NHSCONGR", "XX");
  r["HEIJOINT"] = chance(85) ? "XXXX" : pick("HEIJOINT");
}

// Start and end of the contract; CONFTE is 000.0 exactly for a contract that
// ended by 31 July 2006.
void contract_dates(Record &r) {
  r["STARTCON"] = date_between("19900101", PERIOD_END);
  const std::string &start = r["STARTCON"];
  // About 60% of contracts stay open. The rest end within the year to 31 July 2007 or before it,
  // but a contract that starts after 31 July 2006 cannot take the last branch: its start would lie
  // beyond the end of the range given to date_between.
  unsigned kind = between(1, 100);
  if (kind <= 60) {
    r["ENDCON"] = OPEN_END;
  } else if (kind <= 90 || start > "20060731") {
    r["ENDCON"] = date_between(start > "20060801" ? start : std::string("20060801"), PERIOD_END);
  } else {
    r["ENDCON"] = date_between(start, std::string("20060731"));
  }
  // The contracts that reach the else branch get at least 000.1, so they cannot be mistaken for
  // ended ones. MOEMP is read here, which is why contract_terms has to run earlier.
  if (r["ENDCON"] != OPEN_END && r["ENDCON"] <= "20060731")
    r["CONFTE"] = "000.0";
  else
    r["CONFTE"] = r["MOEMP"] == "1" && chance(70) ? "100.0" : tenths(between(1, 999));
}

// The order of the calls is part of the result: TERMS and the activities come first because the
// terms, NHS and date steps read them. number is the record's position in the file and makes
// CONTID different for each contract.
Record contract_record(unsigned number) {
  Record r{std::vector<std::string>(32), CONTRACT};
  r["TERMS"] = pick("TERMS");
  r["RECID"] = r["TERMS"] == "3" ? "06126" : "57026";
  r["INSTID"] = settings.instid;
  // The string has 16 characters, which the range 0 to 15 must match. One record in five gets one
  // of them instead of A.
  r["CAMPID"] = chance(80) ? "A" : std::string(1, "BCDEFGH123456789"[between(0, 15)]);
  r["STAFFID"] = staff_identifier(settings.instid);
  r["CONTID"] = "C" + digits(number, 7);
  contract_activities(r);
  // Both flags are taken after contract_activities and before contract_terms, which is the step
  // that uses them.
  bool academic_2a = r["ACT1"] == "2A" || r["ACT2"] == "2A" || r["ACT3"] == "2A";
  bool all_in_set = is_one_of(r["ACT1"], ACTIVITY_SET) && is_one_of(r["ACT2"], ACTIVITY_SET) &&
                    is_one_of(r["ACT3"], ACTIVITY_SET);
  contract_terms(r, academic_2a, all_in_set);
  contract_salary(r);
  contract_nhs(r);
  contract_dates(r);
  return r;
}

void person_identity(Record &r) {
  static const char *const excluded_nations[] = {"5826", "6826", "7826", "8826", nullptr};
  r["NATION"] = pick_where("NATION", "is a nationality",
                           [](const std::string &c) { return !is_one_of(c, excluded_nations); });
  const Country country = settings.country;
  // 13 is drawn only for Scotland or without a country, 14 only for Northern Ireland or without a
  // country; every other listed code suits all of them.
  r["ETHNIC"] = pick_where("ETHNIC", "suits the country", [country](const std::string &c) {
    if (c == "13") return country == NO_COUNTRY || country == SCOTLAND;
    if (c == "14") return country == NO_COUNTRY || country == NORTHERN_IRELAND;
    return true;
  });
  static const char *const undeclared[] = {"X", "R", "U", nullptr};
  // A second identity occurs only for Wales, and there only when the first one is none of X, R and
  // U. Without a country NATID1 may be any listed code while NATID2 stays X.
  if (country != WALES) {
    r["NATID2"] = "X";
    r["NATID1"] = flag_england_scotland_ni() ? "X" : pick("NATID1");
  } else {
    r["NATID1"] = pick_not("NATID1", "X");
    r["NATID2"] = is_one_of(r["NATID1"], undeclared) ? "X" : pick("NATID2");
  }
}

void person_career(Record &r) {
  static const char *const from_hei[] = {"01", "21", nullptr};
  // PREVHEI depends on PREVEMP: an institution is given exactly when PREVEMP is 01 or 21, so both
  // are set in the same branch.
  if (chance(30)) {
    r["PREVEMP"] = pick_where("PREVEMP", "is 01 or 21",
                              [](const std::string &c) { return is_one_of(c, from_hei); });
    r["PREVHEI"] = chance(20) ? "4001" : pick_not("PREVHEI", "XXXX");
  } else {
    r["PREVEMP"] = pick_where("PREVEMP", "is other than 01 and 21",
                              [](const std::string &c) { return !is_one_of(c, from_hei); });
    r["PREVHEI"] = "XXXX";
  }
  static const char *const unqualified[] = {"31", "32", "97", "98", "99", "XX", nullptr};
  r["HQHELD"] = pick("HQHELD");
  // The test for an empty list also protects the draws below, where size() - 1 would wrap round to
  // a huge upper limit.
  const bool subjects = !is_one_of(r["HQHELD"], unqualified) && !klem_codes.empty();
  r["ACCDIS1"] =
      subjects && chance(80) ? klem_codes[between(0, (unsigned)klem_codes.size() - 1)] : "XXXX";
  // A second subject is drawn only when there is a first one, so ACCDIS2 is never filled alone.
  r["ACCDIS2"] = r["ACCDIS1"] != "XXXX" && chance(30)
                     ? klem_codes[between(0, (unsigned)klem_codes.size() - 1)]
                     : "XXXX";
  r["REGBODY"] = pick("REGBODY");
  r["ABLWELSH"] = flag_england_scotland_ni() ? "X" : pick("ABLWELSH");
}

// Used both ways round by person_dates: leavers need a code for which this holds, staff still in
// post one for which it does not. It takes 21, 22, 31, 99 and 01 to 15.
bool leaver_destination(const std::string &c) {
  static const char *const others[] = {"21", "22", "31", "99", nullptr};
  if (is_one_of(c, others)) return true;
  if (c.size() != 2 || c.find_first_not_of("0123456789") != std::string::npos) return false;
  int n = atoi(c.c_str());
  return n >= 1 && n <= 15;
}

// Dates of birth, of joining and of leaving, in that order; a leaver left
// within the two years up to 31 July 2007.
void person_dates(Record &r) {
  r["BIRTHDTE"] =
      chance(90) ? date_between("19420101", "19870731") : date_between("19160801", "19910731");
  long birth = day_of_text(r["BIRTHDTE"]);
  // Eighteen years are counted as 6570 days, without leap days, so the earliest joining date falls
  // a few days before the eighteenth birthday.
  long earliest = birth + 18 * 365;
  // People born late in the wider range reach that age only after the period has ended. Their
  // range starts the day after birth instead, as the subtraction in the next statement would
  // otherwise turn negative.
  if (earliest > day_of_text(PERIOD_END)) earliest = birth + 1;
  r["DATEFHEI"] = date_text(earliest + between(0, (unsigned)(day_of_text(PERIOD_END) - earliest)));
  if (chance(85)) {
    r["DATELEFT"] = OPEN_END;
    r["LEDEST"] = pick_where("LEDEST", "suits a member of staff still in post",
                             [](const std::string &c) { return !leaver_destination(c); });
  } else {
    // Starting from the later of the two dates keeps the date of leaving from falling before the
    // date of joining.
    std::string first = r["DATEFHEI"] > "20050731" ? r["DATEFHEI"] : std::string("20050731");
    r["DATELEFT"] = date_between(first, PERIOD_END);
    r["LEDEST"] = pick_where("LEDEST", "is a destination of a leaver", leaver_destination);
  }
}

void person_research(Record &r) {
  // RESACT 1 or 2 demands a unit, so the filler XXX is left to the other records, and to those
  // only when the file lists it. cross_field produces its fault for the person record by breaking
  // this rule.
  r["RESACT"] = pick("RESACT");
  const bool active = r["RESACT"] == "1" || r["RESACT"] == "2";
  if (!active && chance(60) && is_listed("UOA", "XXX")) {
    r["UOA"] = "XXX";
    return;
  }
  std::string unit =
      pick_where("UOA", "is a two-digit unit", [](const std::string &c) { return c.size() == 2; });
  // The letter is appended to the two-character unit, giving for example 12A; the index range must
  // match the six letters.
  r["UOA"] = unit + "ABCDEZ"[between(0, 5)];
}

// The position in the file is not used here, so the parameter has no name; it keeps the call
// parallel to contract_record. The steps depend on settings and the code lists, not on each other,
// but their order fixes the sequence of random draws.
Record person_record(unsigned) {
  Record r{std::vector<std::string>(23), PERSON};
  r["RECID"] = "57025";
  r["INSTID"] = settings.instid;
  r["STAFFID"] = staff_identifier(settings.instid);
  r["GENDER"] = pick("GENDER");
  person_identity(r);
  r["DISABLED"] = pick("DISABLED");
  person_dates(r);
  person_career(r);
  person_research(r);
  r["TOTSAL"] = "9999999";
  return r;
}

// ---------------------------------------------------------------------------
// Faults
// ---------------------------------------------------------------------------

enum Format { CSV, FIXED };

// Goes into the log as the expected result. field must point to text that outlives the record,
// such as a literal or a name in the layout.
struct Applied {
  const char *field;  // field the fault was put in
  unsigned rule;      // rule the program reports; 0 for a structure fault
};

struct FaultKind {
  const char *name;
  const char *description;
  bool structure;  // makes the line unreadable: the run stops unless -y
  bool csv_only;
  bool contract;  // available for the contract record
  bool person;    // available for the person record
};

// The order of the rows is also the order in which usable_kinds lists the kinds, and so the turn
// they take when every record is faulty. The names are matched again in apply_field_fault and
// apply_structure_fault, so a new row needs a branch there.
const FaultKind FAULT_KINDS[] = {
    {"check-digit", "STAFFID with a wrong check character", false, false, true, true},
    {"unknown-code", "a code that the valid-entries file does not list", false, false, true, true},
    {"bad-date", "a date that is no calendar day (30 February, day 00)", false, false, true, true},
    {"bad-sum", "proportions CCPROP1-3 that do not add up to 100.0", false, false, true, false},
    {"cross-field", "a value that another field of the record forbids", false, false, true, true},
    {"length", "a STAFFID of 14 characters", false, true, true, true},
    {"short-line", "the last field missing", true, false, true, true},
    {"bad-char", "a byte outside ASCII 32-127 (a pound sign in the salary)", true, false, true,
     true},
    {"empty-line", "an empty line in place of the record", true, false, true, true},
    {"quote", "a closing quote followed by a letter", true, true, true, true},
};

bool kind_available(const FaultKind &kind, Format format) {
  if (kind.csv_only && format != CSV) return false;
  return settings.program == CONTRACT ? kind.contract : kind.person;
}

const FaultKind *find_kind(const std::string &name) {
  for (const FaultKind &kind : FAULT_KINDS)
    if (name == kind.name) return &kind;
  return nullptr;
}

Applied wrong_check_character(Record &r) {
  std::string &id = r["STAFFID"];
  // Adding 1 to 9 modulo 10 can never give the same digit back: 7 plus 3 becomes 0, and 7 plus 9
  // becomes 6. The other twelve characters stay as they were, so the old check character remains
  // the only right one.
  id.back() = (char)('0' + (id.back() - '0' + between(1, 9)) % 10);
  return {"STAFFID", settings.program == CONTRACT ? 30949u : 30893u};
}

// Each row pairs a value with the rule that is logged for it, so the value must not be listed for
// that field in the valid-entries file. Both tables need three rows to fit the draw from 0 to 2.
Applied unknown_code(Record &r) {
  struct Variant {
    const char *field, *value;
    unsigned rule;
  };
  static const Variant contract[] = {
      {"GRADE", "ZZ", 30965}, {"MOEMP", "Z", 30954}, {"HEIJOINT", "ZZZZ", 30984}};
  static const Variant person[] = {
      {"GENDER", "7", 30898}, {"REGBODY", "ZZ", 30922}, {"DISABLED", "Z", 30910}};
  const Variant &v = settings.program == CONTRACT ? contract[between(0, 2)] : person[between(0, 2)];
  r[v.field] = v.value;
  return {v.field, v.rule};
}

// Day 30 of February, or day 00, of a date's own year: never later than the
// date itself, so the fields compared with it keep their order.
std::string impossible_date(const std::string &date) {
  // From March on, 30 February of the same year is earlier than the date: 20050614 becomes
  // 20050230. In January and February that would be later, so day 00 of the same month is used:
  // 20050115 becomes 20050100.
  if (date.substr(4, 2) >= "03") return date.substr(0, 4) + "0230";
  return date.substr(0, 6) + "00";
}

Applied bad_date(Record &r) {
  const char *field = settings.program == CONTRACT ? "STARTCON" : "BIRTHDTE";
  r[field] = impossible_date(r[field]);
  return {field, settings.program == CONTRACT ? 30985u : 30895u};
}

Applied bad_sum(Record &r) {
  // Turns the text back into whole tenths; the added half guards against a product such as 602.999
  // being cut to 602.
  unsigned share = (unsigned)(atof(r["CCPROP1"].c_str()) * 10 + 0.5);
  // Moves the share by 5.0, downwards only when something is left: 060.0 becomes 055.0 and 003.0
  // becomes 008.0. The first group is never absent, so CCPROP1 holds a number here.
  r["CCPROP1"] = tenths(share > 50 ? share - 50 : share + 50);
  return {"CCPROP1", 31017};
}

// Reverses a dependency that the record builders keep. A contract gets the SMPH value that its
// TERMS rules out, and the logged rule depends on the direction; a person gets RESACT 1 or 2
// without a unit.
Applied cross_field(Record &r) {
  if (settings.program == CONTRACT) {
    const bool atypical = r["TERMS"] == "3";
    r["SMPH"] = atypical ? pick_not("SMPH", "X") : "X";
    return {"SMPH", atypical ? 31014u : 31007u};
  }
  r["RESACT"] = chance(50) ? "1" : "2";
  r["UOA"] = "XXX";
  return {"UOA", 30932};
}

// Takes STAFFID from 13 to 14 characters. The kind is limited to comma-separated output, because
// format_line computes the padding of a fixed-length field as width minus size and needs the value
// to fit.
Applied too_long(Record &r) {
  r["STAFFID"] += digits(between(0, 9), 1);
  return {"STAFFID", settings.program == CONTRACT ? 32388u : 32386u};
}

// Field faults change a value; structure faults change the line (below).
Applied apply_field_fault(const std::string &kind, Record &r) {
  // A name that matches none of these tests falls through to too_long, so only kinds that are not
  // structure faults may be passed in.
  if (kind == "check-digit") return wrong_check_character(r);
  if (kind == "unknown-code") return unknown_code(r);
  if (kind == "bad-date") return bad_date(r);
  if (kind == "bad-sum") return bad_sum(r);
  if (kind == "cross-field") return cross_field(r);
  return too_long(r);
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

struct Output {
  Format format = CSV;
  bool quoted = false;
};
Output output;

// Returns the line without its newline, which write_records adds. Values are written as they are,
// without escaping, so they must hold no commas or quotes; in fixed format none may be wider than
// its field.
std::string format_line(const Record &r) {
  Layout layout = layout_of(r.program);
  std::string line;
  for (unsigned i = 0; i < layout.count; ++i) {
    const std::string &value = r.values[i];
    if (output.format == FIXED) {
      line += value;
      line.append(layout.fields[i].length - value.size(), ' ');
    } else {
      if (i) line += ',';
      line += output.quoted ? "\"" + value + "\"" : value;
    }
  }
  return line;
}

// Start of field i in a line written by format_line.
size_t field_start(const Record &r, unsigned i) {
  // Each earlier field counts its width, or in CSV its value, one comma and two quotes if quoted;
  // the last step skips the field's own opening quote. For "57026","0001" field 1 starts at 5 + 1
  // + 2 + 1 = 9. The record must still hold the values the line was made from.
  Layout layout = layout_of(r.program);
  size_t start = 0;
  for (unsigned k = 0; k < i; ++k)
    start += output.format == FIXED ? layout.fields[k].length
                                    : r.values[k].size() + 1 + (output.quoted ? 2 : 0);
  return start + (output.format == CSV && output.quoted ? 1 : 0);
}

// Works on the finished line, while the record stays unchanged so that field_start still finds the
// positions. The rule is 0 in each case, as these lines are not expected to reach a rule check.
Applied apply_structure_fault(const std::string &kind, const Record &r, std::string &line) {
  Layout layout = layout_of(r.program);
  const unsigned last = layout.count - 1;
  if (kind == "short-line") {
    // In CSV the comma before the last field goes too, and its opening quote when quoted: with the
    // field starting at 9, the line is cut to 7 characters and ends with the closing quote of the
    // field before.
    line.resize(output.format == FIXED ? line.size() - layout.fields[last].length
                                       : field_start(r, last) - 1 - (output.quoted ? 1 : 0));
    return {layout.fields[last].name, 0};
  }
  if (kind == "bad-char") {
    const char *field = r.program == CONTRACT ? "SALREF" : "TOTSAL";
    // Replaces one byte and inserts none, so the length of the line and the position of all fields
    // stay the same.
    line[field_start(r, field_index(r.program, field))] = (char)0xA3;
    return {field, 0};
  }
  if (kind == "empty-line") {
    // The newline is still added by write_records, so the record keeps its place and later line
    // numbers in the log stay right.
    line.clear();
    return {"RECID", 0};
  }
  // quote: CSV only
  const char *field = r.program == CONTRACT ? "CONTID" : "STAFFID";
  unsigned i = field_index(r.program, field);
  size_t start = field_start(r, i);
  std::string quoted_value = "\"" + r.values[i] + "\"x";
  // When the values are quoted already, the old quotes are replaced along with the value. Either
  // way the field reads "C0000001"x, with a letter between the closing quote and the next
  // separator.
  line.replace(start - (output.quoted ? 1 : 0), r.values[i].size() + (output.quoted ? 2 : 0),
               quoted_value);
  return {field, 0};
}

// ---------------------------------------------------------------------------
// Reference files for benchmarks
// ---------------------------------------------------------------------------

// Subject codes: first the 260 whose number is a multiple of 100 (A000,
// A100, ..., Z900, which include every shipped sample code, so generated
// person records stay valid against any list of 260 codes or more), then the
// other numbers A001 to Z999, then AA00 to ZZ99.
bool write_subject_codes(FILE *out, unsigned long count) {
  // SINGLE includes the round codes: 260 + 26 * 990 = 26000. DOUBLE is 26 * 26 * 100, and together
  // they give the limit of 93600.
  enum : unsigned long { ROUND = 260, PER_LETTER = 990, SINGLE = 26000, DOUBLE = 67600 };
  if (count > SINGLE + DOUBLE) {
    fprintf(stderr, "generate_records: at most 93600 subject codes\n");
    return false;
  }
  for (unsigned long i = 0; i < count; ++i) {
    char code[8];
    if (i < ROUND) {
      // Ten codes per letter: i = 37 gives D and 7 * 100, so D700.
      snprintf(code, sizeof code, "%c%03lu", (char)('A' + i / 10), i % 10 * 100);
    } else if (i < SINGLE) {
      // Numbers that are multiples of 100 were written already and must be skipped. Each hundred
      // therefore holds 99 codes: rest 98 gives 099, rest 99 gives 101, and the last, 989, gives
      // 999.
      unsigned long j = i - ROUND, rest = j % PER_LETTER;
      snprintf(code, sizeof code, "%c%03lu", (char)('A' + j / PER_LETTER),
               rest / 99 * 100 + rest % 99 + 1);
    } else {
      // Each first letter covers 26 * 100 codes: i = 26000 gives AA00 and i = 28600 gives BA00.
      snprintf(code, sizeof code, "%c%c%02lu", (char)('A' + (i - SINGLE) / 2600),
               (char)('A' + (i - SINGLE) / 100 % 26), (i - SINGLE) % 100);
    }
    // The first column is left empty so that the code lands in the second, where
    // split_reference_line looks for it.
    fprintf(out, ",%s,Subject %s\n", code, code);
  }
  return true;
}

// Postcodes of the form AB1 2CD, all different.
bool write_postcodes(FILE *out, unsigned long count) {
  // Each half of a postcode has two letters and one digit, hence 6760 forms, and any pair of
  // halves is allowed.
  const unsigned long halves = 26ul * 26ul * 10ul;
  if (count > halves * halves) {
    fprintf(stderr, "generate_records: at most %lu postcodes\n", halves * halves);
    return false;
  }
  for (unsigned long i = 0; i < count; ++i) {
    // Treats i as a two-digit number in base 6760, which is why no postcode repeats. For i = 6761
    // both halves are 1, giving AA1 0AB.
    unsigned long outward = i / halves, inward = i % halves;
    fprintf(out, ",%c%c%lu %lu%c%c,Postcode\n", (char)('A' + outward / 260),
            (char)('A' + outward / 10 % 26), outward % 10, inward / 676,
            (char)('A' + inward / 26 % 26), (char)('A' + inward % 26));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Command line
// ---------------------------------------------------------------------------

struct Request {
  unsigned long records = 0;
  unsigned long subject_codes = 0;
  unsigned long postcodes = 0;
  // Separate flags are needed because a count of 0 is a valid request; they also let
  // parse_arguments check that exactly one kind of output was asked for.
  bool have_records = false, have_subject_codes = false, have_postcodes = false;
  uint64_t seed = 1;
  unsigned fault_rate_ppm = 0;  // share of faulty records, in millionths
  bool every_record = false;    // a list of kinds without a rate
  std::vector<std::string> kinds;
  std::string data_dir = DEFAULT_DATA_DIR;
  std::string output_path;
  std::string log_path;
};

void usage(FILE *to) {
  fprintf(to,
          "Usage: generate_records --program 57026|57025 --records N [options]\n"
          "       generate_records --klemcodes N [-o FILE]\n"
          "       generate_records --postcodes N [-o FILE]\n"
          "       generate_records --list-faults\n"
          "\n"
          "Records:\n"
          "  --program CODE     57026 (contract records) or 57025 (person records)\n"
          "  --records N        number of records (lines) to write\n"
          "  --format csv|fixed comma-separated (default) or fixed-length lines\n"
          "  --quoted           put every comma-separated value in double quotes\n"
          "  --country NAME     england, scotland, wales, ni or none (default): make\n"
          "                     records valid for a run with -g1, -g2, -g3, -g4 or none\n"
          "  --seed N           seed of the random choices (default 1)\n"
          "  --faults SHARE     3%%          about 3%% of the records carry one fault,\n"
          "                                of a kind that leaves the line readable\n"
          "                     3%%:k1,k2    the same, of the kinds named\n"
          "                     k1,k2       every record carries a fault, the kinds\n"
          "                                named taken in turn\n"
          "  --log FILE         write line,kind,field,rule for every faulty line\n"
          "  --data DIR         where <code>va.csv and klemcode.csv are read\n"
          "                     (default %s)\n"
          "  -o FILE            write to FILE instead of standard output\n"
          "\n"
          "Reference files for benchmarks:\n"
          "  --klemcodes N      a subject-code file of N codes (A000, A100, ..., Z900,\n"
          "                     then the other numbers)\n"
          "  --postcodes N      a postcode file of N different postcodes\n",
          DEFAULT_DATA_DIR);
}

// Declared as not returning, so callers such as country_named need no return value after it.
// Status 2 marks a bad command line, while a file that cannot be read or written ends with 1.
[[noreturn]] void bad_usage(const char *what, const char *argument) {
  fprintf(stderr, "generate_records: %s%s\n", what, argument);
  usage(stderr);
  exit(2);
}

unsigned long number_argument(const char *text) {
  char *end = nullptr;
  unsigned long value = strtoul(text, &end, 10);
  // strtoul takes a minus sign and wraps the value round, so -1 would become a huge count; it is
  // refused by hand. Empty text and trailing characters are refused too.
  if (!*text || *end || text[0] == '-') bad_usage("not a number: ", text);
  return value;
}

// Accepts a share, a share with kinds, or kinds alone. The text 3%:check-digit,length gives 30000
// millionths and two kinds; 3% leaves the list empty, which usable_kinds reads as every kind that
// keeps the line readable.
void parse_faults(Request &request, const std::string &text) {
  std::string kinds = text;
  size_t percent = text.find('%');
  if (percent != std::string::npos) {
    char *end = nullptr;
    const std::string share = text.substr(0, percent);
    double rate = strtod(share.c_str(), &end);
    if (share.empty() || rate < 0 || rate > 100 || *end)
      bad_usage("not a share of records: ", text.c_str());
    request.fault_rate_ppm = (unsigned)(rate * 10000 + 0.5);
    const std::string rest = text.substr(percent + 1);
    if (!rest.empty() && rest[0] != ':')
      bad_usage("expected :kinds after the share in ", text.c_str());
    kinds = rest.empty() ? rest : rest.substr(1);
  } else {
    request.every_record = true;
  }
  size_t from = 0;
  while (from < kinds.size()) {
    size_t comma = kinds.find(',', from);
    // Without a further comma the length passed is npos, which takes the rest of the text.
    std::string name = kinds.substr(from, comma == std::string::npos ? comma : comma - from);
    // Only the name is checked at this point. Whether the kind fits the program and format is left
    // to usable_kinds, since those options may follow later on the command line.
    if (!find_kind(name)) bad_usage("unknown fault kind: ", name.c_str());
    request.kinds.push_back(name);
    from = comma == std::string::npos ? kinds.size() : comma + 1;
  }
  if (request.every_record && request.kinds.empty()) bad_usage("no fault kind in ", text.c_str());
}

void list_faults() {
  for (const FaultKind &kind : FAULT_KINDS)
    printf("%-13s %s%s%s%s\n", kind.name, kind.description, kind.person ? "" : " (57026 only)",
           kind.csv_only ? " (comma-separated only)" : "",
           kind.structure ? " [stops the run unless -y]" : "");
}

Country country_named(const char *name) {
  // The position of a name is its Country value, so the order has to follow the enum.
  static const char *const names[] = {"none", "england", "scotland", "wales", "ni"};
  for (unsigned i = 0; i < 5; ++i)
    if (strcmp(name, names[i]) == 0) return (Country)i;
  bad_usage("unknown country: ", name);
}

Request parse_arguments(int argc, char **argv) {
  Request request;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") usage(stdout), exit(0);
    if (option == "--list-faults") list_faults(), exit(0);
    if (option == "--quoted") {
      output.quoted = true;
      continue;
    }
    // The options without a value are dealt with above; everything from here on takes the next
    // argument, known option or not. A new option without a value must be handled before this
    // test.
    if (i + 1 >= argc) bad_usage("missing value after ", argv[i]);
    const char *value = argv[++i];
    if (option == "--program") {
      if (strcmp(value, "57026") && strcmp(value, "57025")) bad_usage("unknown program: ", value);
      settings.program = strcmp(value, "57026") == 0 ? CONTRACT : PERSON;
    } else if (option == "--records") {
      request.records = number_argument(value), request.have_records = true;
    } else if (option == "--format") {
      if (strcmp(value, "csv") && strcmp(value, "fixed")) bad_usage("unknown format: ", value);
      output.format = strcmp(value, "csv") == 0 ? CSV : FIXED;
    } else if (option == "--country") {
      settings.country = country_named(value);
    } else if (option == "--seed") {
      request.seed = number_argument(value);
    } else if (option == "--faults") {
      parse_faults(request, value);
    } else if (option == "--log") {
      request.log_path = value;
    } else if (option == "--data") {
      request.data_dir = value;
    } else if (option == "-o") {
      request.output_path = value;
    } else if (option == "--klemcodes") {
      request.subject_codes = number_argument(value), request.have_subject_codes = true;
    } else if (option == "--postcodes") {
      request.postcodes = number_argument(value), request.have_postcodes = true;
    } else {
      // i has already moved on to the value, so the option itself is one place back.
      bad_usage("unknown option: ", argv[i - 1]);
    }
  }
  if (request.have_records + request.have_subject_codes + request.have_postcodes != 1)
    bad_usage("give exactly one of --records, --klemcodes and --postcodes", "");
  return request;
}

// The fault kinds a record may draw: the ones named, else every kind that
// keeps the line readable.
std::vector<std::string> usable_kinds(const Request &request) {
  std::vector<std::string> kinds;
  for (const FaultKind &kind : FAULT_KINDS) {
    bool named = false;
    for (const std::string &name : request.kinds) named = named || name == kind.name;
    // With no kinds named, structure faults and unsuitable kinds are left out silently. A named
    // kind is kept even if unsuitable, so that the check below reports it instead of ignoring the
    // request. Walking the table also means that a kind named twice is used once, in table order.
    if (request.kinds.empty() ? kind.structure || !kind_available(kind, output.format) : !named)
      continue;
    if (!kind_available(kind, output.format)) {
      fprintf(stderr, "generate_records: fault kind %s does not apply to %s%s records\n", kind.name,
              output.format == FIXED ? "fixed-length " : "",
              settings.program == CONTRACT ? "57026" : "57025");
      exit(2);
    }
    kinds.push_back(kind.name);
  }
  return kinds;
}

FILE *open_output(const std::string &path) {
  if (path.empty()) return stdout;
  // Binary mode keeps each newline a single byte on platforms that would otherwise write two.
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) {
    fprintf(stderr, "generate_records: cannot write %s\n", path.c_str());
    exit(1);
  }
  return file;
}

// The writing functions do not check each write. An earlier failure shows up here through ferror,
// and one still in the buffers through the flush or the close. Standard output is flushed but not
// closed.
bool close_output(FILE *file, const std::string &path) {
  if (fflush(file) != 0 || ferror(file) || (file != stdout && fclose(file) != 0)) {
    fprintf(stderr, "generate_records: cannot write %s\n",
            path.empty() ? "standard output" : path.c_str());
    return false;
  }
  return true;
}

// Returns nullptr for a record without a fault. The pointer refers to a string inside kinds, which
// must outlive its use.
const char *choose_fault(const Request &request, const std::vector<std::string> &kinds,
                         unsigned long number) {
  // Takes the kinds by record number without a random draw: with two kinds, records 0, 1 and 2 get
  // the first, the second and the first.
  if (request.every_record) return kinds[number % kinds.size()].c_str();
  // A rate of 30000 lets 30000 of a million remainders through, that is 3%. With a rate of 0 no
  // number is drawn, so the random sequence serves the records alone.
  if (request.fault_rate_ppm == 0 || next_random() % 1000000 >= request.fault_rate_ppm)
    return nullptr;
  return kinds[between(0, (unsigned)kinds.size() - 1)].c_str();
}

// Code lists come first, then the institution, then the records one by one. Each record is built
// valid before its fault is chosen and applied, so that the logged fault is the only one put in.
void write_records(const Request &request, FILE *out, FILE *log) {
  const std::string code = settings.program == CONTRACT ? "57026" : "57025";
  load_valid_entries(request.data_dir + "/" + code + "va.csv");
  if (settings.program == PERSON) load_klem_codes(request.data_dir + "/klemcode.csv");
  // One institution is drawn for the whole file. It needs four digits, because staff_identifier
  // derives part of each identifier from it.
  settings.instid = pick_where("INSTID", "is a four-digit identifier", [](const std::string &c) {
    return c.size() == 4 && c.find_first_not_of("0123456789") == std::string::npos;
  });
  const std::vector<std::string> kinds = usable_kinds(request);
  for (unsigned long n = 0; n < request.records; ++n) {
    Record r = settings.program == CONTRACT ? contract_record((unsigned)(n + 1))
                                            : person_record((unsigned)(n + 1));
    const char *kind = kinds.empty() ? nullptr : choose_fault(request, kinds, n);
    const FaultKind *fault = kind ? find_kind(kind) : nullptr;
    Applied applied = {nullptr, 0};
    // Field faults must be in place before the line is formatted, structure faults need the
    // finished line; a record gets one or the other.
    if (fault && !fault->structure) applied = apply_field_fault(kind, r);
    std::string line = format_line(r);
    if (fault && fault->structure) applied = apply_structure_fault(kind, r, line);
    line += '\n';
    fwrite(line.data(), 1, line.size(), out);
    // Records are numbered from 1 and each fills one line, so n + 1 is the line number in the
    // output.
    if (fault && log) fprintf(log, "%lu,%s,%s,%u\n", n + 1, kind, applied.field, applied.rule);
  }
}

}  // namespace

int main(int argc, char **argv) {
  Request request = parse_arguments(argc, argv);
  // The seed has to be set before any record is made; the two reference files use no random
  // numbers and do not depend on it.
  rng_state = request.seed;
  FILE *out = open_output(request.output_path);
  bool ok = true;
  if (request.have_subject_codes) {
    ok = write_subject_codes(out, request.subject_codes);
  } else if (request.have_postcodes) {
    ok = write_postcodes(out, request.postcodes);
  } else {
    FILE *log = request.log_path.empty() ? nullptr : open_output(request.log_path);
    write_records(request, out, log);
    if (log) ok = close_output(log, request.log_path);
  }
  // close_output stands before ok in the condition so that the file is flushed and checked even
  // when an earlier step has failed.
  ok = close_output(out, request.output_path) && ok;
  return ok ? 0 : 1;
}
