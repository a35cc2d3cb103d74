// The qev command in the dense-phase and near-critical region: answers with
// independently verified values, and every answer it calls converged
// checked on the equation of state's real roots (equal fugacities,
// tangent-plane stability) with both flash blocks.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;

const std::string kDense = QEV_SOURCE_DIR "/tests/data/dense-phase/";

json solve_file(const std::string& path, const std::string& block, int* status) {
  const qevtest::CliRun r = run_qev("solve " + path + " --json --block " + block);
  *status = r.status;
  EXPECT_FALSE(r.out.empty()) << path << " (" << block << "): " << r.err;
  return r.out.empty() ? json::object() : r.json();
}

// The verified answers of tests/data/dense-phase/README.md: a natural gas
// whose vapour has one real root as dense as a liquid's (a fixed density
// threshold called it liquid, and both blocks reported a false split at
// 260 K and a false one-phase answer at 230 K), and a near-critical bubble
// point.
TEST(CliDensePhase, SharedCasesReachTheirVerifiedAnswersWithBothBlocks) {
  struct Case {
    const char* file;
    double t, vf;
  };
  const Case cases[] = {
      {"gas14-260K-11MPa.json", 260.0, 0.851682},
      {"gas14-230K-11MPa.json", 230.0, 0.976839},
      {"methane-propane-bubble-9.2MPa.json", 280.2168, 0.0},
  };
  for (const Case& c : cases) {
    for (const char* block : {"two-phase", "general"}) {
      const std::string where = std::string(c.file) + " (" + block + ")";
      int status = -1;
      const json j = solve_file(kDense + c.file, block, &status);
      ASSERT_EQ(status, 0) << where;
      ASSERT_TRUE(j["converged"].get<bool>()) << where;
      EXPECT_NEAR(j["VF"].get<double>(), c.vf, 1e-5) << where;
      EXPECT_NEAR(j["T"].get<double>(), c.t, 1e-3) << where;
      const json& v = j["verification"];
      EXPECT_TRUE(v["valid"].get<bool>()) << where;
      EXPECT_EQ(v["phases"].get<int>(), c.vf > 0.0 ? 2 : 1) << where;
      EXPECT_LT(v["max_fugacity_residual"].get<double>(), 1e-7) << where;
      EXPECT_GE(v["min_tangent_plane_distance"].get<double>(), -1e-7) << where;
    }
  }
}

// Hydrogen in n-decane at 5 MPa: half hydrogen cannot boil there (the old
// search reported a bubble point at 15.5 K, a split of the cubic far below
// any fluid), a tenth can. The first exits 1 saying so with both blocks,
// the second converges to a verified bubble point.
TEST(CliDensePhase, BubblePointsOfHydrogenInDecane) {
  const std::string base = qevtest::slurp(kDense + "hydrogen-decane-bubble-5MPa.json");
  for (const char* block : {"two-phase", "general"}) {
    int status = -1;
    const json none = solve_file(kDense + "hydrogen-decane-bubble-5MPa.json", block, &status);
    EXPECT_EQ(status, 1) << block;
    EXPECT_FALSE(none["converged"].get<bool>()) << block;
    EXPECT_EQ(none["message"], "no bubble point at P = 5e+06 Pa") << block;

    json some = json::parse(base);
    some["feed"]["flows"] = {0.1, 0.9};
    const auto file = qevtest::write_file("h2-decane-0.1.json", some.dump());
    const json j = solve_file(file.string(), block, &status);
    ASSERT_EQ(status, 0) << block;
    EXPECT_TRUE(j["verification"]["valid"].get<bool>()) << block;
    EXPECT_GT(j["T"].get<double>(), 300.0) << block;
    EXPECT_LT(j["T"].get<double>(), 617.7) << block;
  }
}

// Both blocks on one case file: each answer converged and verified on real
// roots (equal fugacities where two phases exist or one is incipient,
// tangent-plane stability), and the two blocks' answers the same.
void expect_verified_and_agreeing(const json& kase, const std::string& where) {
  const auto file = qevtest::write_file("near-critical.json", kase.dump());
  json answers[2];
  int b = 0;
  for (const char* block : {"two-phase", "general"}) {
    int status = -1;
    answers[b] = solve_file(file.string(), block, &status);
    const json& j = answers[b++];
    ASSERT_EQ(status, 0) << where << " (" << block << "): " << j.value("message", "");
    const json& v = j["verification"];
    EXPECT_TRUE(v["valid"].get<bool>()) << where << " (" << block << ")";
    EXPECT_LT(v["max_fugacity_residual"].get<double>(), 1e-7) << where << " (" << block << ")";
    EXPECT_GE(v["min_tangent_plane_distance"].get<double>(), -1e-7) << where << " (" << block << ")";
  }
  const json &a = answers[0], &g = answers[1];
  EXPECT_NEAR(a["VF"].get<double>(), g["VF"].get<double>(), 1e-7) << where;
  EXPECT_NEAR(a["T"].get<double>(), g["T"].get<double>(), 1e-5) << where;
  EXPECT_NEAR(a["P"].get<double>() / g["P"].get<double>(), 1.0, 1e-8) << where;
  const double vf = a["VF"].get<double>();
  for (size_t i = 0; i < a["x"].size(); ++i) {
    // The present phases' compositions (an absent phase's is only incipient).
    if (vf < 1.0) EXPECT_NEAR(a["x"][i].get<double>(), g["x"][i].get<double>(), 1e-7) << where << " x" << i;
    if (vf > 0.0) EXPECT_NEAR(a["y"][i].get<double>(), g["y"][i].get<double>(), 1e-7) << where << " y" << i;
  }
}

// Close to the mixture critical points of methane/propane (cricondenbar near
// 9.6 MPa), carbon dioxide/n-butane (cricondentherm near 365 K) and
// methane/ethane: splits with vapour fractions from 0.04 to 0.92, one-phase
// answers a few kelvin away, bubble and dew points at given P or T.
TEST(CliDensePhase, NearCriticalAnswersAreVerifiedAndBothBlocksAgree) {
  struct Case {
    std::vector<const char*> comps;
    std::vector<double> z;
    json flash;
  };
  const std::vector<const char*> c1c3 = {"METHANE", "PROPANE"}, co2c4 = {"CO2", "NBUTANE"},
                                 c1c2 = {"METHANE", "ETHANE"};
  const std::vector<double> z64 = {0.6, 0.4}, z73 = {0.7, 0.3}, z55 = {0.5, 0.5};
  const Case cases[] = {
      {c1c3, z64, {{"T", 295.0}, {"P", 9.5e6}}},  {c1c3, z64, {{"T", 300.0}, {"P", 9.4e6}}},
      {c1c3, z64, {{"T", 310.0}, {"P", 9.0e6}}},  {c1c3, z64, {{"P", 9.0e6}, {"VF", 0.0}}},
      {c1c3, z64, {{"P", 9.0e6}, {"VF", 1.0}}},   {co2c4, z73, {{"T", 360.0}, {"P", 7.0e6}}},
      {co2c4, z73, {{"T", 370.0}, {"P", 7.5e6}}}, {co2c4, z73, {{"P", 7.0e6}, {"VF", 0.0}}},
      {co2c4, z73, {{"P", 7.0e6}, {"VF", 1.0}}},  {c1c2, z55, {{"T", 265.0}, {"P", 6.5e6}}},
      {c1c2, z55, {{"T", 270.0}, {"P", 6.5e6}}},  {c1c2, z55, {{"T", 255.0}, {"P", 6.0e6}}},
      {c1c2, z55, {{"P", 6.5e6}, {"VF", 0.0}}},   {c1c2, z55, {{"P", 6.5e6}, {"VF", 1.0}}},
      {c1c2, z55, {{"T", 260.0}, {"VF", 0.0}}},
  };
  for (const Case& c : cases) {
    json k = {{"components", c.comps},
              {"thermo", {{"model", "peng-robinson"}}},
              {"feed", {{"flows", c.z}, {"T", c.flash.value("T", 300.0)}, {"P", c.flash.value("P", 5e6)}}},
              {"flash", c.flash}};
    expect_verified_and_agreeing(k, std::string(c.comps[0]) + "/" + c.comps[1] + " " + c.flash.dump());
  }
}

// The 14-component natural gas of the shared cases across 200-350 K and
// 0.5-17 MPa: one-phase liquids and gases, dense splits, near-critical
// states.
TEST(CliDensePhase, NaturalGasAcrossTheDenseRegion) {
  const json base = json::parse(qevtest::slurp(kDense + "gas14-260K-11MPa.json"));
  const double points[][2] = {{200, 0.5e6}, {200, 8e6},  {230, 14e6}, {260, 17e6},
                              {290, 5e6},   {290, 17e6}, {350, 0.5e6}, {350, 14e6}};
  for (const auto& tp : points) {
    json k = base;
    k["feed"]["T"] = tp[0];
    k["feed"]["P"] = tp[1];
    k["flash"] = {{"T", tp[0]}, {"P", tp[1]}};
    expect_verified_and_agreeing(k, "gas at " + std::to_string(tp[0]) + " K, " + std::to_string(tp[1]) + " Pa");
  }
}

// Beyond the cricondentherm of carbon dioxide/n-butane: no bubble point at
// 370 K, said so by both blocks.
TEST(CliDensePhase, NoBubblePointBeyondTheCricondentherm) {
  const json k = {{"components", {"CO2", "NBUTANE"}},
                  {"thermo", {{"model", "peng-robinson"}}},
                  {"feed", {{"flows", {0.7, 0.3}}, {"T", 370.0}, {"P", 7e6}}},
                  {"flash", {{"T", 370.0}, {"VF", 0.0}}}};
  const auto file = qevtest::write_file("co2-c4-370K.json", k.dump());
  for (const char* block : {"two-phase", "general"}) {
    int status = -1;
    const json j = solve_file(file.string(), block, &status);
    EXPECT_EQ(status, 1) << block;
    EXPECT_EQ(j["message"], "no bubble point at T = 370 K") << block;
  }
}

}  // namespace
