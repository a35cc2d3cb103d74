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

// ---- streams and the host flash ---------------------------------------------

// The stream routines and HOST_FLASH as they were called since reset: the
// routines in calling order, what each received (cells by value, addresses
// into HOST_PARAM_STORE as 1-based positions, other addresses as they came)
// and what the reference host answered. Kept in fixed cells: recording
// allocates nothing.
enum class StreamRoutine : int64_t {
  scratch = 1, set_missing, phase_count, vector_sizes, class_setting, fill, flash
};
struct StreamRecord {
  static constexpr int kMaxCalls = 16;
  StreamRoutine routines[kMaxCalls] = {};  // the first kMaxCalls calls
  int64_t count = 0;                       // all calls
  // Descriptor given to SCRATCH, SET_MISSING, PHASE_COUNT, VECTOR_SIZES and
  // CLASS_SETTING (last calls).
  int64_t descriptors[5] = {};
  int64_t scratch_s = 0;          // SCRATCH's answer s
  int64_t set_missing_s = 0;      // SET_MISSING's second argument
  int64_t phase_count = 0;        // PHASE_COUNT's answer c
  int64_t vector_sizes_c = 0;     // VECTOR_SIZES's second argument
  int64_t d1 = 0, d2 = 0;         // and its answers
  int64_t class_setting = 0;      // CLASS_SETTING's answer g
  int64_t fill_cells[10] = {};    // FILL arguments 1 to 10
  const void* fill_comps = nullptr;  // FILL arguments 11, 12, 15, 16
  const void* fill_flows = nullptr;
  const void* fill_p = nullptr;
  const void* fill_hf = nullptr;
  double fill_real_zero = 0.0;    // FILL argument 14
  int64_t flash_stream = 0;       // HOST_FLASH argument 1 (position)
  int64_t flash_cells[8] = {};    // arguments 2 to 9
  double flash_perturbation = 0;  // argument 10
  int64_t flash_tail[4] = {};     // arguments 14 to 17
  int64_t flash_kvalue_area = 0;  // argument 18 (position)
  int64_t flash_component_area = 0;  // argument 19 (position)
};
const StreamRecord& stream_record();

// ---- name utilities -------------------------------------------------------

// Number of HOST_SQUEEZE_NAME calls made so far (compare before and after).
int64_t squeeze_calls();

}  // namespace refhost
