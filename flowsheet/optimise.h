// Optimisation over a converged flowsheet: the flowsheet's scaled residuals
// become the equality constraints of a nonlinear program, some of its
// specifications are released as decisions within bounds, and an objective
// and inequality limits on flowsheet quantities are added. The program is
// solved by an interior-point method (Ipopt) with the blocks' exact sparse
// Jacobians, their scale factors and bounds, and a limited-memory Hessian.
//
// The two-phase flash's complementarity rows U (1 - VF) = 0 and W VF = 0 are
// kept as the library writes them, with U, W >= 0 and 0 <= VF <= 1 as bounds,
// but the interior-point method sees them relaxed to U (1 - VF) <= eps and
// W VF <= eps (scaled), solved for a decreasing sequence of eps, each stage
// warm-started from the one before. The last stage's answer is then polished
// by the Newton method on the exact equations at the optimal decisions, and
// only that verified point is reported.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flowsheet.h"
#include "recovery.h"

namespace qevfs {

// A product of variables with a coefficient: coefficient * x(p1) * x(p2)...
struct Monomial {
  double coefficient = 1;
  std::vector<int64_t> factors;  // variable positions
};

// A quantity of the flowsheet: a polynomial in its variables, or the ratio
// of two (mole fractions, recoveries).
struct Quantity {
  std::string label;  // for people: "vapour METHANE mole fraction"
  std::string unit;   // "K", "W", "" for fractions
  std::vector<Monomial> numerator, denominator;  // no denominator: 1
  // The variable a single-variable quantity is (0 otherwise).
  int64_t variable() const;
  double value(const std::vector<double>& x) const;
  // Adds weight * d(value)/dx at position p to g[p - 1].
  void add_gradient(const std::vector<double>& x, double weight, std::vector<double>& g) const;
  std::vector<int64_t> positions() const;
};

struct Decision {
  std::string label, unit;
  int64_t position = 0;  // a variable the case holds fixed
  double lower = -INFINITY, upper = INFINITY;
};

struct Limit {
  Quantity quantity;
  std::optional<double> lower, upper;
};

struct ObjectiveTerm {
  double weight = 1;
  Quantity quantity;
};

struct OptimiseSettings {
  double tolerance = 1e-8;      // the interior-point method's (scaled) tolerance
  int max_iterations = 500;     // over all stages
  // Relaxations of the complementarity rows, one stage each (scaled units).
  std::vector<double> relaxation = {1e-4, 1e-6, 1e-8, 1e-10};
  double newton_tolerance = 1e-10;
  int newton_iterations = 50;
};

struct Problem {
  bool maximise = false;
  std::vector<ObjectiveTerm> objective;
  std::vector<Decision> decisions;
  std::vector<Limit> limits;
  OptimiseSettings settings;
};

enum class OptimiseStatus { optimal, infeasible, unbounded, iteration_limit, failed };
const char* status_name(OptimiseStatus s);

// Where a decision or a limit sits at the answer.
enum class Activity { inactive, lower, upper };
const char* activity_name(Activity a);

struct IterationPoint {
  int iteration = 0;       // counted over all stages
  int stage = 0;
  double objective = 0;    // the user's objective (its own sign)
  double infeasibility = 0;  // largest scaled constraint violation
};

struct DecisionResult {
  double value = 0;
  Activity activity = Activity::inactive;
  double shadow_price = 0;  // d(optimal objective) / d(active bound), user's units; 0 unless optimal
};

struct LimitResult {
  double value = 0;
  Activity activity = Activity::inactive;
  double shadow_price = 0;  // d(optimal objective) / d(active limit), user's units; 0 unless optimal
  double violation = 0;     // by how much the limit is missed (user's units), 0 if met
};

struct OptimiseResult {
  OptimiseStatus status = OptimiseStatus::failed;
  std::string message;
  int iterations = 0;
  int stages = 0;
  // Further starts the program was solved from after "infeasible" (a
  // feasibility phase from the base case, two-phase starts).
  int restarts = 0;
  int complementarity_rows = 0;  // relaxed in the stages (two-phase flashes)
  double objective = 0;
  std::vector<DecisionResult> decisions;
  std::vector<LimitResult> limits;
  std::vector<IterationPoint> history;
  // The most violated limit (infeasible answers): index into limits, -1 none.
  int most_violated = -1;
  // The flowsheet equation violated most at the solver's last point.
  std::string worst_equation;
  double worst_residual = 0;
  // Variables on a bound the model itself sets (not the user's decision
  // bounds, not a physical zero): an objective limited only by such a bound
  // is unbounded.
  std::vector<std::string> model_bounds_active;
  // The Newton method on the exact equations at the optimal decisions.
  SolveResult verification;
  bool verified = false;
  std::string verification_message;
};

// Solves the program from the flowsheet's current (converged) values. On
// return the flowsheet holds the answer (the verified one when optimal).
OptimiseResult optimise(Flowsheet& fs, const Problem& problem);

}  // namespace qevfs
