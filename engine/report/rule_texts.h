// The rule texts of the reports (engine/report/rule_texts.cpp).
#pragma once

#include <cstdint>
#include <cstdio>

// Short rule texts (the record code + ".bin") and long texts (+ "rl.csv").
void load_rule_texts(FILE *short_text_file);
const char *rule_short_text(uint32_t rule);
const char *rule_long_text(uint32_t rule);
void check_long_rule_texts(void);
void release_rule_texts(void);
