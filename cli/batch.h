// qev batch: many cases, one a line, solved by N worker processes (a
// process a case, so a crash or a case stopped at --case-timeout ends its
// own worker only); one JSON result a line, in the order of the input,
// whatever order the workers finish in. A case that fails is reported in
// its own line. Over MPI rank 0 hands the cases out to every rank's
// workers and prints the same lines (docs/batch.md).
#pragma once

#include <functional>

#include "command_line.h"

namespace qevcli {

// `solve_one` runs one command as `qev` would (its exit status; what it
// prints goes to the standard output and error it is given).
int run_batch(const Options& o, const std::function<int(const Options&)>& solve_one);

}  // namespace qevcli
