// What a solve produced, read from the flowsheet, and the two ways it is
// written: a readable report and one JSON object.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flowsheet/flowsheet.h"
#include "flowsheet/recovery.h"
#include "flowsheet/verification.h"
#include "quantity.h"

namespace qevcli {

using namespace qevfs;

// A value in SI units as text in the report's unit of its dimension, the
// unit after it: "25 °C" ("n/a" for a value that is not finite).
std::string in_unit(const ReportUnits& u, Dimension d, double si);
// A note for a two-phase answer whose vapour product is the denser phase
// (a split of two dense phases of the model, as Peng-Robinson gives for a
// light mixture at 10 K: the names follow the blocks' phase labels, not
// the densities); "" otherwise.
std::string dense_vapour_note(const Results& r);

// A converged solve is checked before it is reported: every value finite,
// every component balanced. On a fault it becomes a failure with a message.
void verify_answer(Flowsheet& fs, SolveResult& sr);

// Temperatures, pressures, flows and duties in the units `u` (default SI).
void write_report(std::ostream& out, Flowsheet& fs, const SolveResult& sr, const std::string& source,
                  const ReportUnits& u = {});
// The answer as one object (qev solve --json), "format": "qev-solve". The
// version goes up when a key changes meaning or goes away.
constexpr int kSolveFormatVersion = 1;
nlohmann::ordered_json to_json(Flowsheet& fs, const SolveResult& sr);

}  // namespace qevcli
