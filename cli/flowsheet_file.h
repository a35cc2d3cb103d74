// Flowsheet case files: components and thermo as in the single-flash case,
// then streams (optional starting values), units and their connections,
// design specifications and the solver settings (docs/case-format.md).
// Every fault is an InputError whose message names the field.
#pragma once

#include <nlohmann/json.hpp>

#include "case_file.h"

namespace qevcli {

// A case with "units" is a flowsheet; one without is the single flash.
bool is_flowsheet_case(const nlohmann::json& j);
FlowsheetCase parse_flowsheet(const nlohmann::json& j);

}  // namespace qevcli
