// The bundled plant examples through the qev command, on both flash blocks
// from their own initialisation, checked against the tests' own
// Peng-Robinson calculation (support/peng_robinson.h):
//   propane-refrigeration.json  the cycle's states by hand (the condenser's
//       subcooled liquid, the valve's isenthalpic two-phase outlet at the
//       saturation temperature, the superheated vapour after the
//       evaporator, the compressor's isentropic and actual outlets), the
//       refrigerant's circulation from the process side's duty, and the
//       coefficient of performance (evaporator duty over compressor power);
//   gas-compression-lts.json    the Joule-Thomson valve's outlet: the
//       test's own flash of the valve's inlet has the enthalpy of the
//       separator's two products, and the test's own flash at the
//       separator's T and P gives its split; the gas/gas exchanger at its
//       given minimum approach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"
#include "support/peng_robinson.h"

namespace {

using nlohmann::json;
using qevtest::by_name;
using qevtest::run_qev;
namespace pr = qevtest::pr;

const std::string kFlowsheets = QEV_SOURCE_DIR "/examples/flowsheets/";

json solve_example(const std::string& name, const std::string& block) {
  const qevtest::CliRun r = run_qev("solve " + kFlowsheets + name + " --json --block " + block);
  EXPECT_EQ(r.status, 0) << name << " " << block << ": " << r.err << r.out.substr(0, 2000);
  return r.out.empty() ? json::object() : r.json();
}

double num(const json& j, const char* key) { return j.at(key).get<double>(); }

std::vector<double> fractions(const json& s) { return s.at("mole_fractions").get<std::vector<double>>(); }

// Pure propane: LPG chilled from 300 to 250 K by an evaporator at 1.7 bar
// (less a 0.1 bar drop) whose outlet a design specification holds at 245 K
// by the make-up feed (the loop's inventory: 0.1% of the condensate is
// purged), compressed to 16 bar (efficiency 0.75), condensed to 315 K.
TEST(CliPlantExamples, PropaneRefrigerationCycleMatchesTheHandCycle) {
  const std::vector<pr::Component> c = {pr::component("PROPANE")};
  auto liquid = [&](double t, double p) { return pr::peng_robinson(c, {1.0}, t, p, false); };
  auto vapour = [&](double t, double p) { return pr::peng_robinson(c, {1.0}, t, p, true); };
  const double p_low = 1.7e5, p_suction = 1.6e5, p_high = 1.6e6, eta = 0.75;
  // 3: subcooled liquid; 4: after the valve, two-phase at saturation;
  // 1: the evaporator's superheated outlet; 2s, 2: the compressor's.
  const double h3 = liquid(315.0, p_high).h;
  const double t4 = pr::saturation_t(c[0], p_low, 225.0, 260.0);
  const double hl4 = liquid(t4, p_low).h, hv4 = vapour(t4, p_low).h;
  const double vf4 = (h3 - hl4) / (hv4 - hl4);
  const pr::State s1 = vapour(245.0, p_suction);
  const double t2s = pr::solve_t([&](double t) { return vapour(t, p_high).s - s1.s; }, 250.0, 450.0);
  const double h2 = s1.h + (vapour(t2s, p_high).h - s1.h) / eta;
  const double t2 = pr::solve_t([&](double t) { return vapour(t, p_high).h - h2; }, 250.0, 450.0);
  // The process side: 1 kmol/s of liquid propane from 300 K at 20 bar to
  // 250 K at 19.7 bar.
  const double duty = liquid(300.0, 2.0e6).h - liquid(250.0, 1.97e6).h;
  const double circulation = duty / (s1.h - h3);
  const double cop = (s1.h - h3) / (h2 - s1.h);
  for (const char* block : {"two-phase", "general"}) {
    const json j = solve_example("propane-refrigeration.json", block);
    ASSERT_TRUE(j.value("converged", false)) << block;
    EXPECT_FALSE(j["through_two_phase"].get<bool>()) << block << ": solved from its own initialisation";
    const auto s = by_name(j["streams"]);
    const auto u = by_name(j["units"]);
    EXPECT_NEAR(num(s.at("R3"), "enthalpy"), h3, 1e-7 * std::fabs(h3)) << block;
    EXPECT_NEAR(num(s.at("R5"), "T"), t4, 1e-6) << block;
    EXPECT_NEAR(num(s.at("R5"), "VF"), vf4, 1e-7) << block;
    EXPECT_NEAR(num(s.at("R5"), "enthalpy"), h3, 1e-9 * std::fabs(h3)) << block << ": the valve is isenthalpic";
    EXPECT_NEAR(num(s.at("R6"), "P"), p_suction, 1e-6) << block;
    EXPECT_NEAR(num(u.at("COMP"), "T_isentropic"), t2s, 1e-6 * t2s) << block;
    EXPECT_NEAR(num(s.at("R1"), "T"), t2, 1e-6 * t2) << block;
    EXPECT_NEAR(num(u.at("EVAP"), "duty"), duty, 1e-7 * duty) << block;
    EXPECT_NEAR(num(s.at("R6"), "flow"), circulation, 1e-7 * circulation) << block;
    // The make-up is what the purge takes out.
    EXPECT_NEAR(num(s.at("M0"), "flow"), num(s.at("P1"), "flow"), 1e-12) << block;
    const double qev_cop = num(u.at("EVAP"), "duty") / num(u.at("COMP"), "power");
    EXPECT_NEAR(qev_cop, cop, 1e-6 * cop) << block;
    EXPECT_GT(num(u.at("EVAP"), "min_approach"), 0.0) << block;
    EXPECT_LT(j["balance"]["energy_relative"].get<double>(), 1e-10) << block;
    std::printf("[ cycle   ] %s: COP %.6f (hand %.6f), circulation %.6f kmol/s, %d Newton iterations\n", block,
                qev_cop, cop, num(s.at("R6"), "flow"), j["iterations"].get<int>());
  }
}

// Natural gas compressed from 20 to 80 bar in two stages with intercooling
// to 315 K, cooled against the separator's cold gas in an exchanger held at
// a 5 K minimum approach, let down to 40 bar across a valve into the
// low-temperature separator.
TEST(CliPlantExamples, GasCompressionWithAJouleThomsonValveIntoTheColdSeparator) {
  const std::vector<std::string> ids = {"METHANE", "ETHANE", "PROPANE", "NBUTANE", "NPENTANE"};
  std::vector<pr::Component> cs;
  for (const std::string& id : ids) cs.push_back(pr::component(id));
  for (const char* block : {"two-phase", "general"}) {
    const json j = solve_example("gas-compression-lts.json", block);
    ASSERT_TRUE(j.value("converged", false)) << block;
    EXPECT_FALSE(j["through_two_phase"].get<bool>()) << block;
    const auto s = by_name(j["streams"]);
    const auto u = by_name(j["units"]);
    const json &in = s.at("G5"), &out = s.at("G6"), &gas = s.at("V1"), &ngl = s.at("NGL");
    const double t = num(out, "T"), p = num(out, "P");
    // The valve: at the outlet pressure and colder (the Joule-Thomson
    // effect), and the test's own enthalpy of its inlet (flashed at the
    // inlet's T and P) is that of the separator's two products.
    EXPECT_NEAR(p, 4.0e6, 1e-6) << block;
    EXPECT_LT(t, num(in, "T") - 10.0) << block;
    const std::vector<double> z = fractions(in);
    const double h_in = pr::flash_tp(cs, z, num(in, "T"), num(in, "P")).h;
    const double vf = num(gas, "flow") / (num(gas, "flow") + num(ngl, "flow"));
    const double h_out = vf * pr::peng_robinson(cs, fractions(gas), t, p, true).h +
                         (1 - vf) * pr::peng_robinson(cs, fractions(ngl), t, p, false).h;
    EXPECT_NEAR(h_out, h_in, 1e-7 * std::fabs(h_in)) << block;
    // The separator: the test's flash at its T and P splits the feed alike.
    const pr::Split split = pr::flash_tp(cs, z, t, p);
    EXPECT_NEAR(split.vf, vf, 1e-7) << block;
    for (size_t i = 0; i < ids.size(); ++i) {
      EXPECT_NEAR(split.x[i], fractions(ngl)[i], 1e-7) << block << " " << ids[i];
      EXPECT_NEAR(split.y[i], fractions(gas)[i], 1e-7) << block << " " << ids[i];
    }
    EXPECT_GT(num(ngl, "flow"), 0.01) << block;
    // The exchanger at its given approach, each side's pressure drop taken.
    const json& gg = u.at("GG");
    EXPECT_NEAR(num(gg, "min_approach"), 5.0, 1e-6) << block;
    EXPECT_NE(std::find(gg["specified"].begin(), gg["specified"].end(), "min_approach"), gg["specified"].end());
    EXPECT_NEAR(num(in, "P"), num(s.at("G4"), "P") - 5.0e4, 1e-6) << block;
    EXPECT_NEAR(num(s.at("SALES"), "P"), p - 3.0e4, 1e-6) << block;
    // Intercooled: the second stage starts at 315 K.
    EXPECT_DOUBLE_EQ(num(s.at("G2"), "T"), 315.0) << block;
    EXPECT_GT(num(u.at("C1"), "power"), 0.0) << block;
    EXPECT_GT(num(u.at("C2"), "power"), 0.0) << block;
    EXPECT_LT(j["balance"]["energy_relative"].get<double>(), 1e-10) << block;
    std::printf("[ lts     ] %s: separator %.4f K, NGL %.6f kmol/s, exchanger duty %.6g W, %d Newton iterations\n",
                block, t, num(ngl, "flow"), num(gg, "duty"), j["iterations"].get<int>());
  }
}

}  // namespace
