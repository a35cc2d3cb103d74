// The units of a flowsheet and the streams between them.
//
// A stream is NC component flows, temperature, pressure and molar enthalpy:
// NC + 3 host variables. Its one source unit owns it: the source fixes each
// of these variables or writes an equation for it. A unit is one small
// interface:
//   declare     its host variables, its blocks (the library's flash and
//               property relations, the host's own equations) and the
//               quantities a specification may fix or free;
//   after_dim   what needs the block's local positions (bubble and dew
//               points hold a slack and drop a row);
//   initialise  starting values of its outlets from its inlets' current
//               values (each flash block from its own mode 3);
//   bound       bounds of its host variables around the starting values;
//   verify      a place for the physical verification of the answer;
//   report      its quantities for the unit table.
// Equations, sparsity, residuals and the Jacobian are those of its blocks,
// which the engine runs in system order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blocks.h"
#include "case.h"
#include "host_equations.h"

namespace qevfs {

class Flowsheet;
class Unit;

struct Stream {
  std::string name;
  int64_t first = 0;  // first component flow; the others follow
  int64_t t = 0, p = 0, h = 0;
  Unit* source = nullptr;
  Unit* sink = nullptr;
  const StreamSpec* guess = nullptr;
};

class Unit {
 public:
  explicit Unit(const UnitSpec& spec) : spec_(spec) {}
  virtual ~Unit() = default;
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  const std::string& name() const { return spec_.name; }
  const std::string& type() const { return spec_.type; }
  const UnitSpec& spec() const { return spec_; }

  virtual void declare(Flowsheet& fs) = 0;
  virtual void after_dim(Flowsheet&) {}
  virtual void initialise(Flowsheet& fs) = 0;
  virtual void bound(Flowsheet&) {}
  // New values of what the unit's own specification gives, put in place on
  // the built flowsheet (`spec`: the same unit in a case of the same
  // structure), after the checks a build gives them; false when a value
  // cannot be taken without a build.
  virtual bool take_values(Flowsheet&, const UnitSpec& /*spec*/) { return false; }
  // Physical verification of the converged answer (the flash-type units:
  // phases in equilibrium on real roots, stable); what fails is added to
  // problems, one line each.
  virtual void verify(Flowsheet&, std::vector<std::string>& /*problems*/) {}
  // A specification the equations do not hold because it is not smooth in
  // the variables (an exchanger's minimum approach over its zones): after a
  // converged solve the unit sets the fixed variable it governs from the
  // answer, and the solve runs again from there. Returns how far it moved
  // that variable (relative): 0 when the specification holds, NaN when the
  // unit cannot find the value. `first`: the first adjustment of a solve
  // (what earlier solves taught the unit no longer applies).
  virtual double adjust_outer(Flowsheet&, bool /*first*/) { return 0.0; }
  // Complementarity rows of the unit's own equations (not those of its
  // flash blocks, which declare theirs), known after the dimension pass.
  virtual std::vector<ComplementarityPair> complementarity_pairs() const { return {}; }

  // A reactor's reactions for the balances: each component's net generation
  // (kmol/s) added to `generated` (nc entries), and the enthalpy the
  // reactions take in at 298.15 K, the sum of extent times heat of reaction
  // (W), added to `heat`. The model's enthalpies leave out the enthalpies of
  // formation, so a reactor's energy balance is its duty plus the enthalpy
  // of its inlets, less `heat`, equal to its outlets'.
  virtual void reaction_terms(System&, std::vector<double>& /*generated*/, double& /*heat*/) const {}

  // Named quantities ("duty", "VF", "T", "P", "pressure_drop", "fraction1",
  // ...): variable positions, for specifications and the unit table.
  struct Quantity {
    std::string name;
    int64_t var = 0;
  };
  const std::vector<Quantity>& quantities() const { return quantities_; }
  int64_t quantity(const std::string& name) const;
  // A quantity the unit computes after the solve (a held variable no
  // equation holds, never one a specification gave).
  bool is_result(int64_t var) const { return std::find(results_.begin(), results_.end(), var) != results_.end(); }
  // The variables of the heat the unit takes in (W), for the overall
  // energy balance: its "duty" quantity, or several (a column's stages).
  virtual std::vector<int64_t> duties() const {
    const int64_t q = quantity("duty");
    return q ? std::vector<int64_t>{q} : std::vector<int64_t>{};
  }

  // The composition an outlet stands for when it carries no flow (a
  // vanished phase's incipient one); empty when the unit knows none.
  virtual std::vector<double> incipient_composition(System&, const Stream&) const { return {}; }

  std::vector<Stream*> inlets, outlets;
  std::vector<Block*> blocks;        // the unit's blocks, in system order
  FlashBlockBase* flash = nullptr;   // flash-type units: the library's block
  std::vector<PropertyBlock*> properties;  // relations on the products
  int64_t first_var = 0, last_var = 0;     // the unit's own host variables
  // Bubble or dew point of a two-phase block: the slack held, the row dropped.
  int64_t held_slack = 0, dropped_row = 0;

 protected:
  void add_quantity(const std::string& name, int64_t var) { quantities_.push_back({name, var}); }
  const UnitSpec& spec_;
  std::vector<Quantity> quantities_;
  std::vector<int64_t> results_;
};

// Creates the unit of a spec's type (feed, mixer, splitter, flash,
// three-phase, heater, cooler, valve, ...); InputError naming the field for an unknown type.
// single_flash: the flash of the single-flash case, with its names.
std::unique_ptr<Unit> make_unit(const UnitSpec& spec, bool single_flash = false);

// How many inlets and outlets a unit of this type takes (-1: any number,
// -2: two or more).
struct Connections {
  int inlets = 1, outlets = 1;
};
Connections connections_of(const std::string& type);

}  // namespace qevfs
