// Inside the input subsystem: the line buffer seen 64 characters at a time.
#pragma once

#include <cstdint>

// Bit k is set where chunk[k] is NUL, for the 64 characters from chunk
// (which must lie inside the line buffer).
uint64_t chunk_nul_bits(const char *chunk);

// How many fields split_comma's scan before the line's first quote ended
// at a comma: field k (k < plain_fields) ends with the NUL just before the
// start of field k + 1. 0 after the other splits.
extern uint32_t plain_fields;
