// Contract record handlers of the activities, cost centres and proportions:
// ACT1 to CCPROP3. The first group is always given; the second and third are
// given in full or marked absent with XX, XX and XXXXX; the proportions add up
// to 99.7 to 100.3. Each handler tests its rules in the order below, one rule
// per line, and reports the first failing rule that was not named with -j.
#include "contract_rules.h"

namespace contract {

// A listed activity code, left-justified (a leading blank is refused even
// when the list holds the code).
static bool activity_ok(uint32_t index) {
  return field_in_own_list(index) && field_char(index, 1) != ' ';
}

// The exponent that strtod takes after a number: "e" or "E", an optional sign
// and at least one digit; 0 when there is none.
static int32_t exponent_at(const char *p) {
  if (*p != 'e' && *p != 'E') return 0;
  int32_t sign = 1;
  if (p[1] == '+' || p[1] == '-') sign = *++p == '-' ? -1 : 1;
  int32_t exponent = 0;
  for (++p; ascii_digit(*p) && exponent < 10000; ++p) exponent = exponent * 10 + (*p - '0');
  return sign * exponent;
}

// Far beyond any sum that passes; larger numbers are held at this size.
const int64_t PROPORTION_CAP = 1000000000000LL;

// The number a proportion field begins with, in ten-thousandths of a percent,
// read the way strtod reads the leading decimal number of a text: blanks
// skipped, an optional sign, digits with an optional decimal point, an
// optional exponent; 0 when the text does not begin with a number (so XXXXX
// counts 0). The text is at most five characters (field_text), so a number
// without an exponent has at most four decimals and is read exactly. An
// exponent (which fails the field's own form rule) is applied with the
// result truncated and held within PROPORTION_CAP; hexadecimal, inf and nan
// forms count 0.
static int64_t proportion_ten_thousandths(uint32_t index) {
  const char *p = field_text(index);
  // The usual text, nnn.n, at once: the same number as below.
  if (ascii_digit(p[0]) && ascii_digit(p[1]) && ascii_digit(p[2]) && p[3] == '.' &&
      ascii_digit(p[4]) && p[5] == '\0')
    return (int64_t)(1000 * (p[0] - '0') + 100 * (p[1] - '0') + 10 * (p[2] - '0') + (p[4] - '0')) *
           1000;
  while (ascii_space(*p)) ++p;
  const int64_t sign = *p == '-' ? -1 : 1;
  if (*p == '+' || *p == '-') ++p;
  int64_t value = 0;  // the digits of the number, without its point
  int32_t power = 4;  // value * 10^power is the number in ten-thousandths
  int32_t digits = 0;
  for (; ascii_digit(*p); ++p, ++digits) value = value * 10 + (*p - '0');
  if (*p == '.')
    for (++p; ascii_digit(*p); ++p, ++digits, --power) value = value * 10 + (*p - '0');
  if (digits == 0) return 0;
  power += exponent_at(p);
  for (; power > 0 && value != 0 && value < PROPORTION_CAP; --power)
    value = value < PROPORTION_CAP / 10 ? value * 10 : PROPORTION_CAP;
  for (; power < 0 && value != 0; ++power) value /= 10;
  return sign * value;
}

// The three proportions add up to 099.7 to 100.3, both limits included.
static bool proportions_add_up() {
  const int64_t low = 997000, high = 1003000;  // in ten-thousandths
  int64_t sum = proportion_ten_thousandths(CCPROP1) + proportion_ten_thousandths(CCPROP2) +
                proportion_ten_thousandths(CCPROP3);
  return sum >= low && sum <= high;
}

// One rule per line, left unwrapped so that the handlers read like the rule tables.
// clang-format off
uint32_t validate_ACT1() {
  Rules<ACT1> rules;
  if (!activity_ok(ACT1) && rules.fail<R30989>()) return rules.failed();
  return 0;
}

uint32_t validate_CCENTRE1() {
  Rules<CCENTRE1> rules;
  if (!field_in_own_list(CCENTRE1) && rules.fail<R30990>()) return rules.failed();
  return 0;
}

uint32_t validate_CCPROP1() {
  Rules<CCPROP1> rules;
  if (!decimal_percentage(1) && rules.fail<R30991>()) return rules.failed();
  if (!proportions_add_up() && rules.fail<R31017>()) return rules.failed();
  return 0;
}

uint32_t validate_ACT2() {
  Rules<ACT2> rules;
  if (!activity_ok(ACT2) && rules.fail<R30992>()) return rules.failed();
  return 0;
}

uint32_t validate_CCENTRE2() {
  Rules<CCENTRE2> rules;
  if (!field_in_own_list(CCENTRE2) && rules.fail<R30993>()) return rules.failed();
  if (field_is(ACT2, "XX") && !field_is(CCENTRE2, "XX") && rules.fail<R30994>()) return rules.failed();
  if (!field_is(ACT2, "XX") && field_is(CCENTRE2, "XX") && rules.fail<R30995>()) return rules.failed();
  return 0;
}

uint32_t validate_CCPROP2() {
  Rules<CCPROP2> rules;
  if (!decimal_percentage(1) && !field_is(CCPROP2, "XXXXX") && rules.fail<R30996>()) return rules.failed();
  if (field_is(CCENTRE2, "XX") && !field_is(CCPROP2, "XXXXX") && rules.fail<R30997>()) return rules.failed();
  if (!field_is(CCENTRE2, "XX") && field_is(CCPROP2, "XXXXX") && rules.fail<R30998>()) return rules.failed();
  return 0;
}

uint32_t validate_ACT3() {
  Rules<ACT3> rules;
  if (!activity_ok(ACT3) && rules.fail<R30999>()) return rules.failed();
  return 0;
}

uint32_t validate_CCENTRE3() {
  Rules<CCENTRE3> rules;
  if (!field_in_own_list(CCENTRE3) && rules.fail<R31000>()) return rules.failed();
  if (field_is(ACT3, "XX") && !field_is(CCENTRE3, "XX") && rules.fail<R31001>()) return rules.failed();
  if (!field_is(ACT3, "XX") && field_is(CCENTRE3, "XX") && rules.fail<R31002>()) return rules.failed();
  return 0;
}

uint32_t validate_CCPROP3() {
  Rules<CCPROP3> rules;
  if (!decimal_percentage(1) && !field_is(CCPROP3, "XXXXX") && rules.fail<R31003>()) return rules.failed();
  if (field_is(CCENTRE3, "XX") && !field_is(CCPROP3, "XXXXX") && rules.fail<R31004>()) return rules.failed();
  if (!field_is(CCENTRE3, "XX") && field_is(CCPROP3, "XXXXX") && rules.fail<R31005>()) return rules.failed();
  return 0;
}
// clang-format on

}  // namespace contract
