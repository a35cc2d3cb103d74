// The edges of the phase diagram through both flash blocks of the qev
// command: pure fluids at saturation up to 0.999 Pc (checked on the pure
// Peng-Robinson cubic solved here, apart from the host's code), near-pure
// mixtures, components without feed, and a vanished phase in a sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"
#include "support/component_table.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;

constexpr double kR = 8314.462618;  // J/(kmol K)

struct Pure {
  double tc = 0, pc = 0, omega = 0;
};

// Tc, Pc and omega of a bundled component, read from data/components.csv.
Pure pure_data(const std::string& id) {
  const std::vector<std::string> f = qevtest::component_row(id);
  if (f.size() > 6) return {std::stod(f[4]), std::stod(f[5]), std::stod(f[6])};
  return {};
}

// The pure fluid's Peng-Robinson cubic at T and P: its real roots above B
// (smallest and largest) and ln phi on each.
struct Cubic {
  int roots = 0;
  double z_liquid = 0, z_vapour = 0, lnphi_liquid = 0, lnphi_vapour = 0;
};

// Omega_a and Omega_b of the equation, exactly: at the critical point the
// cubic in Z has a triple root Zc = (1 - B) / 3, so A = 3 Zc^2 + 3 B^2 + 2 B
// and A B - B^2 - B^3 = Zc^3 fix B (by bisection) and A.
struct Omegas {
  double a = 0, b = 0;
};
Omegas critical_omegas() {
  auto f = [](double b) {
    const double zc = (1 - b) / 3, a = 3 * zc * zc + 3 * b * b + 2 * b;
    return a * b - b * b - b * b * b - zc * zc * zc;
  };
  double lo = 0.01, hi = 0.2;
  for (int it = 0; it < 200; ++it) ((f(lo) < 0) == (f(0.5 * (lo + hi)) < 0) ? lo : hi) = 0.5 * (lo + hi);
  const double b = 0.5 * (lo + hi), zc = (1 - b) / 3;
  return {3 * zc * zc + 3 * b * b + 2 * b, b};
}

Cubic pure_cubic(const Pure& c, double t, double p) {
  static const Omegas om = critical_omegas();
  const double m = 0.37464 + 1.54226 * c.omega - 0.26992 * c.omega * c.omega;
  const double alpha = std::pow(1 + m * (1 - std::sqrt(t / c.tc)), 2);
  const double a = om.a * kR * kR * c.tc * c.tc / c.pc * alpha, b = om.b * kR * c.tc / c.pc;
  const double A = a * p / (kR * kR * t * t), B = b * p / (kR * t);
  // z^3 + c2 z^2 + c1 z + c0 = 0 by the trigonometric (three roots) or
  // Cardano (one root) formula, each root polished by Newton's method.
  const double c2 = -(1 - B), c1 = A - 3 * B * B - 2 * B, c0 = -(A * B - B * B - B * B * B);
  const double q = (3 * c1 - c2 * c2) / 9, r = (9 * c2 * c1 - 27 * c0 - 2 * c2 * c2 * c2) / 54;
  const double disc = q * q * q + r * r;
  std::vector<double> z;
  if (disc < 0) {
    const double th = std::acos(r / std::sqrt(-q * q * q));
    for (int k = 0; k < 3; ++k) z.push_back(2 * std::sqrt(-q) * std::cos((th + 2 * M_PI * k) / 3) - c2 / 3);
  } else {
    z.push_back(std::cbrt(r + std::sqrt(disc)) + std::cbrt(r - std::sqrt(disc)) - c2 / 3);
  }
  Cubic out;
  double lo = INFINITY, hi = -INFINITY;
  for (double v : z) {
    for (int it = 0; it < 5; ++it) v -= (((v + c2) * v + c1) * v + c0) / ((3 * v + 2 * c2) * v + c1);
    if (!(v > B)) continue;
    lo = std::min(lo, v), hi = std::max(hi, v);
  }
  auto lnphi = [&](double v) {
    return v - 1 - std::log(v - B) -
           A / (2 * std::sqrt(2.0) * B) * std::log((v + (1 + std::sqrt(2.0)) * B) / (v + (1 - std::sqrt(2.0)) * B));
  };
  out.roots = hi > lo ? 2 : 1;
  out.z_liquid = lo, out.z_vapour = hi;
  out.lnphi_liquid = lnphi(lo), out.lnphi_vapour = lnphi(hi);
  return out;
}

json solve(const json& kase, const std::string& block, int* status) {
  const auto path = qevtest::write_file("edge.json", kase.dump());
  const qevtest::CliRun r = run_qev("solve " + path.string() + " --json --block " + block);
  *status = r.status;
  return r.out.empty() ? json::object() : r.json();
}

json pure_case(const std::string& id, const json& flash, double feed_t, double feed_p) {
  return {{"components", {id}},
          {"thermo", {{"model", "peng-robinson"}}},
          {"feed", {{"flows", {1.0}}, {"T", feed_t}, {"P", feed_p}}},
          {"flash", flash}};
}

// A pure fluid's answer at saturation: equal fugacities on the cubic's two
// real roots at its T and P, and each product on its own root (the
// liquid's molar volume the smaller root's, the vapour's the larger's).
void expect_saturated(const Pure& c, const json& j, double vf, const std::string& where) {
  ASSERT_TRUE(j.value("converged", false)) << where << ": " << j.value("message", "");
  const double t = j["T"].get<double>(), p = j["P"].get<double>();
  const Cubic k = pure_cubic(c, t, p);
  ASSERT_EQ(k.roots, 2) << where << " at T " << t << ", P " << p;
  EXPECT_LT(std::fabs(k.lnphi_liquid - k.lnphi_vapour), 1e-8) << where;
  EXPECT_NEAR(j["VF"].get<double>(), vf, 1e-9) << where;
  const double vl = j["products"]["liquid"]["molar_volume"].get<double>();
  const double vv = j["products"]["vapour"]["molar_volume"].get<double>();
  EXPECT_NEAR(vl, k.z_liquid * kR * t / p, 1e-6 * vl) << where;
  EXPECT_NEAR(vv, k.z_vapour * kR * t / p, 1e-6 * vv) << where;
  EXPECT_FALSE(j.value("trivial", true)) << where;
}

// Methane, propane, n-butane and carbon dioxide at 0.3 to 0.999 of their
// critical pressure: P-VF at 0.5, T-VF at the answer's T (another VF gives
// the same P), P or T and a duty between the saturated phases' enthalpies
// (the P-VF answer's duty gives its VF again), bubble and dew points; each
// on both blocks.
TEST(CliPureFluid, SaturatesOnTheCubicsTwoRootsUpTo0999Pc) {
  for (const char* id : {"METHANE", "PROPANE", "NBUTANE", "CO2"}) {
    const Pure c = pure_data(id);
    for (double reduced : {0.3, 0.5, 0.9, 0.99, 0.999}) {
      const double p = reduced * c.pc, feed_t = 0.6 * c.tc;
      for (const char* block : {"two-phase", "general"}) {
        const std::string where = std::string(id) + " at " + std::to_string(reduced) + " Pc (" + block + ")";
        int status = -1;
        const json pvf = solve(pure_case(id, {{"P", p}, {"VF", 0.5}}, feed_t, p), block, &status);
        ASSERT_EQ(status, 0) << where << " P-VF: " << pvf.value("message", "");
        expect_saturated(c, pvf, 0.5, where + " P-VF");
        const double t = pvf["T"].get<double>();

        const json tvf = solve(pure_case(id, {{"T", t}, {"VF", 0.25}}, feed_t, p), block, &status);
        EXPECT_EQ(status, 0) << where << " T-VF";
        expect_saturated(c, tvf, 0.25, where + " T-VF");
        EXPECT_NEAR(tvf["P"].get<double>() / p, 1.0, 1e-7) << where << " T-VF";

        const json ph = solve(pure_case(id, {{"P", p}, {"duty", pvf["duty"].get<double>()}}, feed_t, p), block,
                              &status);
        EXPECT_EQ(status, 0) << where << " P-H";
        expect_saturated(c, ph, 0.5, where + " P-H");
        EXPECT_NEAR(ph["T"].get<double>(), t, 1e-6) << where << " P-H";

        const json th = solve(pure_case(id, {{"T", t}, {"duty", pvf["duty"].get<double>()}}, feed_t, p), block,
                              &status);
        EXPECT_EQ(status, 0) << where << " T-H";
        expect_saturated(c, th, 0.5, where + " T-H");
        EXPECT_NEAR(th["P"].get<double>() / p, 1.0, 1e-7) << where << " T-H";

        if (reduced == 0.5 || reduced == 0.99)
          for (double vf : {0.0, 1.0}) {
            const json edge = solve(pure_case(id, {{"P", p}, {"VF", vf}}, feed_t, p), block, &status);
            EXPECT_EQ(status, 0) << where << " VF " << vf;
            ASSERT_TRUE(edge.value("converged", false)) << where << " VF " << vf;
            EXPECT_NEAR(edge["T"].get<double>(), t, 1e-6) << where << " VF " << vf;
          }
      }
    }
  }
}

// Above the critical pressure or temperature a pure fluid has no
// saturation point: one line saying so, exit 1, on both blocks.
TEST(CliPureFluid, AboveTheCriticalPointSaysThereIsNoSaturationPoint) {
  const Pure c = pure_data("PROPANE");
  const json flashes[] = {{{"P", 1.05 * c.pc}, {"VF", 0.5}}, {{"T", 1.02 * c.tc}, {"VF", 0.0}}};
  for (const json& flash : flashes)
    for (const char* block : {"two-phase", "general"}) {
      int status = -1;
      const json j = solve(pure_case("PROPANE", flash, 300.0, 1e6), block, &status);
      EXPECT_EQ(status, 1) << block;
      EXPECT_FALSE(j.value("converged", true)) << block;
      const std::string m = j.value("message", "");
      EXPECT_EQ(m.rfind("no saturation point of PROPANE at ", 0), 0u) << block << ": " << m;
      EXPECT_NE(m.find(flash.contains("P") ? "critical pressure" : "critical temperature"), std::string::npos) << m;
      EXPECT_EQ(m.find('\n'), std::string::npos) << block << ": " << m;
    }
}

// Pure propane through a flowsheet's unit specifications (a heater to VF
// 0.5, adiabatic drums after it and after a valve, a drum at T and VF) and
// a column (reflux ratio and distillate rate): every two-phase stream and
// every stage on the saturation line of the cubic solved here; on both
// blocks.
TEST(CliPureFluid, FlowsheetUnitsAndColumnStagesSaturateOnTheCubic) {
  const Pure c3 = pure_data("PROPANE");
  const json sheet = json::parse(R"({"components": ["PROPANE"], "thermo": {"model": "peng-robinson"}, "units": [
    {"name": "FEED", "type": "feed", "outlet": "F", "flows": [1.0], "T": 300.0, "P": 3.0e6},
    {"name": "HEATER", "type": "heater", "inlet": "F", "outlet": "H", "VF": 0.5, "pressure_drop": 0.0},
    {"name": "DRUM", "type": "flash", "inlet": "H", "vapour": "GAS", "liquid": "LIQ", "duty": 0.0, "pressure_drop": 0.0},
    {"name": "VALVE", "type": "valve", "inlet": "LIQ", "outlet": "V", "P": 1.5e6},
    {"name": "LP", "type": "flash", "inlet": "V", "vapour": "LP-GAS", "liquid": "LP-LIQ", "duty": 0.0, "pressure_drop": 0.0},
    {"name": "TDRUM", "type": "flash", "inlet": "GAS", "vapour": "G2", "liquid": "L2", "T": 340.0, "VF": 0.3}]})");
  std::ifstream in(QEV_SOURCE_DIR "/examples/columns/depropanizer.json");
  json column = json::parse(in);
  column["components"] = {"PROPANE"};
  column["units"][0]["flows"] = {1.0};
  column["units"][0]["T"] = 300.0;
  column["units"][1]["specifications"] = {{{"quantity", "reflux_ratio"}, {"value", 2.5}},
                                          {{"quantity", "distillate_rate"}, {"value", 0.4}}};
  auto on_saturation = [&](double t, double p, const std::string& where) {
    const Cubic k = pure_cubic(c3, t, p);
    ASSERT_EQ(k.roots, 2) << where;
    EXPECT_LT(std::fabs(k.lnphi_liquid - k.lnphi_vapour), 1e-8) << where;
  };
  for (const char* block : {"two-phase", "general"}) {
    int status = -1;
    const json j = solve(sheet, block, &status);
    ASSERT_EQ(status, 0) << block << ": " << j.value("message", "");
    int two_phase = 0;
    for (const json& st : j["streams"]) {
      const double vf = st["VF"].get<double>();
      if (!(vf > 0 && vf < 1)) continue;
      ++two_phase;
      on_saturation(st["T"].get<double>(), st["P"].get<double>(), std::string(block) + " " + st["name"].get<std::string>());
    }
    EXPECT_EQ(two_phase, 2) << block;  // H and V
    for (const json& st : j["streams"])
      if (st["name"] == "G2") on_saturation(340.0, st["P"].get<double>(), std::string(block) + " G2");

    const json c = solve(column, block, &status);
    ASSERT_EQ(status, 0) << block << " column: " << c.value("message", "");
    for (const json& stage : c["columns"][0]["stages"])
      on_saturation(stage["T"].get<double>(), stage["P"].get<double>(),
                    std::string(block) + " stage " + stage["stage"].dump());
  }
}

// 99.9 % and 99.99 % propane in n-butane: bubble and dew points at 1 bar to
// 3 MPa converge on both blocks and verify on real roots; the 1 bar dew
// point of 99.9 % is 230.8420 K (an independent Peng-Robinson calculation);
// each point lies between the pure propane's saturation temperature and
// n-butane's (solved here on the pure cubic), close to propane's.
double saturation_temperature(const Pure& c, double p) {
  auto g = [&](double t) {
    const Cubic k = pure_cubic(c, t, p);
    return k.roots == 2 ? k.lnphi_liquid - k.lnphi_vapour : NAN;
  };
  // Scan for the sign change inside the three-root band, then bisect.
  double lo = 0, hi = 0, prev_t = 0, prev = NAN;
  for (double t = 0.3 * c.tc; t < c.tc && !(hi > 0); t += 1e-3 * c.tc) {
    const double v = g(t);
    if (std::isfinite(v) && std::isfinite(prev) && (v > 0) != (prev > 0)) lo = prev_t, hi = t;
    prev_t = t, prev = v;
  }
  const bool rising = g(hi) > 0;
  for (int it = 0; it < 100; ++it) {
    const double m = 0.5 * (lo + hi), v = g(m);
    if (!std::isfinite(v)) break;
    ((v > 0) == rising ? hi : lo) = m;
  }
  return 0.5 * (lo + hi);
}

TEST(CliNearPure, BubbleAndDewPointsOfNearlyPurePropaneConvergeOnBothBlocks) {
  const Pure c3 = pure_data("PROPANE"), c4 = pure_data("NBUTANE");
  for (double propane : {0.999, 0.9999})
    for (double p : {1e5, 1e6, 3e6}) {
      const double t3 = saturation_temperature(c3, p), t4 = saturation_temperature(c4, p);
      for (double vf : {0.0, 1.0})
        for (const char* block : {"two-phase", "general"}) {
          const std::string where = std::to_string(propane) + " at " + std::to_string(p) + " Pa, VF " +
                                    std::to_string(vf) + " (" + block + ")";
          const json kase = {{"components", {"PROPANE", "NBUTANE"}},
                             {"thermo", {{"model", "peng-robinson"}}},
                             {"feed", {{"flows", {propane, 1 - propane}}, {"T", 300.0}, {"P", p}}},
                             {"flash", {{"P", p}, {"VF", vf}}}};
          int status = -1;
          const json j = solve(kase, block, &status);
          ASSERT_EQ(status, 0) << where << ": " << j.value("message", "");
          EXPECT_TRUE(j["verification"]["valid"].get<bool>()) << where;
          EXPECT_LT(j["verification"]["max_fugacity_residual"].get<double>(), 1e-8) << where;
          const double t = j["T"].get<double>();
          EXPECT_GT(t, t3) << where;
          EXPECT_LT(t, t3 + 0.02 * (t4 - t3)) << where;
          if (propane == 0.999 && p == 1e5 && vf == 1.0) {
            EXPECT_NEAR(t, 230.8420, 1e-4) << where;
          }
        }
    }
}

// A component listed without feed: the same answer as the case without it
// (Peng-Robinson with kij, bubble and dew points, the component first, in
// the middle and last), its flows exactly 0 in both products, no negative
// mole fraction, its K-value finite, the Jacobian check clean; on both
// blocks.
TEST(CliAbsentComponent, AnswersAsWithoutItAndItsFlowsAreExactlyZero) {
  const std::vector<std::string> ids = {"PROPANE", "NBUTANE", "NPENTANE"};
  const std::vector<std::vector<double>> kij = {{0, 0.02, 0.05}, {0.02, 0, 0.03}, {0.05, 0.03, 0}};
  for (int absent = 0; absent < 3; ++absent)
    for (double p : {1e6, 3e6})
      for (double vf : {0.0, 1.0}) {
        std::vector<double> flows = {0.4, 0.6, 0.5};
        flows[static_cast<size_t>(absent)] = 0.0;
        json full = {{"components", ids},
                     {"thermo", {{"model", "peng-robinson"}, {"kij", kij}}},
                     {"feed", {{"flows", flows}, {"T", 300.0}, {"P", p}}},
                     {"flash", {{"P", p}, {"VF", vf}}}};
        json reduced = full;
        reduced["components"] = json::array();
        reduced["feed"]["flows"] = json::array();
        reduced["thermo"]["kij"] = json::array();
        for (int i = 0; i < 3; ++i) {
          if (i == absent) continue;
          reduced["components"].push_back(ids[static_cast<size_t>(i)]);
          reduced["feed"]["flows"].push_back(flows[static_cast<size_t>(i)]);
          json row = json::array();
          for (int k = 0; k < 3; ++k)
            if (k != absent) row.push_back(kij[static_cast<size_t>(i)][static_cast<size_t>(k)]);
          reduced["thermo"]["kij"].push_back(row);
        }
        for (const char* block : {"two-phase", "general"}) {
          const std::string where = ids[static_cast<size_t>(absent)] + " absent, " + std::to_string(p) +
                                    " Pa, VF " + std::to_string(vf) + " (" + block + ")";
          int status = -1;
          const json without = solve(reduced, block, &status);
          ASSERT_EQ(status, 0) << where << " without it";
          const json with = solve(full, block, &status);
          ASSERT_EQ(status, 0) << where << ": " << with.value("message", "");
          EXPECT_NEAR(with["T"].get<double>(), without["T"].get<double>(), 1e-6) << where;
          EXPECT_EQ(with["vapour_flows"][absent].get<double>(), 0.0) << where;
          EXPECT_EQ(with["liquid_flows"][absent].get<double>(), 0.0) << where;
          EXPECT_TRUE(std::isfinite(with["K"][absent].get<double>())) << where;
          if (p == 3e6 && vf == 0.0) {
            // Its flow columns are differenced forward from 0, where the
            // relations' normalisation by the magnitudes' sum has a kink.
            const auto path = qevtest::write_file("absent.json", full.dump());
            const qevtest::CliRun r =
                run_qev("solve " + path.string() + " --check-jacobian --block " + std::string(block));
            EXPECT_EQ(r.status, 0) << where << ":\n" << r.out;
          }
          for (int i = 0; i < 3; ++i) {
            EXPECT_GE(with["x"][i].get<double>(), 0.0) << where;
            EXPECT_GE(with["y"][i].get<double>(), 0.0) << where;
            EXPECT_GE(with["vapour_flows"][i].get<double>(), 0.0) << where;
            EXPECT_GE(with["liquid_flows"][i].get<double>(), 0.0) << where;
          }
        }
      }
}

// A column whose feed lacks a listed component (the depropanizer without
// isobutane): the answer of the column without it, in as many Newton
// iterations (give or take two), the component's flows exactly 0 in the
// products and its mole fractions exactly 0 on every stage.
TEST(CliAbsentComponent, AColumnWhoseFeedLacksAComponentSolvesAsWithoutIt) {
  std::ifstream in(QEV_SOURCE_DIR "/examples/columns/depropanizer.json");
  const json base = json::parse(in);
  json full = base, reduced = base;
  full["units"][0]["flows"][2] = 0.0;  // IBUTANE
  reduced["components"].erase(2);
  reduced["units"][0]["flows"].erase(2);
  for (const char* block : {"two-phase", "general"}) {
    int status = -1;
    const json without = solve(reduced, block, &status);
    ASSERT_EQ(status, 0) << block;
    const json with = solve(full, block, &status);
    ASSERT_EQ(status, 0) << block << ": " << with.value("message", "");
    EXPECT_LE(with["iterations"].get<int>(), without["iterations"].get<int>() + 2) << block;
    for (const json& st : with["streams"]) EXPECT_EQ(st["flows"][2].get<double>(), 0.0) << block << " " << st["name"];
    for (const json& stage : with["columns"][0]["stages"]) {
      EXPECT_EQ(stage["x"][2].get<double>(), 0.0) << block;
      EXPECT_EQ(stage["y"][2].get<double>(), 0.0) << block;
    }
    const json &a = with["columns"][0]["stages"], &b = without["columns"][0]["stages"];
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k]["T"].get<double>(), b[k]["T"].get<double>(), 1e-6) << block;
  }
}

// A warm-started T sweep of the natural gas on the general block across its
// dew point: past it the liquid has vanished; its flows are exactly 0, its
// incipient composition non-negative and summing to 1, its molecular weight
// within the components' and its molar volume and enthalpy those the
// two-phase block gives.
TEST(CliVanishedPhase, AGeneralBlockSweepPastTheDewPointCarriesAnIncipientLiquid) {
  const std::vector<std::string> ids = {"METHANE", "ETHANE", "PROPANE", "NBUTANE", "NPENTANE"};
  std::string outputs = "VF,L,liquid.molecular_weight,liquid.molar_volume,liquid.enthalpy";
  for (const std::string& id : ids) outputs += ",x." + id;
  json answers[2];
  int b = 0;
  for (const char* block : {"general", "two-phase"}) {
    const qevtest::CliRun r = run_qev("sweep " QEV_SOURCE_DIR "/examples/natural-gas-tp.json --vary T=330:350:4 --block " +
                                      std::string(block) + " --output " + outputs + " --json");
    ASSERT_EQ(r.status, 0) << block << ": " << r.err;
    answers[b++] = r.json();
  }
  const json& g = answers[0]["points"];
  const json& t = answers[1]["points"];
  ASSERT_EQ(g.size(), 5u);
  int vanished = 0;
  for (size_t i = 0; i < g.size(); ++i) {
    const json& o = g[i]["outputs"];
    if (o["VF"].get<double>() < 1.0) continue;
    ++vanished;
    EXPECT_EQ(o["L"].get<double>(), 0.0) << i;
    double sum = 0;
    for (const std::string& id : ids) {
      EXPECT_GE(o["x." + id].get<double>(), 0.0) << i << " " << id;
      sum += o["x." + id].get<double>();
    }
    EXPECT_NEAR(sum, 1.0, 1e-12) << i;
    const double mw = o["liquid.molecular_weight"].get<double>();
    EXPECT_GT(mw, 16.04) << i;
    EXPECT_LT(mw, 72.15) << i;
    for (const char* q : {"liquid.molecular_weight", "liquid.molar_volume", "liquid.enthalpy"}) {
      const double two = t[i]["outputs"][q].get<double>();
      EXPECT_NEAR(o[q].get<double>(), two, 1e-6 * std::fabs(two)) << i << " " << q;
    }
  }
  EXPECT_GE(vanished, 3);
}

// A flowsheet on the general block whose drum gets a superheated vapour
// (the two-stage train heated to 380 K): the drum's liquid product has
// flows of exactly 0, and its reported liquid properties are the incipient
// liquid's, those of the single flash of the same feed at the same T and P.
TEST(CliVanishedPhase, AFlowsheetDrumWithoutLiquidReportsTheIncipientLiquid) {
  std::ifstream in(QEV_SOURCE_DIR "/examples/flowsheets/two-stage-train.json");
  json sheet = json::parse(in);
  sheet["units"][1]["T"] = 380.0;
  sheet["units"][2]["report"] = {{"liquid", {"MW", "VM", "EN"}}};
  int status = -1;
  const json j = solve(sheet, "general", &status);
  ASSERT_EQ(status, 0) << j.value("message", "");
  double t = 0, p = 0;
  for (const json& st : j["streams"]) {
    if (st["name"] == "HP-LIQ") {
      for (const json& f : st["flows"]) EXPECT_EQ(f.get<double>(), 0.0);
    }
    if (st["name"] == "H") t = st["T"].get<double>(), p = st["P"].get<double>();
  }
  json drum;
  for (const json& u : j["units"])
    if (u["name"] == "HP") drum = u["properties"];
  const json single = {{"components", sheet["components"]},
                       {"thermo", sheet["thermo"]},
                       {"feed", {{"flows", sheet["units"][0]["flows"]}, {"T", t}, {"P", p}}},
                       {"flash", {{"T", t}, {"P", p}}}};
  const json f = solve(single, "two-phase", &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(f["VF"].get<double>(), 1.0);
  const json& liquid = f["products"]["liquid"];
  EXPECT_NEAR(drum["liquid MW"].get<double>(), liquid["molecular_weight"].get<double>(), 1e-6 * 30);
  EXPECT_NEAR(drum["liquid VM"].get<double>(), liquid["molar_volume"].get<double>(), 1e-6 * 0.2);
  EXPECT_NEAR(drum["liquid EN"].get<double>(), liquid["enthalpy"].get<double>(), 1.0);
}

}  // namespace
