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

}  // namespace
