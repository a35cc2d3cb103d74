// Columns through the qev command: every bundled column on both flash
// blocks to one stage profile, the profile's plot, the Jacobian check, and
// bad column input refused with one line naming the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;

const std::string kColumns = QEV_SOURCE_DIR "/examples/columns/";

// Takes only the .json files directly in the folder. The directory iterator gives no fixed order,
// so the names are sorted to keep runs and their failure traces in the same order.
std::vector<std::string> column_examples() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(kColumns))
    if (e.path().extension() == ".json") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The case at `path` solved on both flash blocks: converged (the command
// verifies every stage's equilibrium), every column's balances closed, and
// one stage profile on both blocks.
void expect_one_profile_on_both_blocks(const std::string& path) {
  std::vector<json> answers;
  for (const char* block : {"two-phase", "general"}) {
    const qevtest::CliRun r = run_qev("solve " + path + " --json --block " + block);
    ASSERT_EQ(r.status, 0) << block << ": " << r.err << r.out.substr(0, 2000);
    const json j = r.json();
    ASSERT_TRUE(j["converged"].get<bool>());
    ASSERT_TRUE(j.contains("columns"));
    for (const json& c : j["columns"]) {
      for (double v : c["balance"]["component_relative"]) EXPECT_LT(std::fabs(v), 1e-10) << block;
      EXPECT_LT(std::fabs(c["balance"]["energy_relative"].get<double>()), 1e-10) << block;
      EXPECT_EQ(c["block"], block);
    }
    answers.push_back(j["columns"]);
  }
  ASSERT_EQ(answers[0].size(), answers[1].size());
  for (size_t c = 0; c < answers[0].size(); ++c) {
    const json& a = answers[0][c]["stages"];
    const json& b = answers[1][c]["stages"];
    ASSERT_EQ(a.size(), b.size());
    for (size_t s = 0; s < a.size(); ++s) {
      EXPECT_NEAR(a[s]["T"].get<double>(), b[s]["T"].get<double>(), 1e-8 * a[s]["T"].get<double>()) << "stage " << s + 1;
      for (const char* phase : {"x", "y"})
        for (size_t i = 0; i < a[s][phase].size(); ++i)
          EXPECT_NEAR(a[s][phase][i].get<double>(), b[s][phase][i].get<double>(), 1e-8)
              << "stage " << s + 1 << " " << phase << i;
      EXPECT_EQ(a[s]["phase"], b[s]["phase"]) << "stage " << s + 1;
    }
  }
}

TEST(CliColumn, EveryExampleSolvesOnBothBlocksToOneProfile) {
  const std::vector<std::string> names = column_examples();
  ASSERT_GE(names.size(), 3u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    expect_one_profile_on_both_blocks(kColumns + name);
  }
}

// Long columns from their own initialisation: Peng-Robinson, total
// condenser, a liquid feed, reflux ratio and distillate rate (the
// distillate cut inside a component, so that the column has a key to
// split), 5 components (propane to n-hexane) or 10 (ethane to n-octane).
TEST(CliColumn, LongColumnsSolveFromTheirOwnInitialisation) {
  struct Long {
    int stages, components, feed_stage;
    double reflux;
  };
  const std::vector<Long> table = {
      {60, 10, 15, 5.0}, {120, 5, 60, 5.0}, {120, 10, 60, 1.5}, {200, 5, 50, 1.5}, {200, 10, 50, 5.0}};
  const json five = {{"ids", {"PROPANE", "IBUTANE", "NBUTANE", "NPENTANE", "NHEXANE"}},
                     {"flows", {0.15, 0.2, 0.25, 0.2, 0.2}}, {"T", 300.0}, {"D", 0.45}};
  const json ten = {{"ids", {"ETHANE", "PROPANE", "IBUTANE", "NBUTANE", "NPENTANE", "NHEXANE", "BENZENE", "NHEPTANE",
                             "TOLUENE", "NOCTANE"}},
                    {"flows", {0.02, 0.08, 0.08, 0.12, 0.15, 0.15, 0.1, 0.12, 0.1, 0.08}}, {"T", 380.0}, {"D", 0.375}};
  for (const Long& l : table) {
    const json& m = l.components == 5 ? five : ten;
    const json c = {
        {"components", m["ids"]},
        {"thermo", {{"model", "peng-robinson"}}},
        {"units",
         {{{"name", "FEED"}, {"type", "feed"}, {"outlet", "F"}, {"flows", m["flows"]}, {"T", m["T"]}, {"P", 5e5}},
          {{"name", "C1"}, {"type", "column"}, {"stages", l.stages}, {"condenser", "total"},
           {"top_pressure", 4e5}, {"pressure_drop", 700.0},
           {"feeds", {{{"stream", "F"}, {"stage", l.feed_stage}}}}, {"distillate", "D"}, {"bottoms", "B"},
           {"specifications",
            {{{"quantity", "reflux_ratio"}, {"value", l.reflux}},
             {{"quantity", "distillate_rate"}, {"value", m["D"]}}}}}}}};
    const std::string name = "long-" + std::to_string(l.stages) + "-" + std::to_string(l.components) + "-" +
                             std::to_string(l.feed_stage) + ".json";
    SCOPED_TRACE(name + " reflux " + std::to_string(l.reflux));
    expect_one_profile_on_both_blocks(qevtest::write_file(name, c.dump()).string());
  }
}

// The absorber example (no condenser, no reboiler: its stages are relaxed
// by adiabatic flashes before the Newton method) at 100 and 500 stages, the
// rich gas fed to the bottom stage: neither converged from the
// bubble-point start; both now start from a short column's relaxed profile,
// its middle stage repeated.
TEST(CliColumn, LongAbsorbersSolveFromTheirOwnInitialisation) {
  for (const int stages : {100, 500}) {
    SCOPED_TRACE(stages);
    json j = json::parse(qevtest::slurp(kColumns + "absorber.json"));
    j["units"][2]["stages"] = stages;
    j["units"][2]["feeds"][1]["stage"] = stages;
    j["units"][2]["pressure_drop"] = 40000.0 / stages;
    const std::string name = "absorber-" + std::to_string(stages) + ".json";
    expect_one_profile_on_both_blocks(qevtest::write_file(name, j.dump()).string());
  }
}

TEST(CliColumn, ReportShowsTheProfileAndThePlotDrawsIt) {
  const auto svg = qevtest::scratch_dir() / "profile.svg";
  const qevtest::CliRun r = run_qev("solve " + kColumns + "benzene-toluene.json --plot " + svg.string());
  ASSERT_EQ(r.status, 0) << r.err;
  // Pieces of the text report, not of the JSON: this run leaves out --json, so the checks depend
  // on the report's exact wording.
  for (const char* piece : {"column C1", "bubble point", "condenser duty", "reflux ratio 2", "distillate", "bottoms"})
    EXPECT_NE(r.out.find(piece), std::string::npos) << piece;
  const std::string pic = qevtest::slurp(svg);
  // The labels are searched for as plain text in the SVG, so they must be written there as
  // unbroken strings and not as drawn outlines.
  for (const char* piece : {"<svg", "T (K)", "stage", "x BENZENE", "y TOLUENE"})
    EXPECT_NE(pic.find(piece), std::string::npos) << piece;
  // Stages with one phase are marked on both panels (the marks went to a
  // panel the next one had moved away: a crash).
  const auto marked = qevtest::scratch_dir() / "absorber.svg";
  const qevtest::CliRun a = run_qev("solve " + kColumns + "absorber.json --plot " + marked.string());
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_NE(qevtest::slurp(marked).find("stage 6: liquid"), std::string::npos);
  // A plot asked of this flowsheet must be refused with status 2 and a message naming the option,
  // not silently ignored.
  const qevtest::CliRun none = run_qev("solve " QEV_SOURCE_DIR "/examples/flowsheets/drum-recycle.json --plot " +
                                       (qevtest::scratch_dir() / "none.svg").string());
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("--plot"), std::string::npos) << none.err;
}

// The benzene-toluene example with one field changed.
std::string edited(const std::function<void(json&)>& edit) {
  // The edit works in place on units[1], the column in this example, which is why the expected
  // messages in the bad-input table start with units[1]. Another unit placed before it in the file
  // would shift them all.
  json j = json::parse(qevtest::slurp(kColumns + "benzene-toluene.json"));
  edit(j["units"][1]);
  return j.dump();
}

// The Jacobian check over every stage's blocks on both flash blocks (it
// crashed on a column: it took the property relations' flash from the
// single-flash view). A total condenser's vapour carries no flow (on the
// two-phase block its enthalpy-flow row's flow columns, on the general
// block its vapour fraction's column at the kink 0 are set apart as by
// design).
TEST(CliColumn, JacobianCheckCoversEveryStage) {
  for (const char* block : {"two-phase", "general"}) {
    SCOPED_TRACE(block);
    const qevtest::CliRun r =
        run_qev("solve " + kColumns + "benzene-toluene.json --check-jacobian --block " + std::string(block));
    ASSERT_EQ(r.status, 0) << r.err << r.out.substr(0, 3000);
    // The space after the number is part of the search: without it "C1 stage 1" would also be
    // found in "C1 stage 15" and the first stage could go missing unnoticed.
    for (const char* stage : {"C1 stage 1 ", "C1 stage 15 "}) EXPECT_NE(r.out.find(stage), std::string::npos) << stage;
    // The leading space matters in the same way, since "10 entries above the tolerance" contains
    // the text from the 0 on.
    EXPECT_NE(r.out.find(" 0 entries above the tolerance"), std::string::npos) << r.out;
  }
  // No --block here, so this also expects the default to be the two-phase block. Each run must
  // name the entries it sets apart, so that they are not dropped from the check in silence.
  const qevtest::CliRun two = run_qev("solve " + kColumns + "benzene-toluene.json --check-jacobian");
  EXPECT_NE(two.out.find("two-phase flash's enthalpy-flow row"), std::string::npos) << two.out;
  const qevtest::CliRun general =
      run_qev("solve " + kColumns + "benzene-toluene.json --check-jacobian --block general");
  EXPECT_NE(general.out.find("sits on 0 or 1"), std::string::npos) << general.out;
}

TEST(CliColumn, BadColumnInputIsOneLineNamingTheField) {
  struct Bad {
    const char* what;
    std::function<void(json&)> edit;
    const char* field;
  };
  // Each row changes a copy read afresh from the example, so rows do not affect one another. The
  // one-stage row also moves the feed to stage 1, so that the stage count is at fault and not a
  // feed outside the column. The colon ending each field makes the match cover the whole path.
  const Bad table[] = {
      {"one stage", [](json& c) { c["stages"] = 1; c["feeds"][0]["stage"] = 1; }, "units[1].stages:"},
      {"feed outside", [](json& c) { c["feeds"][0]["stage"] = 40; }, "units[1].feeds[0].stage:"},
      {"same quantity twice", [](json& c) { c["specifications"][1] = c["specifications"][0]; },
       "units[1].specifications[1].quantity:"},
      {"impossible purity",
       [](json& c) {
         // The value 1.0 is the top of the range of a mole fraction, and it must be refused before
         // solving. The whole specification is replaced, so nothing of the old one remains to
         // cause a different error.
         c["specifications"][0] = {{"quantity", "mole_fraction"}, {"product", "distillate"}, {"component", "benzene"},
                                   {"value", 1.0}};
       },
       "units[1].specifications[0].value:"},
      {"unknown quantity", [](json& c) { c["specifications"][0]["quantity"] = "reflux"; },
       "units[1].specifications[0].quantity:"},
      {"stages not a number", [](json& c) { c["stages"] = "fifteen"; }, "units[1].stages:"},
      {"unknown condenser", [](json& c) { c["condenser"] = "half"; }, "units[1].condenser:"},
      {"unknown field", [](json& c) { c["trays"] = 15; }, "units[1].trays:"},
      {"side draw from the reboiler",
       [](json& c) { c["side_draws"] = json::array({{{"stream", "S"}, {"stage", 15}, {"phase", "liquid"}, {"rate", 0.1}}}); },
       "units[1].side_draws[0].stage:"},
  };
  for (const Bad& b : table) {
    SCOPED_TRACE(b.what);
    const auto file = qevtest::write_file("bad-column.json", edited(b.edit));
    const qevtest::CliRun r = run_qev("solve " + file.string());
    EXPECT_EQ(r.status, 2) << r.out.substr(0, 500);
    EXPECT_NE(r.err.find(b.field), std::string::npos) << r.err;
    // Exactly one newline keeps the message to a single line, so a second complaint or a trace
    // after the named field fails the row.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
