// A flowsheet's solve: the Newton method (newton.h) over the flowsheet's
// equations (flowsheet_equations.h), and what is tried when a run fails,
// all in one place (recovery.cpp). In order:
//  1. the options as given (a flowsheet: the watchdog and widening step
//     bounds, NewtonOptions::for_flowsheets);
//  2. with complementarity pairs in the active set: careful steps only
//     (when the watchdog was on), then the blocks' own product rows;
//  3. property relations on phases without flow settled at every
//     evaluation (where there are such phases);
//  4. a flowsheet (not a single flash): steps 1-3 again after a pass of the
//     flash blocks over the start;
//  5. a flowsheet on the general block: the same flowsheet on the
//     two-phase block first, its answer starting the general blocks.
// Every converged run of a flowsheet is verified (Flowsheet::verify); one
// that does not verify counts as failed, and is reported (with its values)
// only when no run reaches a verified answer. A converged answer's flow
// residues are cleared last. A single flash's further recoveries (other
// root rules, the other flash block, continuation) are the command's own
// (cli/main.cpp), over this solve.
#pragma once

#include <cstdint>
#include <vector>

#include "flowsheet.h"
#include "newton.h"

namespace qevfs {

SolveResult solve(Flowsheet& fs, double tolerance, int max_iterations, const NewtonOptions& options = {});

// The largest scaled residuals at the current values, with the residual in
// physical form (unscaled again by UNSR and the host's factors).
struct ResidualEntry {
  int64_t equation = 0;
  double scaled = 0, physical = 0;
};
std::vector<ResidualEntry> worst_residuals(Flowsheet& fs, size_t count);
// Unknowns sitting on one of their bounds.
std::vector<int64_t> variables_on_bounds(const Flowsheet& fs);

}  // namespace qevfs
