// The columns of a solved flowsheet: the stage profile (T, P, vapour and
// liquid flows, duty, phase state, x and y), the condenser and reboiler
// duties, the product table and the column's balances; for people (a
// table), for programs (JSON) and as a plot (temperature and compositions
// against the stage number).
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "flowsheet/flowsheet.h"
#include "quantity.h"

namespace qevcli {

bool has_columns(const qevfs::Flowsheet& fs);
// The stage temperatures, pressures, flows and duties in the units `u`.
void write_column_reports(std::ostream& out, qevfs::Flowsheet& fs, const ReportUnits& u = {});
nlohmann::ordered_json columns_json(qevfs::Flowsheet& fs);
// One figure per column, two panels: stage temperatures; liquid (solid) and
// vapour (dashed) mole fractions; stages with one phase marked. False when
// the file cannot be written.
bool write_column_plot(const std::string& path, qevfs::Flowsheet& fs);
// The same figure as SVG text on a stream.
void write_column_svg(std::ostream& out, qevfs::Flowsheet& fs);

}  // namespace qevcli
