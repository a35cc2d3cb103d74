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
// residues are cleared last.
//
// Over that solve, for the command and the API alike: a flowsheet's answer
// verified unit by unit (solve_flowsheet_checked), and a single flash's
// fresh solve with the other root rules of Peng-Robinson
// (solve_flash_fresh).
//
// Elsewhere, over these: a single flash that still fails is solved on the
// other flash block and carried back to its own by continuation (the
// command, cli/main.cpp); a continuation step that fails is taken again in
// smaller steps, then from a fresh start (continuation.cpp); the
// optimiser solves a program found "infeasible" again from further starts
// (optimise.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "flowsheet.h"
#include "newton.h"
#include "verification.h"

namespace qevfs {

SolveResult solve(Flowsheet& fs, double tolerance, int max_iterations, const NewtonOptions& options = {});

// The largest scaled residuals at the current values, with the residual in
// physical form (unscaled again by UNSR and the host's factors).
struct ResidualEntry {
  int64_t equation = 0;
  double scaled = 0, physical = 0;
};
// A built flowsheet solved (NewtonOptions::for_flowsheets) and its answer
// verified: an answer that does not verify is no convergence, its message
// the first problem, every problem a note; a failed solve notes its
// two-phase units without feed.
SolveResult solve_flowsheet_checked(Flowsheet& fs);

// A fresh solve of a single-flash case from the flash block's
// initialisation (of `fs` when given, built; else one built here). On
// Peng-Robinson a solve that fails, or whose answer does not verify, is
// tried again from fresh starts with the other root rules: both phases on
// the liquid root first where the host's flash finds the stable state to be
// two liquids, then a single root labelled by its density (one-phase dense
// fluids), then every phase on its stable real root (the physical fluid).
// The root rule of the answer stays set (its report evaluates the products
// with it and names two liquids so); where no rule gives a verified answer,
// the first solve is kept and the standard rule set.
struct FreshFlash {
  std::unique_ptr<Flowsheet> fs;
  SolveResult sr;
  AnswerCheck check;
};
FreshFlash solve_flash_fresh(const Case& c, ModelLibrary& lib, const std::vector<int64_t>& comps,
                             std::unique_ptr<Flowsheet> fs = nullptr);

std::vector<ResidualEntry> worst_residuals(Flowsheet& fs, size_t count);
// Unknowns sitting on one of their bounds.
std::vector<int64_t> variables_on_bounds(const Flowsheet& fs);

}  // namespace qevfs
