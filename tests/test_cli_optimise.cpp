// qev optimise end to end: the report and JSON of a verified optimum, honest
// failures (infeasible with the limit missed most, unbounded, the iteration
// limit), and bad optimisation input refused in one line naming the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;

// The macro must expand to a string literal, because it is joined to the literal beside it at
// compile time. The closing slash lets a file name be appended as it stands.
const std::string kExamples = QEV_SOURCE_DIR "/examples/optimisation/";

// Each call parses the file afresh, so a test may edit what it gets without disturbing another. A
// file that cannot be opened leaves the stream empty-handed and json::parse throws, which fails
// the calling test rather than handing it an empty case.
json example(const std::string& name) {
  std::ifstream in(kExamples + name);
  return json::parse(in);
}

// The path comes back as a string to be spliced into a command line. Callers here reuse names, so
// each must run the command on one case before it writes the next.
std::string write_case(const std::string& name, const json& j) { return qevtest::write_file(name, j.dump()).string(); }

// The same file is run twice, once for the JSON and once for the text report, so the figures
// expected in the two must be kept in step when the example changes.
TEST(CliOptimise, AVerifiedOptimumWithEveryLimitAndDecisionInTheJsonAndTheReport) {
  const std::string file = kExamples + "least-cooling-for-methane-purity.json";
  const qevtest::CliRun r = run_qev("optimise " + file + " --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = r.json();
  EXPECT_EQ(j["status"], "optimal");
  EXPECT_TRUE(j["verified"].get<bool>());
  EXPECT_TRUE(j["verification"]["converged"].get<bool>());
  EXPECT_GT(j["iterations"].get<int>(), 0);
  EXPECT_EQ(j["objective_unit"], "W");
  ASSERT_EQ(j["decisions"].size(), 1u);
  EXPECT_EQ(j["decisions"][0]["activity"], "inactive");
  // Cooling takes heat out, so the duty is negative while the cooling being minimised is positive:
  // the report's duty of -8918 goes with an objective of about +8918 W.
  EXPECT_NEAR(j["decisions"][0]["value"].get<double>(), -j["objective"].get<double>(), 1e-6);
  ASSERT_EQ(j["constraints"].size(), 1u);
  const json& c = j["constraints"][0];
  EXPECT_EQ(c["name"], "VAPOUR METHANE mole fraction");
  // The purity sits on its lower limit of 0.93 while the duty above is inactive, held by neither
  // of its own bounds. It is therefore the constraint that must carry the non-zero shadow price.
  EXPECT_EQ(c["activity"], "lower");
  EXPECT_NEAR(c["value"].get<double>(), 0.93, 1e-8);
  EXPECT_GT(c["shadow_price"].get<double>(), 0.0);  // a purer vapour costs more cooling
  EXPECT_EQ(c["shadow_price_unit"], "W");
  // The purity is read a second time, from the flash results, so the constraint's value cannot
  // drift from the stream it limits. Index 0 relies on methane being the first component of the
  // example.
  EXPECT_NEAR(j["flash"]["y"][0].get<double>(), 0.93, 1e-8);
  ASSERT_FALSE(j["history"].empty());
  // The tolerance is relative: for an objective near 8918 W the last history entry may differ by
  // about 0.009 W.
  EXPECT_NEAR(j["history"].back()["objective"].get<double>(), j["objective"].get<double>(),
              1e-6 * j["objective"].get<double>());

  const qevtest::CliRun text = run_qev("optimise " + file);
  ASSERT_EQ(text.status, 0) << text.err;
  // The runs of spaces are part of the match, so a change of column widths breaks this. The
  // numbers are prefixes: "= 0.93" also accepts 0.930, and "-8918" leaves the decimals free.
  for (const char* piece : {"status        optimal", "verified      yes", "VAPOUR METHANE mole fraction = 0.93",
                            "active (lower), shadow price", "FLASH duty = -8918"})
    EXPECT_NE(text.out.find(piece), std::string::npos) << piece << "\n" << text.out;
}

// A flowsheet of units (feed, chiller, adiabatic drum) optimised on both
// blocks: the optimum carries the stream table and every flash-type unit's
// check on real roots; a maximised objective's history ends on its optimum
// with its own sign, and --plot draws the history in two panels.
TEST(CliOptimise, AFlowsheetOfUnitsAndTheConvergenceHistoryAndItsPlot) {
  for (const char* block : {"two-phase", "general"}) {
    const qevtest::CliRun r =
        run_qev("optimise " + kExamples + "least-chiller-duty-for-methane-purity.json --json --block " + block);
    ASSERT_EQ(r.status, 0) << block << ": " << r.err;
    const json j = r.json();
    EXPECT_EQ(j["status"], "optimal") << block;
    EXPECT_TRUE(j["physical_check"]["valid"].get<bool>()) << block;
    EXPECT_TRUE(j["physical_check"]["problems"].empty()) << block;
    EXPECT_EQ(j["constraints"][0]["activity"], "lower") << block;
    // Streams and units are looked up by name, so their order in the output is free. The component
    // is still taken by position, index 1. The assertion must come before the dereference, since a
    // missing name gives the end iterator.
    const auto gas = std::find_if(j["streams"].begin(), j["streams"].end(), [](const json& s) { return s["name"] == "GAS"; });
    ASSERT_NE(gas, j["streams"].end()) << block;
    EXPECT_NEAR((*gas)["mole_fractions"][1].get<double>(), 0.85, 1e-8) << block;
    const auto chiller =
        std::find_if(j["units"].begin(), j["units"].end(), [](const json& u) { return u["name"] == "CHILLER"; });
    ASSERT_NE(chiller, j["units"].end()) << block;
    // The chiller's duty is the quantity released to the optimiser, so the unit table must show
    // the value the decision ended on. A table filled from an earlier iterate would differ here.
    EXPECT_NEAR((*chiller)["duty"].get<double>(), j["decisions"][0]["value"].get<double>(), 1e-6) << block;
  }

  const auto svg = qevtest::scratch_dir() / "optimise-history.svg";
  // A picture left by an earlier run would satisfy the checks below even if this run drew nothing.
  // Removing a file that does not exist is not an error.
  std::filesystem::remove(svg);
  const qevtest::CliRun r =
      run_qev("optimise " + kExamples + "propane-recovery-over-drum-t-and-p.json --json --plot " + svg.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = r.json();
  EXPECT_EQ(j["sense"], "maximise");
  // This fixes the sign. If the objective and its history were both reported negated, as a
  // minimiser sees them, the comparison on the next line would still hold.
  EXPECT_GT(j["objective"].get<double>(), 0.5);
  EXPECT_NEAR(j["history"].back()["objective"].get<double>(), j["objective"].get<double>(), 1e-6);
  const std::string picture = qevtest::slurp(svg);
  // The "stage 2" label also requires this example's solve to go beyond a first stage, so solver
  // settings that finish it in one stage would fail here.
  for (const char* piece : {"<svg", "objective", "infeasibility (largest scaled violation)", "iteration", "stage 2"})
    EXPECT_NE(picture.find(piece), std::string::npos) << piece;

  // The plot's directory does not exist, so the picture cannot be written. That counts as a fault
  // of the command line, status 2, and standard output must stay empty: no report appears beside
  // the error.
  const qevtest::CliRun bad = run_qev("optimise " + kExamples + "propane-recovery-over-drum-t-and-p.json --plot " +
                                      (qevtest::scratch_dir() / "no-such-dir" / "h.svg").string());
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(bad.out.empty());
  EXPECT_NE(bad.err.find("--plot"), std::string::npos) << bad.err;
}

// Failures said as they are, with exit status 1.
TEST(CliOptimise, InfeasibleUnboundedAndTheIterationLimitAreReportedAsSuch) {
  json infeasible = example("least-cooling-for-methane-purity.json");
  infeasible["optimisation"]["constraints"][0]["lower"] = 0.9999;  // beyond any cooling
  json unbounded = example("least-cooling-for-methane-purity.json");
  unbounded["optimisation"]["objective"] = {{"minimise", {{"unit", "FLASH"}, {"quantity", "duty"}}}};
  unbounded["optimisation"]["decisions"][0].erase("lower");
  unbounded["optimisation"]["decisions"][0].erase("upper");
  unbounded["optimisation"].erase("constraints");
  json limited = example("propane-recovery-over-drum-t-and-p.json");
  limited["optimisation"]["solver"] = {{"max_iterations", 3}};
  // Purities that 15 stages cannot give within the reflux ratio's bounds.
  json column = example("least-reboiler-duty-for-two-purities.json");
  column["optimisation"]["constraints"][0]["lower"] = 0.99999;
  column["optimisation"]["constraints"][1]["upper"] = 1e-5;
  struct Case {
    const char* name;
    json j;
    const char* status;
    const char* most_violated;  // infeasible cases
  };
  const Case cases[] = {{"infeasible", infeasible, "infeasible", "VAPOUR METHANE mole fraction"},
                        {"infeasible-column", column, "infeasible", "B BENZENE mole fraction"},
                        {"unbounded", unbounded, "unbounded", nullptr},
                        {"limited", limited, "iteration limit", nullptr}};
  for (const Case& c : cases) {
    for (const char* block : {"two-phase", "general"}) {
      const std::string file = write_case(std::string(c.name) + ".json", c.j);
      const qevtest::CliRun r = run_qev("optimise " + file + " --json --block " + block);
      EXPECT_EQ(r.status, 1) << c.name << " " << block << ": " << r.err;
      ASSERT_FALSE(r.out.empty()) << c.name << " " << block;
      const json j = r.json();
      EXPECT_EQ(j["status"], c.status) << c.name << " " << block;
      EXPECT_FALSE(j["optimal"].get<bool>());
      EXPECT_FALSE(j["message"].get<std::string>().empty());
      // No shadow prices without an optimum: the multipliers are not an
      // optimum's.
      for (const char* list : {"decisions", "constraints"})
        for (const json& e : j[list]) EXPECT_TRUE(e["shadow_price"].is_null()) << c.name << " " << block << " " << e;
      if (c.most_violated) {
        EXPECT_EQ(j["most_violated"], c.most_violated) << c.name << " " << block;
        const auto worst = std::find_if(j["constraints"].begin(), j["constraints"].end(),
                                        [&](const json& l) { return l["name"] == c.most_violated; });
        ASSERT_NE(worst, j["constraints"].end());
        EXPECT_GT((*worst)["violation"].get<double>(), 1e-5) << c.name << " " << block;
      }
      if (std::string(c.name) == "limited") {
        EXPECT_EQ(j["iterations"].get<int>(), 3) << block;
      }
    }
  }
}

TEST(CliOptimise, BadOptimisationInputIsOneLineNamingTheField) {
  const json base = example("least-cooling-for-methane-purity.json");
  struct Case {
    const char* name;
    // Each edit puts a single fault into its own copy of a good case, so the message can be pinned
    // to that fault.
    std::function<void(json&)> edit;
    // A substring of the error line, not the whole of it, so text before and after it may change
    // freely.
    const char* field;
  };
  // Indices in the messages count from 0 and point at the offending entry. With relaxation {1e-4,
  // 0.0} the first value passes and the zero is refused, hence [1]; a decision repeated at the end
  // is reported at [1], the second copy. The last case shows that the ordinary flowsheet fields
  // are checked too, under their own path without the optimisation prefix.
  const Case cases[] = {
      {"decision not a specification",
       [](json& j) { j["optimisation"]["decisions"][0] = {{"unit", "FLASH"}, {"quantity", "T"}, {"lower", 200}}; },
       "optimisation.decisions[0]: FLASH T is not a specification of the case"},
      {"bounds crossed", [](json& j) { j["optimisation"]["decisions"][0]["lower"] = 1.0; },
       "optimisation.decisions[0].lower: is above \"upper\""},
      {"unknown objective variable",
       [](json& j) { j["optimisation"]["objective"]["minimise"]["quantity"] = "heat"; },
       "optimisation.objective.minimise.quantity: unit \"FLASH\" has no quantity \"heat\""},
      {"unknown unit", [](json& j) { j["optimisation"]["objective"]["minimise"]["unit"] = "drum"; },
       "optimisation.objective.minimise.unit: unknown unit \"drum\""},
      {"unknown stream", [](json& j) { j["optimisation"]["constraints"][0]["stream"] = "overhead"; },
       "optimisation.constraints[0].stream: unknown stream \"overhead\""},
      {"unknown component", [](json& j) { j["optimisation"]["constraints"][0]["component"] = "ARGON"; },
       "optimisation.constraints[0].component: unknown component \"ARGON\""},
      {"fraction without component", [](json& j) { j["optimisation"]["constraints"][0].erase("component"); },
       "optimisation.constraints[0].component: missing"},
      {"limit without bounds", [](json& j) { j["optimisation"]["constraints"][0].erase("lower"); },
       "optimisation.constraints[0]: gives neither \"lower\" nor \"upper\""},
      {"released twice",
       [](json& j) { j["optimisation"]["decisions"].push_back(j["optimisation"]["decisions"][0]); },
       "optimisation.decisions[1]: FLASH duty is released twice"},
      {"both senses",
       [](json& j) { j["optimisation"]["objective"]["maximise"] = j["optimisation"]["objective"]["minimise"]; },
       "optimisation.objective: gives both"},
      {"no objective", [](json& j) { j["optimisation"].erase("objective"); }, "optimisation.objective: missing"},
      {"no decisions", [](json& j) { j["optimisation"]["decisions"] = json::array(); },
       "optimisation.decisions: expected a non-empty array"},
      {"unknown field", [](json& j) { j["optimisation"]["goal"] = 1; }, "optimisation.goal: unknown field"},
      {"not a number", [](json& j) { j["optimisation"]["decisions"][0]["upper"] = "high"; },
       "optimisation.decisions[0].upper: expected a number"},
      {"relaxation not positive", [](json& j) { j["optimisation"]["solver"] = {{"relaxation", {1e-4, 0.0}}}; },
       "optimisation.solver.relaxation[1]: must be positive"},
      {"no optimisation", [](json& j) { j.erase("optimisation"); }, "optimisation: missing"},
      {"the flowsheet case itself", [](json& j) { j["flash"]["P"] = -1.0; }, "flash.P"},
  };
  for (const Case& c : cases) {
    json j = base;
    c.edit(j);
    const std::string file = write_case("bad.json", j);
    const qevtest::CliRun r = run_qev("optimise " + file);
    EXPECT_EQ(r.status, 2) << c.name << ": " << r.err << r.out;
    EXPECT_TRUE(r.out.empty()) << c.name;
    // Counting newlines demands exactly one: a second message, or a line left unterminated, fails.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.field), std::string::npos) << c.name << ": " << r.err;
  }
}

}  // namespace

namespace {

json flowsheet_example(const std::string& name) {
  std::ifstream in(QEV_SOURCE_DIR "/examples/flowsheets/" + name);
  return json::parse(in);
}

// The chiller example's objective, decision and purity limit on another
// flowsheet of the same gas.
json with_chiller_optimisation(json j) {
  j["optimisation"] = example("least-chiller-duty-for-methane-purity.json")["optimisation"];
  j.erase("specifications");
  return j;
}

// The chiller example from another base case: the chiller's duty given
// as `duty` in the case, and the purity limit at `purity`.
json chiller_from(double duty, double purity) {
  json j = example("least-chiller-duty-for-methane-purity.json");
  j["units"][1]["duty"] = duty;
  j["optimisation"]["constraints"][0]["lower"] = purity;
  return j;
}

// Each answer that once claimed what it did not reach: the case, the exit
// status, and what the answer must say (a status, or the field of a
// refusal). Whatever is shown beside a status is a flowsheet whose
// equations hold.
json on_general(json j) {
  j["block"] = "general";
  return j;
}

TEST(CliOptimise, OptimalAndInfeasibleAreClaimedOnlyWhenTheyHold) {
  const double chiller_optimum =
      run_qev("optimise " + kExamples + "least-chiller-duty-for-methane-purity.json --json").json()["objective"];
  const double cooling_optimum =
      run_qev("optimise " + kExamples + "least-cooling-for-methane-purity.json --json").json()["objective"];
  json vapour_base = example("least-cooling-for-methane-purity.json");
  vapour_base["flash"]["duty"] = 0.0;  // the feed at 300 K, 3 MPa: all gas
  json recycle = flowsheet_example("drum-recycle.json");
  recycle["optimisation"] = {
      {"objective", {{"maximise", {{"stream", "GAS"}, {"quantity", "mole_fraction"}, {"component", "METHANE"}}}}},
      {"decisions",
       {{{"unit", "DRUM"}, {"quantity", "T"}, {"lower", 150.0}, {"upper", 300.0}},
        {{"unit", "SPLIT"}, {"quantity", "fraction"}, {"outlet", 1}, {"lower", 0.0}, {"upper", 0.99}}}}};
  struct Case {
    const char* name;
    json j;
    int exit;
    const char* says;  // the JSON status, or (exit 2) the start of the one line
    double objective;  // the optimum, or 0: not checked
  };
  const Case cases[] = {
      // A recycle loop with no pressure change: its mixer's pressure is
      // min(feed, itself), which any pressure below the feed's solves.
      {"loop pressure fixed by no equation", with_chiller_optimisation(flowsheet_example("recycle-purity-spec.json")), 2,
       "units[1]: the pressure of \"MIX\"'s outlet \"M\" is fixed by no equation", 0},
      // The chiller's gas all liquid at the base case (20 MW of cooling):
      // the program from there ended "infeasible"; the example's optimum
      // from its two-phase base case exists.
      {"optimum from a liquid base case", chiller_from(-2.0e7, 0.85), 0, "optimal", chiller_optimum},
      // The same on the general block: from there the program stopped at
      // its iteration limit; from a two-phase start it reaches the optimum.
      {"optimum from a liquid base case, general block", on_general(chiller_from(-2.0e7, 0.85)), 0, "optimal",
       chiller_optimum},
      // A recycle loop whose mixer and splitter outlets no block bounds: the
      // optimum (the drum at its lowest temperature) with every loop flow
      // at zero or above, a valid equilibrium on the two-phase block.
      {"recycle flows stay physical", recycle, 0, "optimal", 0},
      // The single flash all vapour at the base case: the solver stopped
      // without a verdict there; the optimum exists.
      {"optimum from a vapour base case", vapour_base, 0, "optimal", cooling_optimum},
      // 90 % methane is beyond any cooling (the purity peaks at 0.8997 near
      // 10.3 MW): infeasible, shown at a converged point near the peak, not
      // at a corner of the box with the equations unsolved.
      {"least infeasible point converged", chiller_from(-2.0e7, 0.90), 1, "infeasible", 0},
  };
  for (const Case& c : cases) {
    const std::string file = write_case("honest.json", c.j);
    const qevtest::CliRun r = run_qev("optimise " + file + " --json");
    EXPECT_EQ(r.status, c.exit) << c.name << ": " << r.err;
    if (c.exit == 2) {
      EXPECT_TRUE(r.out.empty()) << c.name;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
      continue;
    }
    ASSERT_FALSE(r.out.empty()) << c.name << ": " << r.err;
    const json j = r.json();
    EXPECT_EQ(j["status"], c.says) << c.name << ": " << j.value("message", "");
    EXPECT_TRUE(j["verification"]["converged"].get<bool>()) << c.name;
    EXPECT_LT(j["largest_residual"]["scaled"].get<double>(), 1e-8) << c.name << " " << j["largest_residual"];
    if (c.objective != 0) EXPECT_NEAR(j["objective"].get<double>(), c.objective, 1e-6 * c.objective) << c.name;
    if (std::string(c.says) == "infeasible") {
      const double duty = j["decisions"][0]["value"];
      EXPECT_GT(duty, -1.2e7) << c.name;
      EXPECT_LT(duty, -0.9e7) << c.name;
      EXPECT_GT(j["constraints"][0]["value"].get<double>(), 0.899) << c.name;
    }
    // No flow below zero beyond round-off, in a stream or a flash's phase.
    std::vector<json> flows;
    if (j.contains("streams"))
      for (const json& s : j["streams"]) flows.push_back(s["flows"]);
    else
      flows = {j["flash"]["vapour_flows"], j["flash"]["liquid_flows"]};
    for (const json& fl : flows)
      for (const json& f : fl) EXPECT_GE(f.get<double>(), -1e-10) << c.name;
  }
}

}  // namespace
