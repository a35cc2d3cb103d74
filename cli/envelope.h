// qev envelope: the P-T phase envelope of a case's feed, traced by
// continuation of the bubble curve (VF = 0) and the dew curve (VF = 1), and
// of lines of constant vapour fraction on request. Each point of a curve
// starts from the one before; the specified variable is P where the curve
// rises steeply and T where it turns (near the cricondenbar), so neither
// turn stops the trace. The critical point is where the bubble and dew
// curves meet; the cricondenbar and cricondentherm are the envelope's
// highest pressure and temperature. Sampled points are checked against the
// flash engine's own saturation points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "case_file.h"
#include "command_line.h"
#include "flowsheet/library.h"

namespace qevcli {

// The bubble and dew curves of a case's feed traced and the critical point
// located, as `qev envelope` does before its checks and output: the points,
// the Newton solves and iterations spent, whether the curves met.
struct EnvelopeTrace {
  size_t points = 0;
  int solves = 0, iterations = 0;
  bool critical = false;
};
EnvelopeTrace trace_envelope(const Case& base, FlashBlock block, ModelLibrary& lib, const std::vector<int64_t>& comps);

int run_envelope(const Options& o);

}  // namespace qevcli
