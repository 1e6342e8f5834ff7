// The fatal stop of every layer: an internal error ends the run. A layer
// that finds a fault it cannot go on from (memory exhausted, a reference
// file that cannot be opened or read) writes its own message and stops the
// run here; the run layer defines the stop (engine/run/stops.cpp): what the
// information file records and the exit status.
#pragma once

#include <cstdint>

enum InternalErrorCode : uint32_t {
  IERR_USAGE = 1,
  IERR_MINPUT = 2,
  IERR_SWITCH = 3,
  IERR_FINPUT = 4,
  IERR_FOUTPUT = 5,
  IERR_MEMORY = 6
};

// Ends the process with the internal error `code` (one of the above).
[[noreturn]] void internal_error(uint32_t code);
