// Two liquids and three phases through the qev command on both flash
// blocks: methane/H2S at 190 K and 4.053 MPa solves as two liquids (the
// numbers of an independent Peng-Robinson code), and water/n-hexane/
// methane at 375 K and 2 MPa, whose stable state has three phases, is
// refused with exit 1 and a message that says so, with the three phases
// the host's flash found and checked, by a two-phase block named; a case
// that names no block is solved on the three-phase unit instead.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;

const char* const kBlocks[] = {"two-phase", "general"};
// The cases and their verified answers (README.md there).
const std::string kLiquids = QEV_SOURCE_DIR "/tests/data/liquids/";

TEST(CliLiquidLiquid, MethaneH2SSolvesAsTwoLiquidsOnBothBlocks) {
  for (const char* block : kBlocks) {
    const std::string file = kLiquids + "methane-h2s-190K.json --block " + block;
    const qevtest::CliRun r = run_qev("solve " + file + " --json");
    ASSERT_EQ(r.status, 0) << block << ": " << r.err << r.out;
    const json j = r.json();
    EXPECT_NEAR(j["VF"].get<double>(), 0.481508, 1e-5) << block;
    EXPECT_NEAR(j["y"][0].get<double>(), 0.914900, 1e-5) << block;
    EXPECT_NEAR(j["x"][0].get<double>(), 0.114696, 1e-5) << block;
    EXPECT_EQ(j["phase_names"]["vapour"], "liquid 1") << block;
    EXPECT_EQ(j["phase_names"]["liquid"], "liquid 2") << block;
    EXPECT_TRUE(j["verification"]["valid"].get<bool>()) << block;
    const qevtest::CliRun text = run_qev("solve " + file);
    ASSERT_EQ(text.status, 0) << block;
    EXPECT_NE(text.out.find("liquid 1 0.48"), std::string::npos) << block << text.out;
    EXPECT_NE(text.out.find("both phases on the liquid root"), std::string::npos) << block << text.out;
  }
}

TEST(CliThreePhases, ATwoPhaseBlockIsRefusedWithWhatTheTrialFound) {
  for (const char* block : kBlocks) {
    const std::string file = kLiquids + "water-hexane-methane-375K-2MPa.json --block " + block;
    const qevtest::CliRun r = run_qev("solve " + file + " --json");
    EXPECT_EQ(r.status, 1) << block << ": " << r.err;
    const json j = r.json();
    const std::string m = j["message"];
    EXPECT_EQ(m.rfind("the stable state has three phases: ", 0), 0u) << block << ": " << m;
    EXPECT_NE(m.find("vapour 0.23150 of the feed (WATER 0.05393, NHEXANE 0.16759, METHANE 0.77848)"),
              std::string::npos)
        << block << ": " << m;
    ASSERT_TRUE(j["three_phases"]["verified"].get<bool>()) << block;
    ASSERT_EQ(j["three_phases"]["phases"].size(), 3u) << block;
    EXPECT_EQ(j["three_phases"]["phases"][1]["name"], "liquid 1") << block;
    EXPECT_NEAR(j["three_phases"]["phases"][1]["fraction"].get<double>(), 0.28345, 1e-5) << block;
    EXPECT_NEAR(j["three_phases"]["phases"][1]["composition"][1].get<double>(), 0.92152, 1e-5) << block;
    EXPECT_LT(j["three_phases"]["trial_distance"].get<double>(), -0.1) << block;
    EXPECT_EQ(m.find('\n'), std::string::npos) << block;
    EXPECT_FALSE(j["verification"]["valid"].get<bool>()) << block;
    const qevtest::CliRun text = run_qev("solve " + file);
    EXPECT_EQ(text.status, 1) << block;
    EXPECT_NE(text.out.find("NOT CONVERGED: the stable state has three phases"), std::string::npos) << block;
    EXPECT_EQ(text.out.find("converged in"), std::string::npos) << block;
  }
}

// Given P and a duty, the answer lies in the three-phase region: no
// two-phase answer is one, and the refusal names the three phases of the
// state that meets the duty (above the feed's 375 K).
TEST(CliThreePhases, APressureDutyFlashInTheRegionIsRefusedOnBothBlocks) {
  const std::string file = qevtest::write_variant(
      kLiquids + "water-hexane-methane-375K-2MPa.json",
      [](json& c) { c["flash"] = {{"P", 2.0e6}, {"duty", 1.0e6}}; }, "p-duty-three-phases.json");
  for (const char* block : kBlocks) {
    const qevtest::CliRun r = run_qev("solve " + file + " --block " + block + " --json");
    EXPECT_EQ(r.status, 1) << block << ": " << r.err;
    const json j = r.json();
    const std::string m = j["message"];
    EXPECT_EQ(m.rfind("the stable state has three phases: vapour 0.2", 0), 0u) << block << ": " << m;
    ASSERT_TRUE(j["three_phases"]["verified"].get<bool>()) << block;
    EXPECT_EQ(j["three_phases"]["phases"][2]["name"], "liquid 2") << block;
    // More vapour than the feed's own 0.23150 at 375 K.
    EXPECT_GT(j["three_phases"]["phases"][0]["fraction"].get<double>(), 0.235) << block;
    EXPECT_GT(j["T"].get<double>(), 376.0) << block;
    EXPECT_FALSE(j["verification"]["valid"].get<bool>()) << block;
    // The three-phase unit, whose own energy balance meets the duty, finds
    // the same state.
    const qevtest::CliRun unit = run_qev("solve " + file + " --json");
    ASSERT_EQ(unit.status, 0) << unit.err;
    const json flowsheet = unit.json();
    const json& u = flowsheet["units"][1];
    EXPECT_NEAR(u["T"].get<double>(), j["T"].get<double>(), 1e-6) << block;
    EXPECT_NEAR(u["VF"].get<double>(), j["three_phases"]["phases"][0]["fraction"].get<double>(), 1e-7) << block;
  }
}

// The same case without a block named: solved on the three-phase unit, the
// verified split (vapour 0.23150, liquid 1 0.28345, liquid 2 0.48505), with
// a note saying why; a dew point, which the unit does not take, keeps the
// two-phase block's answer or refusal.
TEST(CliThreePhases, ACaseNamingNoBlockIsSolvedOnTheThreePhaseUnit) {
  const qevtest::CliRun r = run_qev("solve " + kLiquids + "water-hexane-methane-375K-2MPa.json --json");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const json j = r.json();
  const json& u = j["units"][1];
  EXPECT_EQ(u["type"], "three-phase");
  EXPECT_NEAR(u["VF"].get<double>(), 0.23150, 1e-5);
  EXPECT_NEAR(u["liquid1_fraction"].get<double>(), 0.28345, 1e-5);
  EXPECT_NEAR(u["liquid2_fraction"].get<double>(), 0.48505, 1e-5);
  bool noted = false;
  for (const json& n : j["notes"]) noted = noted || n.get<std::string>().rfind("the stable state has three phases", 0) == 0;
  EXPECT_TRUE(noted) << j["notes"].dump();
}

}  // namespace
