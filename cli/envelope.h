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

#include "command_line.h"

namespace qevcli {

int run_envelope(const Options& o);

}  // namespace qevcli
