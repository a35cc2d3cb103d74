// What a flowsheet solve produced: the stream table, the unit table, the
// overall mass and energy balance, the iterations; written for people (a
// report) and for programs (one JSON object with a format version and the
// units of measure) from the same results.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flowsheet/continuation.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/recovery.h"
#include "quantity.h"

namespace qevcli {

using namespace qevfs;

constexpr int kFlowsheetFormatVersion = 1;

struct StreamResult {
  std::string name, source, sink;  // sink empty: a product
  double t = 0, p = 0, vf = 0, total = 0, h = 0;
  std::vector<double> flows, fractions;
  // Why a value is not given (fractions empty, vf not finite): field -> reason.
  std::vector<std::pair<std::string, std::string>> omitted;
};

// A stream's component flows as reported: a flow within round-off of zero
// (1e-12 of the largest stream: what the balances resolve) is shown as 0,
// and the mole fractions of a stream without flow are those of the phase or
// stream that would carry it (a column product's stage phase, a split or
// heated stream's inlet); empty, with the reason, where there is none. Mole
// fractions never leave 0 .. 1.
struct ShownFlows {
  std::vector<double> flows, fractions;
  double total = 0;
  std::string omitted;  // why fractions is empty
};
ShownFlows shown_flows(Flowsheet& fs, const Stream& s);

struct UnitResult {
  std::string name, type, block;
  std::vector<std::pair<std::string, double>> quantities;  // T, P, VF, duty, ...
  std::vector<std::string> specified;                      // quantities held fixed
  std::vector<std::pair<std::string, double>> properties;  // "vapour MW" = ...
  // A three-phase unit's phases: "vapour", "liquid 1" (light), "liquid 2"
  // (heavy), each with its outlet, fraction of the feed and composition.
  struct Phase {
    std::string name, stream;
    double fraction = 0;
    std::vector<double> composition;
  };
  std::vector<Phase> phases;
  // Why a quantity has no value (not finite in quantities): name -> reason.
  std::vector<std::pair<std::string, std::string>> omitted;
};

struct Balance {
  double mass_in = 0, mass_out = 0, mass_relative = 0;  // worst component, relative
  double energy_in = 0, energy_out = 0, duty = 0, energy_relative = 0;
  // The reactors' heat of reactions at 298.15 K (W): the energy balance is
  // energy_in + duty - reactions = energy_out.
  double reactions = 0;
};

struct FlowsheetResults {
  std::vector<StreamResult> streams;
  std::vector<UnitResult> units;
  Balance balance;
};

FlowsheetResults collect_flowsheet(Flowsheet& fs);

// Temperatures, pressures, flows, duties and powers in the units `u`
// (default SI); enthalpies stay in J/kmol, temperature differences in K.
void write_flowsheet_report(std::ostream& out, Flowsheet& fs, const SolveResult& sr, const std::string& source,
                            const ReportUnits& u = {});
// The solve's attempts (each Newton run from a start: its method, its
// iterations, whether it converged) and the linear algebra's work over all
// of them; a report line listing the attempts when there was more than one.
nlohmann::ordered_json attempts_json(const SolveResult& sr);
nlohmann::ordered_json work_json(const SolveResult& sr);
void write_attempts(std::ostream& out, const SolveResult& sr);

nlohmann::ordered_json flowsheet_json(Flowsheet& fs, const SolveResult& sr);

// A point a continuation solved, written as `qev solve --json` writes an
// answer (to_json for the single flash, flowsheet_json for a flowsheet),
// with its verification: read from the flowsheet of the point's last
// attempt, so taken before the continuation solves again.
nlohmann::ordered_json point_json(const Continuation& cont, const PointAnswer& a);
nlohmann::ordered_json point_json(const FlowsheetContinuation& cont, const PointAnswer& a);

}  // namespace qevcli
