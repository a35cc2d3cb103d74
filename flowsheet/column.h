// A distillation column as one unit of the flowsheet: N equilibrium stages
// numbered from the top, stage 1 the condenser (total: the distillate is its
// liquid at the bubble point; partial: its vapour), stage N the reboiler.
// Each stage is one of the library's flash blocks at the stage pressure,
// fed through the host's mixer rows by the liquid from the stage above, the
// vapour from the stage below and the feeds on that stage; the stages between
// condenser and reboiler are adiabatic. Two column specifications take the
// two degrees of freedom that the condenser and reboiler duties leave.
//
// The initialisation needs no guesses: product rates and reflux from the
// specifications, the split from the host's K-values, the temperatures
// between the products' boiling points from the host's flash, then
// passes of the bubble-point method until the profile settles (component
// balances by stage, stage temperatures at the bubble points, the flows
// from each stage's energy balance on Peng-Robinson with a condenser and a
// reboiler, else by constant molar overflow) before
// every stage's flash block initialises itself (adiabatic stages at zero
// duty, condenser and reboiler at their estimated vapour fractions). A
// column without a condenser is first relaxed by sweeps of the stages'
// adiabatic host flashes (a reboiler's at the vapour fraction of its
// boil-up).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "units.h"

namespace qevfs {

std::unique_ptr<Unit> make_column(const UnitSpec& spec);
bool is_column(const Unit& u);

// One stage of a solved (or initialised) column.
struct StageState {
  int64_t stage = 0;         // from 1 at the top
  double t = 0, p = 0;       // K, Pa
  double vapour = 0, liquid = 0;  // kmol/s leaving the stage (before draws)
  double duty = 0;           // W
  double vf = 0;             // the block's vapour fraction (relaxed: may leave 0..1)
  std::vector<double> x, y;  // phase compositions (the incipient one for a missing phase)
  // "two-phase", "liquid" or "vapour" (one phase: the other is incipient),
  // "bubble point" for a total condenser.
  std::string phase;
  bool single_phase() const { return phase == "liquid" || phase == "vapour"; }
};

struct ColumnProfile {
  std::string name;
  std::string block;     // "two-phase" or "general"
  Condenser condenser = Condenser::total;
  bool reboiler = true;
  std::vector<StageState> stages;
  double condenser_duty = 0, reboiler_duty = 0;  // W
  double reflux_ratio = 0, boilup_ratio = 0;
  std::vector<int64_t> feed_stages;
};

// The column's stage profile at the current values.
ColumnProfile column_profile(Flowsheet& fs, const Unit& column);

// Balances over the column at the current values: for each component the
// feed in minus the products out, divided by the feed, and the energy in
// (feeds and duties) minus the energy out, divided by the largest term.
struct ColumnBalance {
  std::vector<double> component;  // relative
  double energy = 0;              // relative
};
ColumnBalance column_balance(Flowsheet& fs, const Unit& column);

}  // namespace qevfs
