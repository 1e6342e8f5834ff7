// Short rule texts (big-endian index file) and long rule texts (CSV lines).
#include "engine.h"

void load_rule_texts(FILE *short_text_file) { (void)short_text_file; }
const char *rule_short_text(uint32_t rule) {
  (void)rule;
  return "";
}
const char *rule_long_text(uint32_t rule) {
  (void)rule;
  return "";
}
void release_rule_texts(void) {}
