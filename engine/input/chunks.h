// Inside the input subsystem: the line buffer seen 64 characters at a time.
#pragma once

#include <cstdint>

// Bit k is set where chunk[k] is NUL, for the 64 characters from chunk
// (which must lie inside the line buffer).
uint64_t chunk_nul_bits(const char *chunk);
