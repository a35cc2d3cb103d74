// The heat exchanger through the qev command: the duty the hot side gives
// equals the duty the cold side takes in, checked from the streams'
// enthalpies; the minimum approach and UA from its zones; a case built to
// cross inside the exchanger, with outlets that look fine, refused as an
// answer; and the faults of its input, refused by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::by_name;
using qevtest::run_qev;

const std::string kCase = QEV_SOURCE_DIR "/examples/flowsheets/lpg-vaporiser.json";


std::string variant(const std::function<void(json&)>& change, const std::string& tag) {
  return qevtest::write_variant(kCase, change, "heat-exchanger-" + tag + ".json");
}

double enthalpy_flow(const json& s) { return s["flow"].get<double>() * s["enthalpy"].get<double>(); }

// A case solved on a block: its answer, streams by name and the exchanger.
struct Solved {
  json j;
  std::map<std::string, json> s;
  json hx;
};
Solved solved(const std::string& path, const std::string& block) {
  const qevtest::CliRun r = run_qev("solve " + path + " --json --block " + block);
  EXPECT_EQ(r.status, 0) << path << " " << block << ": " << r.err;
  Solved a;
  if (r.status != 0) return a;
  a.j = r.json();
  a.s = by_name(a.j["streams"]);
  a.hx = by_name(a.j["units"]).at("HX");
  return a;
}

// Propane boiled at 1 MPa (about 300 K) by methane from 320 K: the pinch
// lies where the propane starts to boil, inside the exchanger.
TEST(CliHeatExchanger, HotDutyIsColdDutyAndTheApproachIsTheZonesLeastOnBothBlocks) {
  for (const char* block : {"two-phase", "general"}) {
    const qevtest::CliRun r = run_qev("solve " + kCase + " --json --block " + block);
    ASSERT_EQ(r.status, 0) << block << ": " << r.err;
    const json j = r.json();
    ASSERT_TRUE(j["converged"].get<bool>()) << block;
    const auto s = by_name(j["streams"]);
    const double hot = enthalpy_flow(s.at("H1")) - enthalpy_flow(s.at("H2"));
    const double cold = enthalpy_flow(s.at("C2")) - enthalpy_flow(s.at("C1"));
    const json hx = by_name(j["units"]).at("HX");
    const double q = hx["duty"].get<double>();
    EXPECT_NEAR(hot, q, 1e-8 * q) << block;
    EXPECT_NEAR(cold, q, 1e-8 * q) << block;
    EXPECT_GT(q, 1e6) << block;
    EXPECT_DOUBLE_EQ(s.at("C2")["T"].get<double>(), 310.0) << block;
    // The ends' approaches are 10 K (hot inlet, cold outlet) and the hot
    // outlet less 240 K; the least inside lies below both.
    const double end_cold = s.at("H2")["T"].get<double>() - 240.0;
    const double least = hx["min_approach"].get<double>();
    EXPECT_GT(least, 0.0) << block;
    EXPECT_LT(least, std::min(10.0, end_cold) - 1.0) << block;
    // UA at least the duty over the largest end difference, at most over the least.
    const double ua = hx["UA"].get<double>();
    EXPECT_GT(ua, q / std::max(10.0, end_cold)) << block;
    EXPECT_LT(ua, q / least) << block;
    EXPECT_EQ(std::count(hx["specified"].begin(), hx["specified"].end(), "UA"), 0) << block;
  }
}

// Co-current with the propane kept liquid: the approach narrows all the way
// to the outlets, so the zones' least is the outlets' difference; the
// general block's vapour fractions are the physical ones.
TEST(CliHeatExchanger, CoCurrentApproachIsTheOutletsDifference) {
  const std::string path = variant(
      [](json& c) {
        c["units"][2]["flow"] = "co-current";
        c["units"][2]["cold_T"] = 280.0;
      },
      "co-current");
  for (const char* block : {"two-phase", "general"}) {
    const auto [j, s, hx] = solved(path, block);
    if (hx.is_null()) continue;
    const double q = hx["duty"].get<double>();
    EXPECT_NEAR(enthalpy_flow(s.at("H1")) - enthalpy_flow(s.at("H2")), q, 1e-8 * q) << block;
    EXPECT_NEAR(hx["min_approach"].get<double>(), s.at("H2")["T"].get<double>() - 280.0, 1e-6) << block;
    EXPECT_DOUBLE_EQ(hx["cold_VF"].get<double>(), 0.0) << block;
    EXPECT_DOUBLE_EQ(hx["hot_VF"].get<double>(), 1.0) << block;
  }
}

// The hot outlet's temperature fixed by a design specification in exchange
// for the cold one's: the Newton method moves the exchanger into the
// propane's two-phase region, both blocks to the same answer.
TEST(CliHeatExchanger, ADesignSpecificationMovesTheExchangerThroughTheNewtonMethod) {
  const std::string path = variant(
      [](json& c) {
        c["specifications"] = {{{"fix", {{"stream", "H2"}, {"quantity", "T"}}}, {"value", 305.0},
                                {"free", {{"unit", "HX"}, {"quantity", "cold_T"}}}}};
      },
      "specification");
  json answer[2];
  int k = 0;
  for (const char* block : {"two-phase", "general"}) {
    const qevtest::CliRun r = run_qev("solve " + path + " --json --block " + block);
    ASSERT_EQ(r.status, 0) << block << ": " << r.err;
    answer[k] = by_name(r.json()["units"]).at("HX");
    EXPECT_GT(r.json()["iterations"].get<int>(), 0) << block;
    EXPECT_DOUBLE_EQ(answer[k]["hot_T"].get<double>(), 305.0) << block;
    ++k;
  }
  const double cold_vf = answer[0]["cold_VF"].get<double>();
  EXPECT_GT(cold_vf, 0.0);
  EXPECT_LT(cold_vf, 1.0);
  for (const char* q : {"duty", "cold_T", "cold_VF", "min_approach", "UA"})
    EXPECT_NEAR(answer[0][q].get<double>(), answer[1][q].get<double>(), 1e-7 * std::fabs(answer[0][q].get<double>()))
        << q;
}

// A third of the methane: the hot outlet still lies above the cold inlet
// and the hot inlet above the cold outlet, but the hot side falls below the
// propane's boiling temperature before the propane has boiled.
TEST(CliHeatExchanger, ACrossoverInsideIsNoAnswerThoughTheOutletsLookFine) {
  const std::string path = variant([](json& c) { c["units"][0]["flows"] = {1.0, 0.0}; }, "cross");
  const qevtest::CliRun r = run_qev("solve " + path + " --json");
  EXPECT_NE(r.status, 0);
  const json j = r.json();
  EXPECT_FALSE(j["converged"].get<bool>());
  EXPECT_NE(j["message"].get<std::string>().find("unit \"HX\": the temperatures cross inside the exchanger"),
            std::string::npos)
      << j["message"];
}

// A given minimum approach: the duty whose zones reach it. At 8 and 9 K the
// propane's pinch lies inside, where it starts to boil, so both ends stay
// wider; the smaller approach takes more duty.
TEST(CliHeatExchanger, AGivenMinimumApproachSetsTheDutyOfTheInsidePinch) {
  double duty[2] = {0, 0};
  for (const double approach : {8.0, 9.0}) {
    const std::string path = variant(
        [&](json& c) {
          c["units"][2].erase("cold_T");
          c["units"][2]["min_approach"] = approach;
        },
        "approach-" + std::to_string(static_cast<int>(approach)));
    for (const char* block : {"two-phase", "general"}) {
      const std::string what = std::string(block) + " at " + std::to_string(approach) + " K";
      const auto [j, s, hx] = solved(path, block);
      if (hx.is_null()) continue;
      EXPECT_NEAR(hx["min_approach"].get<double>(), approach, 1e-6) << what;
      EXPECT_EQ(hx["specified"], json::array({"min_approach"})) << what;
      EXPECT_GT(320.0 - s.at("C2")["T"].get<double>(), approach + 1.0) << what;
      EXPECT_GT(s.at("H2")["T"].get<double>() - 240.0, approach + 1.0) << what;
      const double q = hx["duty"].get<double>();
      EXPECT_NEAR(enthalpy_flow(s.at("H1")) - enthalpy_flow(s.at("H2")), q, 1e-8 * q) << what;
      duty[approach < 8.5 ? 0 : 1] = q;
    }
  }
  EXPECT_GT(duty[0], duty[1] * 1.01);
}

// Pressure drops on both sides: each outlet at its inlet's pressure less
// the drop, and the propane, boiling at a pressure that falls with the heat
// it has taken in, boils colder at the pinch, so the least approach widens
// (from about 7.3 K to 9.5 K).
TEST(CliHeatExchanger, PressureDropsLowerTheOutletsAndTheBoilingSide) {
  const std::string path = variant(
      [](json& c) {
        c["units"][2]["hot_pressure_drop"] = 2.0e4;
        c["units"][2]["cold_pressure_drop"] = "2 bar";
      },
      "drops");
  const json base = solved(kCase, "two-phase").hx;
  ASSERT_FALSE(base.is_null());
  const double without = base["min_approach"].get<double>();
  for (const char* block : {"two-phase", "general"}) {
    const auto [j, s, hx] = solved(path, block);
    if (hx.is_null()) continue;
    EXPECT_NEAR(s.at("H2")["P"].get<double>(), 5.0e6 - 2.0e4, 1e-6) << block;
    EXPECT_NEAR(s.at("C2")["P"].get<double>(), 1.0e6 - 2.0e5, 1e-6) << block;
    EXPECT_DOUBLE_EQ(hx["cold_pressure_drop"].get<double>(), 2.0e5) << block;
    const double q = hx["duty"].get<double>();
    EXPECT_NEAR(enthalpy_flow(s.at("C2")) - enthalpy_flow(s.at("C1")), q, 1e-8 * q) << block;
    EXPECT_GT(hx["min_approach"].get<double>(), without + 1.0) << block;
  }
}

TEST(CliHeatExchanger, FaultsAreOneLineNamingTheFieldWithStatusTwo) {
  struct Fault {
    const char* tag;
    std::function<void(json&)> change;
    const char* message;
  };
  const Fault faults[] = {
      {"too-much-duty", [](json& c) { c["units"][2].erase("cold_T"); c["units"][2]["duty"] = 2.0e7; },
       "units[2].duty: the streams cannot exchange this duty"},
      {"cold-above-hot", [](json& c) { c["units"][2]["cold_T"] = 330.0; }, "units[2].cold_T: the streams cannot"},
      {"negative-duty", [](json& c) { c["units"][2].erase("cold_T"); c["units"][2]["duty"] = -1.0; },
       "units[2].duty: must be positive"},
      {"two-given", [](json& c) { c["units"][2]["hot_T"] = 300.0; }, "units[2]: give exactly one of duty, hot_T"},
      {"swapped", [](json& c) { c["units"][2]["inlets"] = {"C1", "H1"}; }, "units[2].inlets: the hot inlet at 240 K"},
      {"flow", [](json& c) { c["units"][2]["flow"] = "cross"; }, "units[2].flow: expected counter-current"},
      {"approach-and-T", [](json& c) { c["units"][2]["min_approach"] = 5.0; }, "units[2]: give exactly one of"},
      {"approach-negative", [](json& c) { c["units"][2].erase("cold_T"); c["units"][2]["min_approach"] = -5.0; },
       "units[2].min_approach: must be positive"},
      {"approach-too-wide", [](json& c) { c["units"][2].erase("cold_T"); c["units"][2]["min_approach"] = 90.0; },
       "units[2].min_approach: 90 K is not below the inlets' difference of 80 K"},
      {"drop-negative", [](json& c) { c["units"][2]["cold_pressure_drop"] = -1.0e4; },
       "units[2].cold_pressure_drop: must not be negative"},
      {"drop-too-large", [](json& c) { c["units"][2]["hot_pressure_drop"] = 6.0e6; },
       "units[2].hot_pressure_drop: the drop of 6e+06 Pa is not below the hot inlet's pressure"},
  };
  for (const Fault& f : faults) {
    const qevtest::CliRun r = run_qev("solve " + variant(f.change, f.tag));
    EXPECT_EQ(r.status, 2) << f.tag << ": " << r.err;
    EXPECT_EQ(r.out, "") << f.tag;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << f.tag << ": not one line: " << r.err;
    EXPECT_NE(r.err.find(f.message), std::string::npos) << f.tag << ": " << r.err;
  }
}

}  // namespace
