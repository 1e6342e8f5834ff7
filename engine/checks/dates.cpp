// Dates: parsing in nine forms, day numbers, differences, day/month/year text.
#include "engine.h"

bool is_leap_year(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
bool parse_date(uint32_t index, DateParts *parts) {
  (void)index, (void)parts;
  return false;
}
int32_t day_number(int32_t day, int32_t month, int32_t year) {
  (void)day, (void)month, (void)year;
  return 0;
}
int32_t date_difference(const char *first, const char *second) {
  (void)first, (void)second;
  return 0;
}
const char *format_date(uint32_t index) {
  (void)index;
  return "";
}
