// The host's shared data, defined as plain C data symbols, and their
// start-up values.
#include <algorithm>
#include <cstring>

#include "qev/host_services.h"
#include "refhost_internal.h"

extern "C" {
double HOST_PARAM_STORE[HOST_PARAM_STORE_SIZE];
int64_t HOST_PARAM_OFFSETS[HOST_PARAM_OFFSETS_SIZE];
int64_t HOST_GLOBALS[HOST_GLOBALS_SIZE];
double HOST_REAL_GLOBALS[HOST_REAL_GLOBALS_SIZE];
int64_t HOST_PROP_FLAGS[HOST_PROP_FLAGS_SIZE];
int64_t HOST_BLOCK_ID[2];
double HOST_SCALE_SETTINGS[HOST_SCALE_SETTINGS_SIZE];
int64_t HOST_INIT_VALUES[HOST_INIT_VALUES_SIZE];
host_word HOST_STREAM_WORK[HOST_STREAM_WORK_SIZE];
int64_t HOST_STREAM_OFFSETS[HOST_STREAM_OFFSETS_SIZE];
char HOST_DIAG_BUFFER[HOST_DIAG_BUFFER_SIZE];
}

namespace refhost::detail {

void reset_shared_data() {
  // The parameter store is cleared only as far as it has been used: its
  // fixed areas and the arenas' words up to the highest block taken (the
  // rest is zero from the program's start and has not been handed out).
  const int64_t used = std::min<int64_t>(arena_peak() - 1, HOST_PARAM_STORE_SIZE);
  std::memset(HOST_PARAM_STORE, 0, sizeof(double) * static_cast<size_t>(used));
  forget_arena_peak();
  std::memset(HOST_PARAM_OFFSETS, 0, sizeof HOST_PARAM_OFFSETS);
  std::memset(HOST_GLOBALS, 0, sizeof HOST_GLOBALS);
  std::memset(HOST_REAL_GLOBALS, 0, sizeof HOST_REAL_GLOBALS);
  std::memset(HOST_PROP_FLAGS, 0, sizeof HOST_PROP_FLAGS);
  std::memset(HOST_SCALE_SETTINGS, 0, sizeof HOST_SCALE_SETTINGS);
  std::memset(HOST_INIT_VALUES, 0, sizeof HOST_INIT_VALUES);
  std::memset(HOST_STREAM_WORK, 0, sizeof HOST_STREAM_WORK);
  std::memset(HOST_STREAM_OFFSETS, 0, sizeof HOST_STREAM_OFFSETS);
  std::memset(HOST_DIAG_BUFFER, ' ', sizeof HOST_DIAG_BUFFER);

  // Block identifier "BLOCK" followed by blanks.
  const char id[16] = {'B', 'L', 'O', 'C', ' ', ' ', ' ', ' ',
                       'K', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::memcpy(HOST_BLOCK_ID, id, sizeof id);

  HOST_PARAM_OFFSETS[306 - 1] = kMolecularWeightBase;

  HOST_GLOBALS[5 - 1] = 0;  // handed to the property-model library
  HOST_GLOBALS[8 - 1] = 4;  // global message level

  HOST_REAL_GLOBALS[1 - 1] = 1.0e35;  // keep every flash vapour fraction
  HOST_REAL_GLOBALS[2 - 1] = 1.0e-30; // "tiny"

  // Default scales: S1 molar flow (kmol/s), S2 temperature (K), S3 molar
  // enthalpy (J/kmol), S4 unused, S5 pressure (Pa), S6 K-value.
  HOST_SCALE_SETTINGS[0] = 1.0;
  HOST_SCALE_SETTINGS[1] = 100.0;
  HOST_SCALE_SETTINGS[2] = 1.0e7;
  HOST_SCALE_SETTINGS[3] = 1.0;
  HOST_SCALE_SETTINGS[4] = 1.0e5;
  HOST_SCALE_SETTINGS[5] = 1.0;

  // Word 3 of the initialisation values: a store position holding 0.0.
  HOST_INIT_VALUES[3 - 1] = kZeroCell;

  // Flash result areas (see refhost/stream.h).
  HOST_STREAM_WORK[0].i = kFlashKArea;
  HOST_STREAM_WORK[1].i = kFlashComponentArea;
  HOST_STREAM_OFFSETS[7 - 1] = 1;
  HOST_STREAM_OFFSETS[25 - 1] = 1;
  HOST_STREAM_OFFSETS[26 - 1] = 1;
  HOST_STREAM_OFFSETS[30 - 1] = 1;
}

}  // namespace refhost::detail
