// The "optimisation" object of a case file: objective, decisions and limits,
// each naming a quantity of the flowsheet; parsed field by field (every fault
// an InputError naming the field) and resolved against a built flowsheet.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_file.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/optimise.h"

namespace qevcli {

// A quantity as the case names it: {"unit": "FLASH", "quantity": "T"} or
// {"stream": "VAPOUR", "quantity": "mole_fraction", "component": "METHANE"}.
struct QuantityRef {
  std::string field;  // where it stands in the file, for messages
  std::string unit, stream, quantity, component;
  int64_t outlet = 1;  // a splitter's fraction
};

struct OptimisationSpec {
  bool maximise = false;
  std::vector<std::pair<double, QuantityRef>> objective;
  struct Bounded {
    QuantityRef ref;
    std::optional<double> lower, upper;
  };
  std::vector<Bounded> decisions, limits;
  OptimiseSettings settings;
};

// Splits the case file into the flowsheet case and its optimisation object.
// The flowsheet is either the single-flash case (no "units") or a flowsheet
// of units and streams.
struct OptimisationCase {
  std::optional<Case> single;
  FlowsheetCase sheet;  // when not single
  OptimisationSpec spec;

  const std::vector<ComponentSpec>& components() const { return single ? single->components : sheet.components; }
  const ThermoSpec& thermo() const { return single ? single->thermo : sheet.thermo; }
  const SolverSpec& solver() const { return single ? single->solver : sheet.solver; }
  // Every flash-type unit on this block.
  void set_block(FlashBlock b);
  // The flowsheet of the case, not yet built.
  std::unique_ptr<Flowsheet> flowsheet(ModelLibrary& lib, std::vector<int64_t> comps) const;
};
OptimisationCase parse_optimisation_case(const nlohmann::json& j);

// The program on a built flowsheet; InputError naming the field when a
// quantity does not exist or a decision is not one of the case's
// specifications.
Problem resolve_problem(const OptimisationSpec& spec, const Flowsheet& fs);

}  // namespace qevcli
