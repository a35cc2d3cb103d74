// The public C++ API of the engine (qev/engine.h) against the command: the
// same bundled cases give the answers `qev solve --json` and `qev optimise
// --json` write, errors carry the command's codes and name the field, a
// value changed and solved again from the last answer lands where a fresh
// solve of the changed case lands.
#include "qev/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qev::engine::Code;
using qev::engine::Flowsheet;

const std::string kExamples = QEV_SOURCE_DIR "/examples/";

Flowsheet load(const std::string& relative) {
  auto made = Flowsheet::from_file(kExamples + relative);
  EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
  return std::move(made.value());
}

// Every number of `want` equals the same number of `got` (relative 1e-9);
// the keys of `want` are all in `got`.
void expect_same(const json& got, const json& want, const std::string& at = "") {
  if (want.is_number()) {
    ASSERT_TRUE(got.is_number()) << at;
    const double a = got.get<double>(), b = want.get<double>();
    EXPECT_LE(std::fabs(a - b), 1e-9 * std::max(1.0, std::fabs(b))) << at << ": " << a << " vs " << b;
  } else if (want.is_object()) {
    for (const auto& [k, v] : want.items()) {
      if (k == "library_messages") continue;  // the diagnostics of everything the process ran
      ASSERT_TRUE(got.contains(k)) << at << "." << k;
      expect_same(got[k], v, at + "." + k);
    }
  } else if (want.is_array()) {
    ASSERT_TRUE(got.is_array() && got.size() == want.size()) << at;
    for (size_t i = 0; i < want.size(); ++i) expect_same(got[i], want[i], at + "[" + std::to_string(i) + "]");
  } else {
    EXPECT_EQ(got, want) << at;
  }
}

// A flowsheet with a recycle, a column, a column with design
// specifications, and the single flash: the command's answer, number for number.
TEST(EngineApi, SolvesTheBundledCasesAsTheCommandDoes) {
  for (const std::string c : {"flowsheets/drum-recycle.json", "columns/benzene-toluene.json",
                              "flowsheets/purity-spec.json", "demo.json"}) {
    SCOPED_TRACE(c);
    Flowsheet fs = load(c);
    const qev::engine::Solution s = fs.solve();
    EXPECT_EQ(s.code, Code::ok) << s.message;
    EXPECT_TRUE(s.converged);
    EXPECT_FALSE(s.warm);
    const qevtest::CliRun run = qevtest::run_qev("solve " + kExamples + c + " --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const json want = run.json();
    expect_same(json::parse(fs.to_json()), want);
    EXPECT_EQ(s.iterations, want["iterations"].get<int>());
    if (!fs.is_flowsheet()) continue;
    // The values read by name and the streams agree with the JSON.
    const json& first = want["streams"][0];
    const std::string name = first["name"];
    EXPECT_DOUBLE_EQ(fs.value(name + ".T").value(), first["T"].get<double>());
    EXPECT_DOUBLE_EQ(fs.value(name + ".x." + want["components"][0].get<std::string>()).value(),
                     first["mole_fractions"][0].get<double>());
    const std::vector<qev::engine::StreamState> streams = fs.streams();
    ASSERT_EQ(streams.size(), want["streams"].size());
    EXPECT_EQ(streams[0].name, name);
    EXPECT_DOUBLE_EQ(streams[0].P, first["P"].get<double>());
    EXPECT_EQ(streams[0].mole_fractions.size(), fs.components().size());
    if (want.contains("columns")) {
      const auto cols = fs.columns();
      ASSERT_EQ(cols.size(), want["columns"].size());
      const json& stages = want["columns"][0]["stages"];
      ASSERT_EQ(cols[0].stages.size(), stages.size());
      EXPECT_DOUBLE_EQ(cols[0].stages.back().T, stages.back()["T"].get<double>());
      EXPECT_DOUBLE_EQ(cols[0].stages[0].x[0], stages[0]["x"][0].get<double>());
      EXPECT_DOUBLE_EQ(cols[0].reboiler_duty, want["columns"][0]["reboiler_duty"].get<double>());
    }
  }
}

// A recycle with a million times the feed: the host's flow scale follows
// the feed in the API as in the command, so the answers agree (the API
// solved without it at the scale of the last case the process set).
TEST(EngineApi, AHugeFeedSolvesAsTheCommandSolvesIt) {
  json c = json::parse(qevtest::slurp(kExamples + "flowsheets/drum-recycle.json"));
  for (json& f : c["units"][0]["flows"]) f = f.get<double>() * 1e6;
  const std::filesystem::path file = qevtest::scratch_dir() / "drum-recycle-1e6.json";
  std::ofstream(file) << c.dump();
  auto made = Flowsheet::from_file(file.string());
  ASSERT_TRUE(made.ok());
  Flowsheet fs = std::move(made.value());
  const qev::engine::Solution s = fs.solve();
  EXPECT_EQ(s.code, Code::ok) << s.message;
  const qevtest::CliRun run = qevtest::run_qev("solve " + file.string() + " --json");
  ASSERT_EQ(run.status, 0) << run.err;
  const json want = run.json();
  expect_same(json::parse(fs.to_json())["streams"], want["streams"]);
  EXPECT_EQ(s.iterations, want["iterations"].get<int>());
}

// The single flash and a column, optimised: the command's optimum.
TEST(EngineApi, OptimisesAsTheCommandDoes) {
  for (const std::string c : {"optimisation/least-cooling-for-methane-purity.json",
                              "optimisation/least-reboiler-duty-for-two-purities.json"}) {
    SCOPED_TRACE(c);
    Flowsheet fs = load(c);
    const auto r = fs.optimise();
    ASSERT_TRUE(r.ok()) << r.error().message;
    const qev::engine::Optimum& o = r.value();
    const qevtest::CliRun run = qevtest::run_qev("optimise " + kExamples + c + " --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const json want = run.json();
    EXPECT_EQ(o.code, Code::ok);
    EXPECT_EQ(o.status, want["status"]);
    EXPECT_TRUE(o.verified);
    EXPECT_NEAR(o.objective, want["objective"].get<double>(), 1e-9 * std::fabs(want["objective"].get<double>()));
    EXPECT_EQ(o.objective_unit, want["objective_unit"]);
    ASSERT_EQ(o.decisions.size(), want["decisions"].size());
    for (size_t i = 0; i < o.decisions.size(); ++i) {
      EXPECT_EQ(o.decisions[i].name, want["decisions"][i]["name"]);
      EXPECT_NEAR(o.decisions[i].value, want["decisions"][i]["value"].get<double>(),
                  1e-9 * std::max(1.0, std::fabs(want["decisions"][i]["value"].get<double>())));
      EXPECT_EQ(o.decisions[i].activity, want["decisions"][i]["activity"]);
    }
    ASSERT_EQ(o.constraints.size(), want["constraints"].size());
    for (size_t i = 0; i < o.constraints.size(); ++i)
      EXPECT_NEAR(o.constraints[i].value, want["constraints"][i]["value"].get<double>(), 1e-9);
    // The flowsheet holds the optimum: its values are read as after a solve.
    EXPECT_TRUE(fs.solution().converged);
    EXPECT_FALSE(fs.values().empty());
  }
}

// A fixed value changed and solved from the last answer lands on the answer
// of a fresh solve of the changed case; values of several sizes and kinds.
TEST(EngineApi, ResolvesWarmToTheFreshAnswerOfTheChangedCase) {
  struct Change {
    std::string file, name;
    double value;
    std::string watch;
  };
  const std::vector<Change> changes = {
      {"flowsheets/drum-recycle.json", "DRUM.T", 250.0, "GAS.flow"},
      {"flowsheets/drum-recycle.json", "FEED.flows.METHANE", 0.6, "PURGE.x.PROPANE"},
      {"columns/benzene-toluene.json", "C1.reflux_ratio", 3.0, "C1.reboiler_duty"},
      {"demo.json", "T", 230.0, "VF"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.file + " " + c.name);
    Flowsheet fs = load(c.file);
    ASSERT_TRUE(fs.solve().converged);
    const double before = fs.value(c.watch).value();
    ASSERT_TRUE(fs.set(c.name, c.value).ok());
    const qev::engine::Solution s = fs.solve();
    ASSERT_TRUE(s.converged) << s.message;
    EXPECT_TRUE(s.warm);
    auto fresh = Flowsheet::from_text(fs.case_json(), "changed");
    ASSERT_TRUE(fresh.ok());
    ASSERT_TRUE(fresh.value().solve().converged);
    const double want = fresh.value().value(c.watch).value();
    EXPECT_NE(before, want);
    EXPECT_NEAR(fs.value(c.watch).value(), want, 1e-7 * std::max(1.0, std::fabs(want)));
  }
}

// Two flowsheets of different components alive together: each works on its
// own components whatever the other did last.
TEST(EngineApi, FlowsheetsOfDifferentComponentsLiveSideBySide) {
  Flowsheet a = load("flowsheets/drum-recycle.json");
  Flowsheet b = load("columns/benzene-toluene.json");
  ASSERT_TRUE(a.solve().converged);
  const double gas = a.value("GAS.flow").value();
  ASSERT_TRUE(b.solve().converged);
  ASSERT_TRUE(a.set("DRUM.T", 240.0).ok());  // the value it has: the same answer again
  ASSERT_TRUE(a.solve().converged);
  EXPECT_NEAR(a.value("GAS.flow").value(), gas, 1e-9);
  EXPECT_EQ(b.components(), (std::vector<std::string>{"BENZENE", "TOLUENE"}));
}

TEST(EngineApi, FaultsCarryTheCommandsCodesAndNameTheField) {
  const std::string bad_t = R"({"components": ["METHANE", "ETHANE"], "thermo": {"model": "ideal"}, "units": [
      {"name": "F", "type": "feed", "outlet": "S", "flows": [1, 1], "T": -3, "P": 1e6}]})";
  auto made = Flowsheet::from_text(bad_t, "mine.json");
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().code, Code::bad_input);
  EXPECT_NE(made.error().message.find("mine.json: units[0].T"), std::string::npos) << made.error().message;

  auto missing = Flowsheet::from_file(kExamples + "no-such-case.json");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, Code::bad_input);
  EXPECT_EQ(qevtest::run_qev("solve " + kExamples + "no-such-case.json").status, 2);

  Flowsheet fs = load("flowsheets/drum-recycle.json");
  EXPECT_EQ(fs.value("GAS.T").code(), Code::bad_input);  // nothing solved yet
  const qev::engine::Status unknown = fs.set("NOPE.T", 300);
  EXPECT_EQ(unknown.code, Code::bad_input);
  EXPECT_NE(unknown.message.find("NOPE"), std::string::npos) << unknown.message;
  const qev::engine::Status out_of_range = fs.set("SPLIT.fraction1", 1.5);
  EXPECT_EQ(out_of_range.code, Code::bad_input);
  EXPECT_NE(out_of_range.message.find("fractions[0]"), std::string::npos) << out_of_range.message;
  EXPECT_EQ(fs.solve({"sideways"}).code, Code::bad_input);
  ASSERT_TRUE(fs.solve().converged);  // the refused values left the case as it was
  EXPECT_EQ(fs.value("GAS.nope").code(), Code::bad_input);
  EXPECT_EQ(fs.optimise().code(), Code::bad_input);  // no optimisation object
  EXPECT_EQ(fs.column_plot_svg().code(), Code::bad_input);
}

// A case built in code is the case the command reads from its JSON.
TEST(EngineApi, CaseBuiltInCodeSolvesAsItsFile) {
  qev::engine::CaseBuilder c;
  c.components({"METHANE", "PROPANE"})
      .model("peng-robinson")
      .feed("FEED", "F", {0.7, 0.3}, 300.0, 3.0e6)
      .exchanger("cooler", "E1", "F", "C", {.T = 230.0, .P = {}, .VF = {}, .duty = {}, .pressure_drop = {}})
      .flash("DRUM", "C", "GAS", "LIQ", {.T = {}, .P = 2.5e6, .VF = {}, .duty = 0.0, .pressure_drop = {}});
  auto made = Flowsheet::from_case(c);
  ASSERT_TRUE(made.ok()) << made.error().message;
  const qev::engine::Solution s = made.value().solve();
  ASSERT_TRUE(s.converged) << s.message;
  const auto file = qevtest::write_file("built.json", c.to_json());
  const qevtest::CliRun run = qevtest::run_qev("solve " + file.string() + " --json");
  ASSERT_EQ(run.status, 0) << run.err;
  expect_same(json::parse(made.value().to_json()), run.json());
}

// A sweep's columns: each point the command's sweep point.
TEST(EngineApi, SweepGivesTheCommandsPoints) {
  Flowsheet fs = load("flowsheets/drum-recycle.json");
  const auto r = fs.sweep("DRUM.T", 230, 260, 3, {"GAS.flow", "DRUM.duty"});
  ASSERT_TRUE(r.ok()) << r.error().message;
  const qev::engine::Sweep& s = r.value();
  ASSERT_EQ(s.values.size(), 4u);
  EXPECT_EQ(s.names, (std::vector<std::string>{"GAS.flow", "DRUM.duty"}));
  EXPECT_EQ(s.units, (std::vector<std::string>{"kmol/s", "W"}));
  const qevtest::CliRun run = qevtest::run_qev("sweep " + kExamples +
                                               "flowsheets/drum-recycle.json --vary DRUM.T=230:260:3 "
                                               "--output GAS.flow,DRUM.duty --json");
  ASSERT_EQ(run.status, 0) << run.err;
  const json points = run.json()["points"];
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(s.converged[i]);
    EXPECT_DOUBLE_EQ(s.values[i], points[i]["values"][0].get<double>());
    EXPECT_NEAR(s.columns[0][i], points[i]["outputs"]["GAS.flow"].get<double>(), 1e-9);
    EXPECT_NEAR(s.columns[1][i], points[i]["outputs"]["DRUM.duty"].get<double>(), 1e-3);
  }
  EXPECT_NE(qev::engine::sweep_plot_svg(s).find("<svg"), std::string::npos);
  EXPECT_EQ(fs.sweep("DRUM.T", 230, 230, 3).code(), Code::bad_input);
}

// The envelope of a single flash's feed and of a flowsheet's feed unit: the
// command's points and features; a pure fluid's vapour-pressure curve ends
// at its Tc.
TEST(EngineApi, EnvelopeGivesTheCommandsCurve) {
  for (const char* file : {"natural-gas-tp.json", "flowsheets/drum-recycle.json"}) {
    SCOPED_TRACE(file);
    Flowsheet fs = load(file);
    const auto r = fs.envelope();
    ASSERT_TRUE(r.ok()) << r.error().message;
    const qev::engine::Envelope& e = r.value();
    const qevtest::CliRun run = qevtest::run_qev("envelope " + kExamples + file + " --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const json j = run.json();
    EXPECT_TRUE(e.complete) << e.why;
    ASSERT_TRUE(e.critical_point.found);
    EXPECT_DOUBLE_EQ(e.critical_point.t, j["critical_point"]["T"].get<double>());
    EXPECT_DOUBLE_EQ(e.cricondentherm.t, j["cricondentherm"]["T"].get<double>());
    EXPECT_DOUBLE_EQ(e.cricondenbar.p, j["cricondenbar"]["P"].get<double>());
    ASSERT_EQ(e.bubble.size(), j["curves"][0]["points"].size());
    ASSERT_EQ(e.dew.size(), j["curves"][1]["points"].size());
    EXPECT_DOUBLE_EQ(e.dew[3].p, j["curves"][1]["points"][3]["P"].get<double>());
  }
  auto pure = Flowsheet::from_text(R"({"components": ["PROPANE"], "thermo": {"model": "peng-robinson"},
    "feed": {"flows": [1.0], "T": 300.0, "P": 1.0e6}, "flash": {"T": 300.0, "P": 1.0e6}})");
  ASSERT_TRUE(pure.ok()) << pure.error().message;
  const auto curve = pure.value().envelope();
  ASSERT_TRUE(curve.ok()) << curve.error().message;
  EXPECT_TRUE(curve.value().complete);
  EXPECT_DOUBLE_EQ(curve.value().critical_point.t, curve.value().bubble.back().t);
  EXPECT_NEAR(curve.value().critical_point.t, 369.95, 0.01);
}

TEST(EngineApi, DrawsTheSparsityAndTheColumnProfile) {
  Flowsheet fs = load("columns/benzene-toluene.json");
  const auto spy = fs.spy_svg();  // before a solve: the built system
  ASSERT_TRUE(spy.ok()) << spy.error().message;
  EXPECT_NE(spy.value().find("<svg"), std::string::npos);
  EXPECT_EQ(fs.column_plot_svg().code(), Code::not_converged);
  ASSERT_TRUE(fs.solve().converged);
  const auto plot = fs.column_plot_svg();
  ASSERT_TRUE(plot.ok()) << plot.error().message;
  EXPECT_NE(plot.value().find("x BENZENE"), std::string::npos);
}

}  // namespace

// Two liquids solve through the API as through the command: both phases on
// the liquid root, named liquid 1 and liquid 2.
TEST(EngineApi, SolvesTwoLiquidsAsTheCommandDoes) {
  auto made = Flowsheet::from_file(QEV_SOURCE_DIR "/tests/data/liquids/methane-h2s-190K.json");
  ASSERT_TRUE(made.ok());
  Flowsheet fs = std::move(made.value());
  const qev::engine::Solution s = fs.solve();
  ASSERT_TRUE(s.converged) << s.message;
  const json j = json::parse(fs.to_json());
  EXPECT_NEAR(j["VF"].get<double>(), 0.481508, 1e-5);
  EXPECT_EQ(j["phase_names"]["vapour"], "liquid 1");
}

// A stable state of three phases: with no block named, the three-phase
// unit's flowsheet (with the command's note); with the two-phase block
// named, its refusal, carrying the three phases the command reports.
TEST(EngineApi, ThreePhaseStateAsTheCommandAnswersIt) {
  const std::string file = QEV_SOURCE_DIR "/tests/data/liquids/water-hexane-methane-375K-2MPa.json";
  struct Row {
    std::string block;
    Code code;
  };
  for (const Row& r : {Row{"", Code::ok}, Row{"two-phase", Code::not_converged}}) {
    SCOPED_TRACE(r.block);
    auto made = Flowsheet::from_file(file);
    ASSERT_TRUE(made.ok());
    Flowsheet fs = std::move(made.value());
    qev::engine::SolveOptions o;
    o.block = r.block;
    const qev::engine::Solution s = fs.solve(o);
    EXPECT_EQ(s.code, r.code) << s.message;
    const qevtest::CliRun run =
        qevtest::run_qev("solve " + file + " --json" + (r.block.empty() ? "" : " --block " + r.block));
    ASSERT_EQ(run.status, static_cast<int>(r.code)) << run.err;
    const json want = run.json(), got = json::parse(fs.to_json());
    expect_same(got, want);
    if (r.block.empty()) {
      EXPECT_EQ(got["format"], "qev-flowsheet");
      EXPECT_EQ(json(s.notes), want["notes"]);
      EXPECT_NE(want["notes"].dump().find("three-phase unit"), std::string::npos) << want.dump();
    } else {
      ASSERT_EQ(got["three_phases"]["phases"].size(), 3U) << got.dump();
      double sum = 0;
      for (const json& ph : got["three_phases"]["phases"]) sum += ph["fraction"].get<double>();
      EXPECT_NEAR(sum, 1.0, 1e-9);
    }
  }
}
