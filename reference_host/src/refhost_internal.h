// Layout of the reference host's parameter store and internal hooks.
#pragma once

#include <cstdint>

namespace refhost::detail {

// HOST_PARAM_STORE positions (1-based):
//   1                      the zero cell (HOST_INIT_VALUES word 3 names it)
//   1001 ..                molecular weights: kMolecularWeightBase + c
//   20001 ..               flash K-value area (a1)
//   30001 ..               flash component-number area (a2)
//   40001 ..               the scratch stream vector
//   kArenaBase ..          the real / integer / character arenas
constexpr int64_t kZeroCell = 1;
constexpr int64_t kMolecularWeightBase = 1000;
constexpr int64_t kMaxHostComponents = 10000;
constexpr int64_t kFlashKArea = 20000;
constexpr int64_t kFlashComponentArea = 30000;
constexpr int64_t kScratchStream = 40001;
constexpr int64_t kArenaBase = 65537;

// Arguments of the property-service call in progress that the backends do
// not take: the diagnostic level, the property settings block handed over
// (null for the volume and K-value services) and the liquid mixture
// service's second composition (null elsewhere). The scripted backend
// records them with the call.
struct ServiceEntry {
  int64_t diag = 0;
  const int64_t* prop_flags = nullptr;
  const double* x_again = nullptr;
};
void note_service_entry(const int64_t* diag, const int64_t* prop_flags,
                        const double* x_again = nullptr);
const ServiceEntry& service_entry();

void reset_shared_data();
// The first word past every arena block taken since the shared data were
// last cleared (words from there on are still zero), and its restart at
// the arenas' present top once they are cleared.
int64_t arena_peak();
void forget_arena_peak();
void reset_arenas();
void reset_diagnostics();
void reset_stream_record();

}  // namespace refhost::detail
