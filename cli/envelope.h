// qev envelope: the P-T phase envelope of a case's feed as the reference
// host's envelope tracer gives it (refhost::thermo::trace_envelope: one
// curve from the bubble side through the critical point to the dew side),
// lines of constant vapour fraction on request, a pure fluid's
// vapour-pressure curve; printed as a table, JSON, CSV or a plot. Sampled
// points are checked against the flash engine's own saturation points; an
// envelope that stops short says where and why and exits 1.
#pragma once

#include "command_line.h"

namespace qevcli {

int run_envelope(const Options& o);

}  // namespace qevcli
