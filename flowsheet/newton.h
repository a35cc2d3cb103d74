// A damped Newton method on a scaled system seen through EquationSystem
// (equation_system.h), as an object with a life cycle: created over the
// system, options set, solved (one run from the system's current values),
// its statistics read. In three stages: setup (unknowns and equations, the
// declared complementarity pairs), iterate (scaled residual, scaled
// Jacobian, sparse LU step checked by its residual, a regularised step where
// the Jacobian is numerically singular, step bounds, projection on the
// variable bounds, a watchdog over a few full steps, backtracking line
// search on the scaled residual norm), report. The sparse LU is pluggable
// (linear_solver.h). What a flowsheet tries when a run fails is in
// recovery.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "equation_system.h"
#include "linear_solver.h"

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
  // A flowsheet's solve that fails is tried again (recovery.h); off: one
  // attempt, as given (a benchmark of one iteration). NewtonSolver itself
  // always makes one run.
  bool retries = true;
  bool step_bounds = true;  // shorten the step to the variables' step bounds
  bool line_search = true;  // backtrack until the scaled residual norm decreases
  // The system's declared complementarity pairs by an active set of
  // min(a, b) (see newton.cpp); off: the model's own product rows.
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

// A sparse LU for the Newton steps (a fresh one per run).
using LinearSolverFactory = std::function<std::unique_ptr<SparseLinearSolver>()>;

class NewtonSolver {
 public:
  explicit NewtonSolver(EquationSystem& system);

  void set_options(const NewtonOptions& options) { options_ = options; }
  // Converged: the largest scaled residual below `tolerance`.
  void set_tolerance(double tolerance) { tolerance_ = tolerance; }
  void set_max_iterations(int iterations) { max_iterations_ = iterations; }
  // Another sparse LU than the options' linear_solver (empty: theirs).
  void set_linear_solver(LinearSolverFactory factory);
  const NewtonOptions& options() const { return options_; }

  // One run from the system's current values, which it leaves at the last
  // iterate; a model's retries are the caller's (recovery.h).
  const SolveResult& solve();
  // The last run's result and work.
  const SolveResult& statistics() const { return stats_; }
  // The last run replaced complementarity rows by its active set.
  bool had_complementarity() const { return had_pairs_; }

 private:
  SolveResult run();
  EquationSystem& sys_;
  NewtonOptions options_;
  double tolerance_ = 1e-10;
  int max_iterations_ = 50;
  LinearSolverFactory factory_;
  SolveResult stats_;
  bool had_pairs_ = false;
};

}  // namespace qevfs
