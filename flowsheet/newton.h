// A damped Newton method on the scaled system, in three stages:
// setup (unknowns and equations, scaled forms), iterate (scaled residual,
// scaled Jacobian, sparse LU step checked by its residual, a regularised
// step where the Jacobian is numerically singular, step bounds, projection on the variable
// bounds, a watchdog over a few full steps, backtracking line search on the
// scaled residual norm), report.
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
  // The iterate is iteration `back_to`'s again (-1: a new one): the
  // watchdog's full steps from there gave no decrease.
  int back_to = -1;
};

// One run of the Newton method from a start (solve makes several when the
// first fails; see below).
struct Attempt {
  std::string method;    // "watchdog", "careful steps", "product form", ...
  int iterations = 0;
  bool converged = false;
  std::string message;   // why it stopped, when it did not converge
};

struct SolveResult {
  bool converged = false;
  // Newton iterations over every attempt (each attempt's in `attempts`).
  int iterations = 0;
  double residual_norm = 0;  // largest scaled residual at the end
  std::vector<IterationRecord> history;
  std::string message;       // why it stopped, when it did not converge
  int64_t unknowns = 0, equations = 0;
  // Non-zeros of the last Jacobian factorised and of its LU factors
  // (L and U together): the fill-in of the factorisation.
  int64_t jacobian_nonzeros = 0, factor_nonzeros = 0;
  // The general block's Newton method started from the answer of the same
  // flowsheet on the two-phase block (see solve).
  bool through_two_phase = false;
  std::vector<Attempt> attempts;
  // Work over every attempt: full LU factorisations, numeric
  // refactorisations on the same pivots, checked linear solves, and passes
  // of the residuals (line search included) and of the Jacobian.
  int factorisations = 0, refactorisations = 0, linear_solves = 0;
  int residual_passes = 0, jacobian_passes = 0;
  // Steps taken on a numerically singular Jacobian (a regularised,
  // Levenberg-Marquardt step, backtracked), and the text naming the last
  // such Jacobian's nearly dependent equations and unknowns.
  int regularised_steps = 0;
  std::string singular_jacobian;
};

struct SolverClock {
  double seconds = 0;  // sparse LU analysis, factorisation and solves
};
SolverClock& solver_clock();

// The globalisation. Step bounds and line search are on by default (off
// only to show what they do). A flowsheet, which starts from torn recycles
// and from design specifications far from their answer, adds the watchdog
// and widening step bounds (for_flowsheets); a single flash starts next to
// its answer from its block's initialisation, where full steps gain nothing
// and may cross to another root of the equation of state in the dense
// region.
enum class LinearSolver {
  klu,       // SuiteSparse KLU, refactorised on a fixed pattern
  eigen_lu,  // Eigen's SparseLU (COLAMD), factorised in full each time
};

struct NewtonOptions {
  LinearSolver linear_solver = LinearSolver::klu;
  // A solve that fails is tried again (see solve); off: one attempt, as
  // given (a benchmark of one iteration).
  bool retries = true;
  bool step_bounds = true;  // shorten the step to the variables' step bounds
  bool line_search = true;  // backtrack until the scaled residual norm decreases
  // The two-phase flash's complementarity rows by an active set of min(a, b)
  // (see newton.cpp); off: the blocks' own product form.
  bool active_set = true;
  // Up to a few full Newton steps without a decrease, then back to the last
  // point of decrease for a careful step (with the line search only).
  bool watchdog = false;
  // Step bounds that widen after careful steps they shortened without a
  // backtrack (with the step bounds only).
  bool widen_step_bounds = false;
  // Property relations on a phase without flow settled at every evaluation
  // (Flowsheet::settle_incipient_properties); a retry of a failed solve
  // turns it on.
  bool settle_incipient = false;
  // A converged attempt on a flowsheet is checked by the flowsheet's own
  // verification (balances, stages) and counts as failed when it does not
  // verify; off: a stage of a larger solve, with rows set aside, whose
  // answer is not yet the flowsheet's.
  bool verify = true;
  static NewtonOptions for_flowsheets() {
    NewtonOptions o;
    o.watchdog = o.widen_step_bounds = true;
    return o;
  }
};

// The Newton method; with the active set on, a solve that fails is tried
// again (newton.cpp): with careful steps, with the blocks' own
// complementarity rows, and a flowsheet on the general block through the
// same flowsheet's answer on the two-phase block (not a single flash, which
// the command retries its own way).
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
