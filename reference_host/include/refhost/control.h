// Test and host-program control of the reference host: the diagnostic
// facility, the arenas, component data in the parameter store, and a reset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace refhost {

// Puts every shared-data item back to its start-up value, empties the
// diagnostic records and checks that the arenas are empty (then resets them);
// puts the model property-model library back in force, its context closed.
void reset();

// ---- diagnostics --------------------------------------------------------

struct DiagCheckCall {
  std::string id;        // the two identifier words' characters, e.g. "QEVENRES"
  bool blank_tails = false;  // both words end in four blanks
  int64_t args[7];       // the seven integers
};

// What HOST_DIAG_CHECK answers (default 1).
void set_diag_answer(int64_t answer);
// Whether HOST_DIAG_PRINT also writes to stderr (default: only when not
// capturing; capture is on after reset()).
void set_diag_capture(bool capture);
// Depth of HOST_DIAG_ENTER / HOST_DIAG_EXIT nesting (0 when balanced), and
// the number of ENTER calls made.
int64_t diag_depth();
int64_t diag_enter_count();
// Number of EXIT calls that found no open ENTER.
int64_t diag_unbalanced_exits();
// Every HOST_DIAG_CHECK call since the last clear.
const std::vector<DiagCheckCall>& diag_checks();
// Every printed message: the lines, trailing blanks removed.
const std::vector<std::vector<std::string>>& diag_messages();
void clear_diag_records();

// ---- arenas -------------------------------------------------------------

struct ArenaStats {
  int64_t live_real = 0, live_int = 0, live_char = 0;  // blocks not given back
  int64_t allocations = 0;                              // blocks ever taken
  int64_t errors = 0;  // double frees, frees of unknown positions, kind mix-ups
};
ArenaStats arena_stats();
// First arena position (reals); everything below belongs to the host's data.
int64_t arena_base();

// ---- component data -----------------------------------------------------

// Molecular weight of host component c, stored where the blocks read it:
// HOST_PARAM_STORE(HOST_PARAM_OFFSETS(306) + c).
void set_molecular_weight(int64_t c, double mw);
double molecular_weight(int64_t c);

// ---- variable types -------------------------------------------------------

// Number of HOST_SET_VAR_TYPE calls since reset.
int64_t var_type_calls();

// ---- name utilities -------------------------------------------------------

// Number of HOST_SQUEEZE_NAME calls made so far (compare before and after).
int64_t squeeze_calls();

}  // namespace refhost
