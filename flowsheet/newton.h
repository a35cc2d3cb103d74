// A damped Newton method on the scaled system, in three stages:
// setup (unknowns and equations, scaled forms), iterate (scaled residual,
// scaled Jacobian, sparse LU step, step bounds, projection on the variable
// bounds, backtracking line search on the scaled residual norm), report.
#pragma once

#include <string>
#include <vector>

#include "flowsheet.h"

namespace qevfs {

struct IterationRecord {
  int iteration = 0;
  double max_residual = 0;  // largest scaled residual at the iterate
  double norm = 0;          // its 2-norm
  double step = 0;          // step length taken from this iterate (0: none)
};

struct SolveResult {
  bool converged = false;
  int iterations = 0;
  double residual_norm = 0;  // largest scaled residual at the end
  std::vector<IterationRecord> history;
  std::string message;       // why it stopped, when it did not converge
  int64_t unknowns = 0, equations = 0;
  // Non-zeros of the last Jacobian factorised and of its LU factors
  // (L and U together): the fill-in of the factorisation.
  int64_t jacobian_nonzeros = 0, factor_nonzeros = 0;
};

struct SolverClock {
  double seconds = 0;  // sparse LU analysis, factorisation and solves
};
SolverClock& solver_clock();

// The globalisation, on by default; off only to show what it does.
struct NewtonOptions {
  bool step_bounds = true;  // shorten the step to the variables' step bounds
  bool line_search = true;  // backtrack until the scaled residual norm decreases
};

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
