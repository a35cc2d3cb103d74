// What the flowsheet engine is given: the components and property model of a
// case, the feed, the flash specification and the solver settings, as plain
// values (the command's case-file reader fills them in). InputError is the
// fault of a given value; its message names the field.
#pragma once

#include "refhost/thermo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qevfs {

class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ComponentSpec {
  std::string id;
  bool from_table = true;
  int64_t table_number = 0;  // host component number of a bundled one
  double mw = 0, tc = 0, pc = 0, omega = 0;  // mw 0: not given
  std::optional<std::array<double, 5>> cp;  // Cp/R coefficients
};

// The property models, numbered by their property-method selectors.
using refhost::thermo::Model;
using refhost::thermo::model_name;

struct ThermoSpec {
  Model model = Model::peng_robinson;
  std::vector<std::vector<double>> kij;  // empty: all zero
  std::vector<double> k;                 // constant-k only
};

enum class FlashBlock { two_phase, general };
const char* block_name(FlashBlock b);

struct FeedSpec {
  std::vector<double> flows;  // kmol/s
  std::optional<double> t, p, enthalpy;
};

struct FlashSpec {
  FlashBlock block = FlashBlock::two_phase;
  std::optional<double> t, p, vf, duty;
  // The flash specification code handed to the block: 1 P and duty, 2 T and
  // P, 3 P and VF, 4 T and duty, 5 T and VF.
  int64_t code() const;
};

struct SolverSpec {
  double tolerance = 1e-10;
  int max_iterations = 50;
  double perturbation = 1e-3;  // the blocks' perturbation base
};

// ---- flowsheets: streams, units, design specifications --------------------

// A stream by name, with optional starting values (a recycle's tear stream
// starts from them, else from the feed mixture).
struct StreamSpec {
  std::string name;
  std::string field;  // where it was given ("streams[2]"), for messages
  std::vector<double> flows;  // empty: no guess
  std::optional<double> t, p, enthalpy;
};

// A distillation column (unit type "column"): stages numbered from the top,
// stage 1 the condenser, stage N the reboiler. Its inlets are its feeds
// (one stage each); its outlets the distillate, the bottoms and the side
// draws in order.
struct ColumnDrawSpec {
  std::string stream;
  int64_t stage = 0;
  bool vapour = false;
  std::optional<double> rate, fraction;  // kmol/s, or of the phase leaving the stage
  std::string field;                     // "units[2].side_draws[0]"
};

// One column specification: "reflux_ratio", "boilup_ratio",
// "distillate_rate", "bottoms_rate", "condenser_duty", "reboiler_duty",
// "mole_fraction" or "recovery" (with a product, "distillate" or "bottoms",
// and a component).
struct ColumnSpecItem {
  std::string quantity, product, component;
  double value = 0;
  std::string field;  // "units[2].specifications[1]"
};

// The top stage: a total condenser (the distillate is its liquid at the
// bubble point), a partial one (the distillate is its vapour), or none (an
// adiabatic top stage whose vapour leaves: strippers, absorbers). The bottom
// stage: a reboiler, or an adiabatic stage whose liquid leaves.
enum class Condenser { total, partial, none };

struct ColumnSpec {
  int64_t stages = 0;
  std::vector<int64_t> feed_stages;  // one per inlet
  Condenser condenser = Condenser::total;
  bool reboiler = true;
  double top_pressure = 0, pressure_drop = 0;  // Pa, Pa per stage
  std::vector<ColumnDrawSpec> draws;
  // One per condenser and reboiler (two for a column with both).
  std::vector<ColumnSpecItem> specs;
};

// One reaction of a reactor: stoichiometric coefficients by component
// (negative for reactants), and for a stoichiometric reactor either the
// conversion of a key reactant (the share of its inlet flow the reaction
// consumes) or the extent (kmol/s). An equilibrium reactor's reactions take
// neither: their extents come from the equilibrium relations.
struct ReactionSpec {
  std::vector<double> nu;  // one per component of the case
  int64_t key = -1;        // component index of the key reactant
  std::optional<double> conversion, extent;
  std::string field;       // "units[4].reactions[0]"
};

// A unit and its connections. Types: feed, mixer, splitter, flash, heater,
// cooler, valve, column, compressor, expander, pump, component_splitter,
// heat_exchanger, stoichiometric_reactor, equilibrium_reactor.
struct UnitSpec {
  std::string name, type;
  std::string field;  // "units[3]"
  std::vector<std::string> inlets;   // mixer: any number; feed: none; others one
  std::vector<std::string> outlets;  // flash: vapour, liquid; splitter: two or more
  std::optional<FlashBlock> block;   // flash-type units; default from the case
  std::optional<double> t, p, vf, duty, pressure_drop;
  // Compressor, expander and pump: the outlet pressure as a ratio to the
  // inlet's (outlet / inlet) or a rise above it, and the efficiency (0, 1].
  std::optional<double> pressure_ratio, pressure_rise, efficiency;
  std::vector<double> flows;         // feed
  std::optional<double> enthalpy;    // feed
  std::vector<double> fractions;     // splitter: one per outlet but the last
  // Heat exchanger: the hot or the cold outlet's temperature, the minimum
  // approach over its zones (or `duty`), the flow arrangement, and each
  // side's pressure drop (Pa, none when not given).
  std::optional<double> hot_t, cold_t, min_approach;
  bool co_current = false;
  std::optional<double> hot_pressure_drop, cold_pressure_drop;
  // Property relations on the products of flash-type units: "MW", "EN", "SM",
  // "VM", "CP", "ENC", "SMC" on the vapour and on the liquid.
  std::vector<std::string> report_vapour, report_liquid;
  std::optional<ColumnSpec> column;  // a column
  std::vector<ReactionSpec> reactions;  // a reactor
};

// One quantity of the flowsheet: a stream's component flow ("flow" with a
// component), total flow ("total_flow"), mole fraction ("mole_fraction" with
// a component), temperature ("T"), pressure ("P"); a unit's "duty", "VF",
// "T", "P" or split fraction ("fraction" with the outlet number, from 1).
struct QuantitySpec {
  std::string stream, unit;  // exactly one of them
  std::string quantity, component;
  int64_t outlet = 1;
  std::string field;  // "specifications[0].fix"
};

struct DesignSpec {
  QuantitySpec fix, free;
  double value = 0;
  std::string field;
};

struct FlowsheetCase {
  std::vector<ComponentSpec> components;
  ThermoSpec thermo;
  FlashBlock block = FlashBlock::two_phase;  // default of the flash-type units
  std::vector<StreamSpec> streams;
  std::vector<UnitSpec> units;
  std::vector<DesignSpec> specifications;
  SolverSpec solver;
  int passes = 3;  // sequential passes around the recycles before Newton
};

struct Case {
  std::vector<ComponentSpec> components;
  ThermoSpec thermo;
  FeedSpec feed;
  FlashSpec flash;
  SolverSpec solver;
};

}  // namespace qevfs
