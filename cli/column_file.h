// The column unit of a flowsheet case file (docs/case-format.md, Columns):
// stages, condenser and reboiler, top pressure and pressure drop, feeds with
// their stages, products, side draws and the column specifications.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_file.h"

namespace qevcli {

// The fields of a unit of type "column" besides name, type and block.
const std::vector<std::string>& column_fields();

// Reads those fields of the unit object j (at `field`, "units[2]") into s:
// s.column, and the inlets (the feeds' streams) and outlets (distillate,
// bottoms, side draws). InputError naming the field on any fault.
void read_column(const nlohmann::json& j, const std::string& field, UnitSpec& s);

// Where each of a column's streams is named, for messages about them.
std::string column_stream_field(const UnitSpec& s, bool inlet, size_t k);

}  // namespace qevcli
