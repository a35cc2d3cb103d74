// Case files and property queries: parsed, checked field by field, and
// turned into plain values. Every fault of the input is an InputError whose
// message names the field ("feed.flows[2]: ...").
#pragma once

#include "flowsheet/case.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qevcli {

// The engine's value types (Case, ComponentSpec, InputError, ...) and all
// else of the flowsheet engine, by their plain names.
using namespace qevfs;

// The limits of what the command accepts (docs/case-format.md, "Limits").
// Each is a closed range; `why` says where it comes from.
struct Range {
  double lo, hi;
  const char* unit;
  const char* why;
};
// Components of a case: the reference host evaluates at most this many.
inline constexpr int64_t kMaxCaseComponents = refhost::kMaxComponents;
// Temperatures and pressures: the ranges the host's flash searches.
inline constexpr Range kTemperatureRange{5.0, 5000.0, "K", "the property models' temperature range"};
inline constexpr Range kPressureRange{1.0, 1e10, "Pa", "the property models' pressure range"};
// Inline component constants.
inline constexpr Range kCriticalTemperatureRange{5.0, 5000.0, "K", "the property models' temperature range"};
inline constexpr Range kCriticalPressureRange{1e4, 1e9, "Pa", "critical pressures of real fluids"};
inline constexpr Range kAcentricFactorRange{-1.0, 3.0, "", "below -1 the vapour pressure correlations invert"};
inline constexpr Range kMolecularWeightRange{1.0, 1e4, "kg/kmol", "molecular weights of real fluids"};
inline constexpr Range kKijRange{-1.0, 1.0, "", "beyond 1 the attraction of a pair changes sign"};
inline constexpr Range kConstantKRange{1e-30, 1e30, "", "K-values the blocks resolve"};
// The feed: the total flow, and each positive component flow relative to it
// (a smaller trace is below what the balances resolve in double precision).
inline constexpr Range kTotalFlowRange{1e-8, 1e8, "kmol/s", "flows the blocks' scaling resolves"};
// An optimisation case's total feed: the range over which every bundled
// optimisation reaches the same optimum (per unit of feed) on both blocks;
// from a few hundred kmol/s on the interior-point method stops short on some
// of them, at 1e4 and more also "infeasible" or at the base case.
inline constexpr Range kOptimisationFlowRange{1e-7, 100, "kmol/s", "the range the optimiser is verified over"};
inline constexpr double kSmallestFlowFraction = 1e-15;
// Molar enthalpies, and the duty per unit of total feed flow.
inline constexpr Range kMolarEnthalpyRange{-1e11, 1e11, "J/kmol", "enthalpies of real fluids"};
// The solver.
inline constexpr Range kToleranceRange{1e-300, 1e-6, "", "a looser tolerance would call unbalanced answers converged"};
inline constexpr Range kPerturbationRange{1e-10, 1.0, "", "the blocks' difference steps"};

struct StateQuery {
  double t = 0, p = 0;
  bool liquid = true;
  std::vector<double> composition;  // of the phase asked for
  std::vector<double> x, y;         // both given: K-values too
};

struct PropsQuery {
  std::vector<ComponentSpec> components;
  ThermoSpec thermo;
  std::vector<StateQuery> states;
};

// The longest input read: a case file, or one line of a batch file.
constexpr size_t kMaxInputBytes = size_t{16} << 20;
// InputError when the path is a directory (reading one fails only later,
// with a message of the system's).
void refuse_directory(const std::string& path);
// Reads and checks a whole file; InputError on any fault.
nlohmann::json read_json_file(const std::string& path);
// The same for text in memory; `name` stands for the file in messages.
nlohmann::json parse_json_text(const std::string& text, const std::string& name);
Case parse_case(const nlohmann::json& j);
PropsQuery parse_props_query(const nlohmann::json& j);
// The "components" and "thermo" fields of a top-level object, which the
// single-flash case and the flowsheet share (other fields are not looked at).
void parse_components_and_thermo(const nlohmann::json& j, std::vector<ComponentSpec>& components,
                                 ThermoSpec& thermo);

}  // namespace qevcli
