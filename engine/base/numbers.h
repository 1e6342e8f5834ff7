// Decimal numbers in texts, read the same way on every platform.
#pragma once

#include <cstdint>

// A text's leading decimal number after blanks and a sign, 0 when there is
// none, and past the 64-bit range the nearest end of it.
int64_t decimal_number(const char *text);
