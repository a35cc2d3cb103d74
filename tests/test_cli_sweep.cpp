// qev sweep: each point warm-started from the last answer gives the answer a
// fresh solve of that point gives, across phase boundaries (the two-phase
// block's slacks, the general block's relaxed vapour fraction) and for
// every kind of value swept; the boundaries are located; bad input is one
// line naming the field.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;
using qevtest::write_file;

// The macro has to expand to a string literal, since it is joined to the path by literal
// concatenation. The closing slash lets a file name be appended directly.
const std::string kExamples = QEV_SOURCE_DIR "/examples/";

json example(const std::string& name) { return json::parse(qevtest::slurp(kExamples + name)); }

// Runs `qev solve` on the case and returns its parsed JSON, the reference that swept points are
// compared with. The tag goes into the case's file name as well as the failure message, so each
// call needs its own. A non-zero exit is recorded as a failure without stopping the test, and a
// null JSON is returned.
json fresh_solve(const json& kase, const std::string& block, const std::string& tag) {
  const auto f = write_file("fresh-" + tag + ".json", kase.dump());
  const qevtest::CliRun r = run_qev("solve " + f.string() + " --json --block " + block);
  EXPECT_EQ(r.status, 0) << tag << ": " << r.err;
  return r.status == 0 ? r.json() : json();
}

// Compares one entry of a sweep's points with a solve of the same case. The two are laid out
// differently: the sweep has flat outputs named "x.ID", the solve has arrays x and y by component
// position. So ids must be in the component order of the case, and the sweep must have been asked
// for outputs_of(ids).
void expect_same_answer(const json& point, const json& fresh, const std::vector<std::string>& ids,
                        const std::string& what) {
  const json& out = point["outputs"];
  // T and P are never near zero, so their tolerance is relative: 3e-4 K at 300 K. VF and the mole
  // fractions can be zero and get an absolute one.
  EXPECT_NEAR(out["T"].get<double>(), fresh["T"].get<double>(), 1e-6 * fresh["T"].get<double>()) << what;
  EXPECT_NEAR(out["P"].get<double>(), fresh["P"].get<double>(), 1e-6 * fresh["P"].get<double>()) << what;
  EXPECT_NEAR(out["VF"].get<double>(), fresh["VF"].get<double>(), 1e-7) << what;
  // The floor of 1e6 keeps the tolerance from shrinking to nothing for an adiabatic flash: a duty
  // of 0 is compared within 1, a duty of 6e6 within 6.
  EXPECT_NEAR(out["duty"].get<double>(), fresh["duty"].get<double>(),
              1e-6 * std::max(1e6, std::fabs(fresh["duty"].get<double>())))
      << what;
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NEAR(out["x." + ids[i]].get<double>(), fresh["x"][i].get<double>(), 1e-7) << what << " x." << ids[i];
    EXPECT_NEAR(out["y." + ids[i]].get<double>(), fresh["y"][i].get<double>(), 1e-7) << what << " y." << ids[i];
  }
}

// Builds the --output list that expect_same_answer reads back: {"PROPANE"} gives
// "T,P,VF,duty,x.PROPANE,y.PROPANE".
std::string outputs_of(const std::vector<std::string>& ids) {
  std::string s = "T,P,VF,duty";
  for (const std::string& id : ids) s += ",x." + id + ",y." + id;
  return s;
}

// Runs `qev sweep` with --json and returns the parsed result. Like fresh_solve it gives a null
// JSON after a failed run, which is why callers assert is_object() before they loop over the
// points.
json sweep(const std::string& args) {
  const qevtest::CliRun r = run_qev("sweep " + args + " --json");
  EXPECT_EQ(r.status, 0) << args << ": " << r.err;
  // Standard error is not a terminal here: no progress line.
  EXPECT_EQ(r.err, "") << args;
  return r.status == 0 ? r.json() : json();
}

// The reference temperatures come from two separate solves, at VF = 0 and VF = 1, and not from the
// sweep, so the located boundaries are checked against an independent calculation. The same sweep
// is then made with each block.
TEST(CliSweep, TemperatureSweepCrossesBothPhaseBoundariesWithoutARestartAndEveryPointIsAFreshSolve) {
  // Subcooled liquid at 300 K to superheated vapour at 400 K at 1 MPa.
  const std::vector<std::string> ids = {"PROPANE", "NBUTANE", "NPENTANE"};
  const json base = example("light-ends-subcooled.json");
  json bubble_case = base, dew_case = base;
  // The whole flash object is replaced, not a single key, so the T of the base case goes and just
  // P and VF are fixed.
  bubble_case["flash"] = {{"P", 1e6}, {"VF", 0.0}};
  dew_case["flash"] = {{"P", 1e6}, {"VF", 1.0}};
  const double bubble = fresh_solve(bubble_case, "two-phase", "bubble")["T"].get<double>();
  const double dew = fresh_solve(dew_case, "two-phase", "dew")["T"].get<double>();
  // Both boundaries must lie strictly inside the swept range, or the checks below on crossing them
  // would mean nothing.
  ASSERT_LT(300, bubble);
  ASSERT_LT(bubble, dew);
  ASSERT_LT(dew, 400);

  for (const std::string block : {"two-phase", "general"}) {
    // Ten steps make eleven points, since both ends are included: 300, 310, ... 400 K.
    const json j = sweep(kExamples + "light-ends-subcooled.json --vary T=300:400:10 --block " + block +
                         " --output " + outputs_of(ids));
    ASSERT_TRUE(j.is_object()) << block;
    ASSERT_EQ(j["points"].size(), 11u);
    std::vector<std::string> phases;
    for (size_t i = 0; i < j["points"].size(); ++i) {
      const json& p = j["points"][i];
      ASSERT_TRUE(p["converged"].get<bool>()) << block << " point " << i;
      // Only the first point has no earlier answer to start from. A fresh start at any later point
      // means that the warm start was given up there.
      EXPECT_EQ(p["fresh_start"].get<bool>(), i == 0) << block << " point " << i << ": restarted";
      phases.push_back(p["phase"]);
      json kase = base;
      // The temperature is taken from the sweep's own record, so the fresh solve gets the very
      // value the sweep reports and no rounding of a recomputed grid enters the comparison.
      kase["flash"]["T"] = p["values"][0];
      expect_same_answer(p, fresh_solve(kase, block, block + std::to_string(i)), ids,
                         block + " T = " + p["values"][0].dump());
    }
    EXPECT_EQ(phases.front(), "liquid") << block;
    EXPECT_EQ(phases.back(), "vapour") << block;
    // Both boundaries, marked on the first point past each and located.
    const json& b = j["phase_boundaries"];
    ASSERT_EQ(b.size(), 2u) << block << ": " << b.dump();
    EXPECT_EQ(b[0]["from"], "liquid");
    EXPECT_EQ(b[0]["to"], "two-phase");
    EXPECT_EQ(b[1]["from"], "two-phase");
    EXPECT_EQ(b[1]["to"], "vapour");
    EXPECT_TRUE(b[0]["located"].get<bool>() && b[1]["located"].get<bool>()) << block;
    // The points are 10 K apart, so agreement within 0.01 K shows that the boundary was narrowed
    // down inside its interval and not just read off the grid.
    EXPECT_NEAR(b[0]["at"][0].get<double>(), bubble, 0.01) << block;
    EXPECT_NEAR(b[1]["at"][0].get<double>(), dew, 0.01) << block;
    // "between" holds the indices of the two points around the boundary; its second entry is the
    // first point past it, the one that carries the phase_change mark.
    EXPECT_EQ(j["points"][b[0]["between"][1].get<size_t>()]["phase_change"], "liquid -> two-phase");
    EXPECT_EQ(j["points"][b[1]["between"][1].get<size_t>()]["phase_change"], "two-phase -> vapour");
    EXPECT_EQ(j["summary"]["failed"], 0);
    EXPECT_EQ(j["summary"]["restarts"], 0);
  }
}

// Each row pairs a --vary argument with a function that makes the same change directly in the case
// file's JSON. Every point is then solved from that edited case and compared, so a new row needs
// both halves to mean the same change.
TEST(CliSweep, EveryKindOfSweptValueGivesTheFreshSolveAtEachPoint) {
  // The order matters twice: the fresh solve's x and y are read by position, and the row for the
  // ethane flow writes flows[1], the second component here.
  const std::vector<std::string> gas = {"METHANE", "ETHANE", "PROPANE", "NBUTANE", "NPENTANE"};
  struct Sweep {
    const char* what;
    const char* file;
    const char* vary;
    const char* block;
    // The case of point value v.
    std::function<void(json&, double)> set;
  } sweeps[] = {
      {"duty of an adiabatic flash", "natural-gas-adiabatic.json", "duty=0:6e6:3", "two-phase",
       [](json& c, double v) { c["flash"]["duty"] = v; }},
      {"duty, general block", "natural-gas-adiabatic.json", "duty=0:6e6:3", "general",
       [](json& c, double v) { c["flash"]["duty"] = v; }},
      {"pressure into the liquid", "natural-gas-tp.json", "P=2e6:8e6:4", "two-phase",
       [](json& c, double v) { c["flash"]["P"] = v; }},
      {"one feed flow", "natural-gas-tp.json", "feed.flows.ETHANE=0.05:0.45:4", "two-phase",
       [](json& c, double v) { c["feed"]["flows"][1] = v; }},
      {"total feed flow", "natural-gas-tp.json", "feed.flow=0.5:4:2", "general",
       [](json& c, double v) {
         // Scaling flows that add up to 1 makes their total v and keeps the composition: the range
         // 0.5:4:2 gives totals of 0.5, 2.25 and 4.
         for (json& f : c["feed"]["flows"]) f = f.get<double>() * v;  // the flows add up to 1
       }},
      {"vapour fraction from the bubble point", "natural-gas-p-vf.json", "VF=0:0.5:4", "two-phase",
       [](json& c, double v) { c["flash"]["VF"] = v; }},
      {"feed temperature of an adiabatic flash", "natural-gas-adiabatic.json", "feed.T=250:350:2", "two-phase",
       [](json& c, double v) { c["feed"]["T"] = v; }},
  };
  // Counts across all the sweeps, not within one, so that no two fresh solves share a tag and with
  // it a file name.
  int n = 0;
  for (const Sweep& s : sweeps) {
    const json j = sweep(kExamples + s.file + " --vary " + s.vary + " --block " + s.block + " --output " +
                         outputs_of(gas));
    ASSERT_TRUE(j.is_object()) << s.what;
    for (const json& p : j["points"]) {
      ASSERT_TRUE(p["converged"].get<bool>()) << s.what << " at " << p["values"].dump();
      // The case is loaded again for every point because the total-flow row multiplies what it
      // finds. On a reused case the factors would pile up: after 0.5, the point 2.25 would get a
      // total of 1.125.
      json kase = example(s.file);
      s.set(kase, p["values"][0].get<double>());
      expect_same_answer(p, fresh_solve(kase, s.block, "kind" + std::to_string(n++)), gas,
                         std::string(s.what) + " at " + p["values"].dump());
    }
  }
}

// Checks the order and values of a grid of two swept quantities, then runs the same grid again for
// the printed table, the CSV file and the plot.
TEST(CliSweep, TwoDimensionalGridInOutputOrderWithTableCsvAndPlot) {
  const std::string args = kExamples + "natural-gas-tp.json --vary T=230:270:2 --vary P=2e6:4e6:2";
  const json j = sweep(args);
  ASSERT_EQ(j["points"].size(), 9u);
  ASSERT_EQ(j["swept"].size(), 2u);
  EXPECT_EQ(j["swept"][0]["unit"], "K");
  EXPECT_EQ(j["swept"][1]["unit"], "Pa");
  for (size_t k = 0; k < 9; ++k) {
    const json& p = j["points"][k];
    // The first --vary is the outer loop and the second the inner one, whatever order the points
    // were solved in. For k = 5 the index is {1, 2}, which is 250 K and 4 MPa.
    EXPECT_EQ(p["index"], json::array({k / 3, k % 3}));
    EXPECT_DOUBLE_EQ(p["values"][0].get<double>(), 230 + 20.0 * static_cast<double>(k / 3));
    EXPECT_DOUBLE_EQ(p["values"][1].get<double>(), 2e6 + 1e6 * static_cast<double>(k % 3));
    EXPECT_TRUE(p["converged"].get<bool>());
    // No --output is given in this run, so T and P are here as default outputs. The flash fixes
    // both, so they must equal the swept values to within rounding.
    EXPECT_DOUBLE_EQ(p["outputs"]["T"].get<double>(), p["values"][0].get<double>());
    EXPECT_DOUBLE_EQ(p["outputs"]["P"].get<double>(), p["values"][1].get<double>());
  }
  // The last point of the serpentine is reached from its neighbour, and is
  // the fresh solve.
  json kase = example("natural-gas-tp.json");
  // Point 6 has index {2, 0}: the third temperature, 270 K, and the first pressure, 2 MPa.
  kase["flash"] = {{"T", 270.0}, {"P", 2e6}};
  const json fresh = fresh_solve(kase, "two-phase", "grid");
  EXPECT_NEAR(j["points"][6]["outputs"]["VF"].get<double>(), fresh["VF"].get<double>(), 1e-8);

  const auto csv = qevtest::scratch_dir() / "grid.csv";
  const auto svg = qevtest::scratch_dir() / "grid.svg";
  const qevtest::CliRun table =
      run_qev("sweep " + args + " --output VF,x.METHANE --csv " + csv.string() + " --plot " + svg.string());
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("x.METHANE"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("9 points, 0 failed"), std::string::npos) << table.out;
  const std::string text = qevtest::slurp(csv);
  // The swept values come first with their units, then the requested outputs in the order asked
  // for, then the status columns.
  EXPECT_EQ(text.substr(0, text.find('\n')), "T (K),P (Pa),VF,x.METHANE,phase,converged,iterations,phase_change");
  // One header and nine points, each line ended by a newline, the last one included.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
  const std::string picture = qevtest::slurp(svg);
  EXPECT_NE(picture.find("T (K)"), std::string::npos);
  EXPECT_NE(picture.find("P = 3e+06"), std::string::npos) << "one series per value of the second swept value";
}

// ---- flowsheets --------------------------------------------------------------

const std::string kFlowsheets = QEV_SOURCE_DIR "/examples/flowsheets/";
const std::string kColumns = QEV_SOURCE_DIR "/examples/columns/";

// A heater and an adiabatic drum on a liquid feed: heated from subcooled
// liquid to superheated vapour, both flash blocks cross both boundaries.
json heater_drum() {
  // With no duty and no pressure drop the drum keeps the state the heater gives it, so both units
  // change phase in the same interval of a sweep. The test of the phase marks depends on this.
  // HEATER is units[1], the place its JSON pointer names.
  return json::parse(R"({
    "components": ["PROPANE", "NBUTANE", "NPENTANE"],
    "thermo": {"model": "peng-robinson"},
    "units": [
      {"name": "FEED", "type": "feed", "outlet": "F", "flows": [0.3, 0.4, 0.3], "T": 300.0, "P": 1.0e6},
      {"name": "HEATER", "type": "heater", "inlet": "F", "outlet": "H", "T": 300.0},
      {"name": "DRUM", "type": "flash", "inlet": "H", "vapour": "VAP", "liquid": "LIQ", "duty": 0.0,
       "pressure_drop": 0.0}
    ]
  })");
}

// A number of a flowsheet solve's JSON by its sweep output name:
// STREAM.T, STREAM.flow, STREAM.x.ID, UNIT.QUANTITY.
double flowsheet_value(const json& r, const std::string& name) {
  // Only the first dot separates owner from quantity, so "GAS.x.METHANE" becomes "GAS" and
  // "x.METHANE".
  const size_t dot = name.find('.');
  const std::string owner = name.substr(0, dot), rest = name.substr(dot + 1);
  const std::vector<std::string> ids = r["components"];
  // Streams are searched before units, so a stream wins if a unit has the same name.
  for (const json& s : r["streams"])
    if (s["name"] == owner) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. The component's position in the result's own list then selects the mole fraction.
      if (rest.rfind("x.", 0) == 0)
        for (size_t i = 0; i < ids.size(); ++i)
          if (ids[i] == rest.substr(2)) return s["mole_fractions"][i].get<double>();
      return s[rest].get<double>();
    }
  for (const json& u : r["units"])
    if (u["name"] == owner) return u[rest].get<double>();
  ADD_FAILURE() << "no " << name << " in the result";
  // NaN compares false with everything, so the caller's EXPECT_NEAR fails too and names the output
  // concerned.
  return NAN;
}

// Solves the flowsheet afresh at each point of a sweep and compares the named outputs. The case is
// taken by value and edited in place; one copy serves all points because each overwrites the same
// number at the JSON pointer. A failed ASSERT leaves only this function, so the calling test goes
// on to its next sweep.
void expect_fresh_flowsheet_points(const json& sweep, json kase, const std::string& pointer,
                                   const std::vector<std::string>& outputs, const std::string& block,
                                   const std::string& what) {
  // Static, so that the file names stay distinct across calls from different tests.
  static int n = 0;
  for (const json& p : sweep["points"]) {
    ASSERT_TRUE(p["converged"].get<bool>()) << what << " at " << p["values"].dump() << ": " << p.dump();
    json& at = kase[json::json_pointer(pointer)];
    // The type already in the case decides how the value is written: where the file has an
    // integer, a swept 4.0 is stored as 4, and elsewhere it stays as the sweep printed it.
    at = at.is_number_integer() ? json(p["values"][0].get<int64_t>()) : p["values"][0];  // a stage number
    const auto f = write_file("fresh-fs-" + std::to_string(n++) + ".json", kase.dump());
    const qevtest::CliRun r = run_qev("solve " + f.string() + " --json --block " + block);
    ASSERT_EQ(r.status, 0) << what << " at " << p["values"].dump() << ": " << r.err;
    const json fresh = r.json();
    for (const std::string& o : outputs) {
      const double want = flowsheet_value(fresh, o), got = p["outputs"][o].get<double>();
      // Relative for large values and absolute for small ones: a duty of 2e6 is held to about 2, a
      // fraction of 0.5 to about 1.1e-6.
      EXPECT_NEAR(got, want, 1e-6 * std::max(1.0, std::fabs(want)) + 1e-7) << what << " " << o << " at "
                                                                            << p["values"].dump();
    }
  }
}

// The swept name and the JSON pointer of a row are matched by hand and must address the same
// number, as SPLIT.fraction1 and /units/3/fractions/0 do. Otherwise the fresh solves would be of
// other cases than the swept points.
TEST(CliSweep, FlowsheetSweepsOfSpecificationsUnitsAndFeedsGiveTheFreshSolveAtEachPoint) {
  struct Sweep {
    const char* what;
    std::string file;
    const char* vary;
    const char* pointer;  // where the swept value sits in the case file
    const char* outputs;
    const char* block;
    // The first point is not counted, though it too starts fresh. That is why the sweep over 10,
    // 12 and 14 stages expects 2 and not 3.
    int restarts = 0;  // points solved from their own initialisation
  } sweeps[] = {
      {"design specification (vapour purity, chiller duty free)", kFlowsheets + "purity-spec.json",
       "GAS.mole_fraction.METHANE=0.80:0.88:4", "/specifications/0/value", "CHILLER.duty,DRUM.T,DRUM.VF,GAS.x.METHANE",
       "two-phase"},
      {"design specification by its path, general block", kFlowsheets + "purity-spec.json",
       "specifications.0.value=0.80:0.88:2", "/specifications/0/value", "CHILLER.duty,DRUM.T,GAS.x.METHANE", "general"},
      {"split fraction of a recycle", kFlowsheets + "drum-recycle.json", "SPLIT.fraction1=0.2:0.8:3",
       "/units/3/fractions/0", "RECYCLE.flow,M.flow,DRUM.duty,MIX.T", "two-phase"},
      {"one feed flow through a train", kFlowsheets + "two-stage-train.json", "FEED.flows.METHANE=0.3:0.9:3",
       "/units/0/flows/1", "HP.VF,LP.VF,LP-GAS.flow,HEATER.duty", "general"},
      {"heater temperature through a train", kFlowsheets + "two-stage-train.json", "HEATER.T=220:300:4",
       "/units/1/T", "HP.VF,LP.VF,HEATER.duty,LP.T", "two-phase"},
      {"valve outlet pressure", kFlowsheets + "two-stage-train.json", "VALVE.P=5e5:2e6:3", "/units/3/P",
       "LP.VF,LP.T,LP-GAS.flow", "two-phase"},
      {"a column's reflux ratio", kColumns + "benzene-toluene.json", "C1.reflux_ratio=1.5:3:3",
       "/units/1/specifications/0/value", "D.x.BENZENE,C1.condenser_duty,C1.reboiler_duty", "two-phase"},
      {"a column's distillate rate, general block", kColumns + "benzene-toluene.json", "C1.distillate_rate=0.4:0.6:2",
       "/units/1/specifications/1/value", "D.x.BENZENE,B.x.TOLUENE,C1.reboiler_duty", "general"},
      // Values built into the flowsheet rather than put in place: each
      // point built again, Newton still started from the last answer.
      {"a column's feed stage by its path", kColumns + "benzene-toluene.json", "units.1.feeds.0.stage=4:12:4",
       "/units/1/feeds/0/stage", "D.x.BENZENE,B.x.TOLUENE,C1.condenser_duty", "general"},
      // Another layout at each point: each from its own initialisation.
      {"a column's number of stages", kColumns + "benzene-toluene.json", "C1.stages=10:14:2", "/units/1/stages",
       "D.x.BENZENE,C1.reboiler_duty", "two-phase", 2},
  };
  for (const Sweep& s : sweeps) {
    const json j = sweep(s.file + " --vary " + s.vary + " --block " + s.block + " --output " + s.outputs);
    ASSERT_TRUE(j.is_object()) << s.what;
    std::vector<std::string> outputs;
    // The names are read back from the sweep's result, which saves splitting the comma-separated
    // argument.
    for (const json& o : j["outputs"]) outputs.push_back(o["name"]);
    expect_fresh_flowsheet_points(j, json::parse(qevtest::slurp(s.file)), s.pointer, outputs, s.block, s.what);
    EXPECT_EQ(j["summary"]["restarts"], s.restarts) << s.what;
  }
}

// In a flowsheet a point's phase is an object keyed by unit name, where a single flash has a plain
// string.
TEST(CliSweep, FlowsheetHeatedThroughBothBoundariesMarksEachFlashUnit) {
  const auto file = write_file("heater-drum.json", heater_drum().dump());
  for (const std::string block : {"two-phase", "general"}) {
    const json j = sweep(file.string() + " --vary HEATER.T=300:400:10 --block " + block +
                         " --output HEATER.duty,DRUM.VF,VAP.flow,LIQ.flow");
    ASSERT_TRUE(j.is_object()) << block;
    EXPECT_EQ(j["swept"][0]["unit"], "K");
    const json& pts = j["points"];
    ASSERT_EQ(pts.size(), 11u);
    EXPECT_EQ(pts.front()["phase"], json({{"HEATER", "liquid"}, {"DRUM", "liquid"}})) << block;
    EXPECT_EQ(pts.back()["phase"], json({{"HEATER", "vapour"}, {"DRUM", "vapour"}})) << block;
    const json& b = j["phase_boundaries"];
    // Four unit changes make only two boundaries: changes of several units in one interval count
    // as one, and its phase_change joins them with "; ".
    ASSERT_EQ(b.size(), 2u) << block << ": " << b.dump();
    EXPECT_EQ(pts[b[0]["between"][1].get<size_t>()]["phase_change"],
              "HEATER: liquid -> two-phase; DRUM: liquid -> two-phase");
    EXPECT_EQ(pts[b[1]["between"][1].get<size_t>()]["phase_change"],
              "HEATER: two-phase -> vapour; DRUM: two-phase -> vapour");
    // Between 330 and 340 K, and 360 and 370 K (the single flash's bubble
    // and dew points of this liquid at 1 MPa lie there).
    EXPECT_EQ(b[0]["between"], json({3, 4})) << block;
    EXPECT_EQ(b[1]["between"], json({6, 7})) << block;
    expect_fresh_flowsheet_points(j, heater_drum(), "/units/1/T", {"HEATER.duty", "DRUM.VF", "VAP.flow", "LIQ.flow"},
                                  block, "heater-drum " + block);
  }
}

// Bad input must give exit status 2, nothing on standard output and one line on standard error.
TEST(CliSweep, BadInputIsOneLineNamingTheField) {
  // The trailing space lets options follow directly. Used alone, as in one row, it makes a sweep
  // with no --vary at all.
  const std::string c = kExamples + "light-ends-subcooled.json ";
  struct Bad {
    // args is what follows "sweep "; named is a part of the expected message, not the whole of it.
    std::string args, named;
  } cases[] = {
      {c + "--vary TEMP=300:400:10", "--vary TEMP=300:400:10: unknown variable \"TEMP\""},
      {c + "--vary feed.flows.WATER=0:1:2", "unknown variable \"feed.flows.WATER\""},
      {c + "--vary T=300:300:10", "--vary T=300:300:10: empty range"},
      {c + "--vary T=300:400:0", "--vary T=300:400:0: zero steps"},
      {c + "--vary T=300:400:2.5", "STEPS must be a whole number"},
      {c + "--vary T=300:hot:10", "--vary T=300:hot:10: TO"},
      {c + "--vary T=300:400", "NAME=FROM:TO:STEPS"},
      {c + "--vary VF=0:1:10", "--vary VF=0:1:10: the case's flash does not fix VF (it fixes T and P)"},
      {c + "--vary T=-5:300:10", "flash.T"},
      {c + "--vary feed.flows.PROPANE=-1:1:2", "feed.flows[0]"},
      {c + "--vary T=300:400:2 --vary T=310:320:2", "swept twice"},
      {c + "--vary T=300:400:2 --vary P=1e5:1e6:2 --vary feed.T=300:310:2", "at most two"},
      {c, "--vary"},
      {c + "--vary T=300:400:2 --output T,colour", "--output: unknown output \"colour\""},
      {"--vary T=300:400:2", "no input file"},
      // Flowsheets: a unit's or a stream's quantity, a specification's value.
      {kFlowsheets + "purity-spec.json --vary DRUM.colour=1:2:2", "--vary DRUM.colour=1:2:2: unit DRUM does not fix colour"},
      {kFlowsheets + "purity-spec.json --vary CHILLER.duty=-3e6:-1e6:2", "CHILLER.duty is freed by specifications[0]"},
      {kFlowsheets + "purity-spec.json --vary GAS.T=200:250:2", "no specification fixes that quantity of stream GAS"},
      {kFlowsheets + "purity-spec.json --vary GAS.mole_fraction.METHANE=0.8:1.2:2", "specifications[0].value"},
      {kFlowsheets + "drum-recycle.json --vary SPLIT.fraction2=0.1:0.2:2", "fraction1 to fraction1"},
      {kFlowsheets + "drum-recycle.json --vary SPLIT.fraction1=0.5:1.5:2", "--vary SPLIT.fraction1=0.5:1.5:2: units[3].fractions"},
      {kFlowsheets + "drum-recycle.json --vary FEED.flows.WATER=0:1:2", "unknown component \"WATER\""},
      {kFlowsheets + "drum-recycle.json --vary PUMP.T=300:310:2", "unknown variable \"PUMP.T\" (UNIT.T"},
      {kFlowsheets + "drum-recycle.json --vary T=300:310:2", "unknown variable \"T\""},
      // The property data are not swept; a stage number moves in whole stages.
      {kExamples + "demo.json --vary thermo.kij.0.1=0:0.1:2", "--vary thermo.kij.0.1=0:0.1:2: thermo holds the property data"},
      {kExamples + "demo.json --vary components.2.tc=500:550:2", "components holds the property data"},
      {kColumns + "benzene-toluene.json --vary C1.stages=10:20:3", "--vary C1.stages=10:20:3: a whole number is swept in whole steps"},
      {kColumns + "benzene-toluene.json --vary C1.reflux=1:2:2", "column C1 does not fix reflux (it fixes reflux_ratio, distillate_rate"},
      // A value put in place on the built column keeps the checks a build gives it.
      {kColumns + "benzene-toluene.json --vary C1.distillate_rate=0.5:1.5:2",
       "units[1].specifications[1].value: distillate_rate 1 kmol/s is not below the column's feed"},
  };
  for (const Bad& b : cases) {
    const qevtest::CliRun r = run_qev("sweep " + b.args);
    EXPECT_EQ(r.status, 2) << b.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << b.args;
    // The first newline must be the last character, so there is exactly one line and it is
    // terminated. An empty message passes here as well, because both sides are then npos, but the
    // search for the named text below rejects it.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << b.args << ": not one line: " << r.err;
    EXPECT_NE(r.err.find(b.named), std::string::npos) << b.args << ": " << r.err;
  }
}

TEST(CliSweep, ProgressLineOfSweepsEnvelopesAndBatchesOnlyOnATerminal) {
  // `script` runs the command on a pseudo-terminal; the tests above run
  // them with standard error a pipe and see nothing there.
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script command";
  // A batch file lists one case path per line; two cases give the count 2/2 expected below.
  const auto batch = write_file("progress.jsonl", kExamples + "demo.json\n" + kExamples + "natural-gas-tp.json\n");
  struct Long {
    // line is the final state of the progress line: four steps make five points, hence 5/5.
    std::string args, line;
  } runs[] = {
      {"sweep " + kExamples + "light-ends-subcooled.json --vary T=300:400:4 --json", "sweep: points 5/5, 0 failed"},
      {"envelope " + kExamples + "natural-gas-tp.json --json", "envelope: curves 1/1, 0 failed"},
      {"batch " + batch.string() + " -j 2", "batch: cases 2/2, 0 failed"},
  };
  int n = 0;
  for (const Long& r : runs) {
    const auto log = qevtest::scratch_dir() / ("tty" + std::to_string(n++) + ".log");
    // The redirection inside the quotes drops the command's standard output, so only its standard
    // error reaches the pseudo-terminal and is recorded in the log. With -e, script returns the
    // exit status of the command, which lets the ASSERT below see a failing run. The command
    // stands in single quotes, so args must not contain one.
    const std::string cmd = "script -qec '" QEV_BINARY_DIR "/bin/qev " + r.args + " >/dev/null' " +
                            log.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << r.args;
    const std::string seen = qevtest::slurp(log);
    EXPECT_NE(seen.find(r.line), std::string::npos) << r.args << ": " << seen;
    EXPECT_NE(seen.find("elapsed"), std::string::npos) << r.args << ": " << seen;
  }
}

}  // namespace
