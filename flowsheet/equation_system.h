// What the Newton method sees of a problem: a square system of scaled
// residuals over the unknowns, its sparse Jacobian, the variables' bounds
// and step bounds, and the complementarity pairs the model declares. The
// solver (NewtonSolver, newton.h) knows nothing else of the model; the
// flowsheet's adapter (FlowsheetEquations, flowsheet_equations.h) is one
// implementation.
//
// Variables are numbered 1..variables(), equations 1..equations(); the
// Jacobian's entries 1..entries() each name a row and a column (entries
// with the same row and column add up). Values are physical; the scaled
// forms are the model's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qevfs {

// A complementarity row slack · (1 − VF) = 0 (upper) or slack · VF = 0,
// with the slack and the vapour fraction both held >= 0 by their bounds and
// the vapour fraction at most 1. The solver may replace the row by
// min(scaled slack, distance of VF to the slack's bound).
struct ComplementarityPair {
  int64_t row = 0;          // the model's row of the product
  int64_t slack = 0;        // the slack variable
  int64_t vf = 0;           // the vapour fraction
  bool upper = false;       // slack with 1 − VF; else with VF
};

class EquationSystem {
 public:
  virtual ~EquationSystem() = default;

  virtual int64_t variables() const = 0;
  virtual int64_t equations() const = 0;
  virtual int64_t entries() const = 0;
  virtual int64_t entry_row(int64_t z) const = 0;
  virtual int64_t entry_column(int64_t z) const = 0;

  // A fixed variable is no unknown; a dropped equation is set aside.
  virtual bool is_fixed(int64_t p) const = 0;
  virtual bool is_dropped(int64_t e) const = 0;

  // The current (physical) values, by variable (p at [p - 1]); the solver
  // moves them.
  virtual std::vector<double>& values() = 0;
  virtual double lower(int64_t p) const = 0;
  virtual double upper(int64_t p) const = 0;
  // The largest change of a variable in one careful step (0: none).
  virtual double step_bound(int64_t p) const = 0;

  // Scaled residuals at the current values, by equation (e at [e - 1]).
  // `settle`: the model may first settle what it knows to hold exactly
  // (see NewtonOptions::settle_incipient).
  virtual std::vector<double> residuals(bool settle) = 0;
  // Scaled Jacobian values at the current values, by entry (z at [z - 1]).
  virtual std::vector<double> jacobian() = 0;
  // Physical values to scaled (inverse: back), whole vector.
  virtual void scale_values(std::vector<double>& x, bool inverse) = 0;

  // The model's complementarity pairs, each row and its two variables
  // (the solver keeps only those whose row is kept and whose members are
  // both unknowns).
  virtual std::vector<ComplementarityPair> complementarity_pairs() const = 0;

  // Names for messages.
  virtual std::string variable_name(int64_t p) const = 0;
  virtual std::string equation_name(int64_t e) const = 0;
};

}  // namespace qevfs
