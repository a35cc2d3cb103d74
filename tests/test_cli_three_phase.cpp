// The three-phase unit through the qev command, judged by a Peng-Robinson
// code of the test's own (component data read from the bundled table): its
// answer balances, its present phases have equal fugacities, and no trial
// phase lowers the Gibbs energy (the tangent-plane distance of every trial
// against the answer's tangent plane is not negative); the water/n-hexane/
// methane decanter matches the independently verified three-phase split on
// either block; given a duty or a vapour fraction the unit finds the state
// the T-P answer names; a sweep in T loses and regains the hydrocarbon
// liquid at one located temperature; faults of its input are refused by
// field.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::by_name;
using qevtest::run_qev;

const std::string kDecanter = QEV_SOURCE_DIR "/examples/flowsheets/decanter.json";
const std::string kSeparator = QEV_SOURCE_DIR "/examples/flowsheets/three-phase-separator.json";

// ---- an independent Peng-Robinson fluid ------------------------------------

struct Fluid {
  std::vector<double> tc, pc, omega;
  std::vector<std::vector<double>> kij;
  size_t n() const { return tc.size(); }
};

Fluid fluid_of(const json& kase) {
  std::map<std::string, std::array<double, 3>> table;
  std::ifstream in(QEV_SOURCE_DIR "/data/components.csv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::vector<std::string> f;
    for (std::string c; std::getline(ss, c, ',');) f.push_back(c);
    if (f.size() > 6) table[f[0]] = {std::stod(f[4]), std::stod(f[5]), std::stod(f[6])};
  }
  Fluid fl;
  for (const json& c : kase["components"]) {
    const auto& d = table.at(c.get<std::string>());
    fl.tc.push_back(d[0]);
    fl.pc.push_back(d[1]);
    fl.omega.push_back(d[2]);
  }
  fl.kij.assign(fl.n(), std::vector<double>(fl.n(), 0.0));
  if (kase["thermo"].contains("kij")) fl.kij = kase["thermo"]["kij"].get<std::vector<std::vector<double>>>();
  return fl;
}

// ln phi of composition x (normalised here) on the real root of lower
// Gibbs energy.
std::vector<double> ln_phi(const Fluid& fl, double t, double p, std::vector<double> x) {
  const double r = 8314.462618, s2 = std::sqrt(2.0);
  const size_t n = fl.n();
  double sum = 0;
  for (double v : x) sum += v;
  for (double& v : x) v /= sum;
  std::vector<double> a(n), b(n);
  for (size_t i = 0; i < n; ++i) {
    const double m = 0.37464 + 1.54226 * fl.omega[i] - 0.26992 * fl.omega[i] * fl.omega[i];
    const double alpha = std::pow(1 + m * (1 - std::sqrt(t / fl.tc[i])), 2);
    a[i] = 0.4572355289213821 * r * r * fl.tc[i] * fl.tc[i] / fl.pc[i] * alpha;
    b[i] = 0.07779607390388849 * r * fl.tc[i] / fl.pc[i];
  }
  double am = 0, bm = 0;
  std::vector<double> sa(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    bm += x[i] * b[i];
    for (size_t j = 0; j < n; ++j) sa[i] += x[j] * std::sqrt(a[i] * a[j]) * (1 - fl.kij[i][j]);
    am += x[i] * sa[i];
  }
  const double A = am * p / (r * r * t * t), B = bm * p / (r * t);
  // The smallest and largest real roots of Z^3 + c2 Z^2 + c1 Z + c0 (Newton
  // from either end).
  const double c2 = -(1 - B), c1 = A - 3 * B * B - 2 * B, c0 = -(A * B - B * B - B * B * B);
  auto cubic = [&](double z) { return ((z + c2) * z + c1) * z + c0; };
  auto slope = [&](double z) { return (3 * z + 2 * c2) * z + c1; };
  std::vector<double> roots;
  for (double z : {B * 1.0000001, 1.5}) {
    for (int k = 0; k < 200; ++k) z -= cubic(z) / slope(z);
    if (z > B && std::fabs(cubic(z)) < 1e-12) roots.push_back(z);
  }
  std::vector<double> best;
  double g_best = INFINITY;
  for (double z : roots) {
    std::vector<double> lp(n);
    const double log_term = std::log((z + (1 + s2) * B) / (z + (1 - s2) * B));
    double g = 0;
    for (size_t i = 0; i < n; ++i) {
      lp[i] = b[i] / bm * (z - 1) - std::log(z - B) - A / (2 * s2 * B) * (2 * sa[i] / am - b[i] / bm) * log_term;
      g += x[i] * lp[i];
    }
    if (g < g_best) g_best = g, best = lp;
  }
  return best;
}

// The least tangent-plane distance of trial phases against the plane of
// composition z: from a grid of starts over the composition simplex (and
// each component almost pure), successive substitution to the nearest
// stationary point, whose distance is 1 - sum W.
double least_distance(const Fluid& fl, double t, double p, const std::vector<double>& z) {
  const size_t n = fl.n();
  const std::vector<double> lz = ln_phi(fl, t, p, z);
  std::vector<double> d(n);
  for (size_t i = 0; i < n; ++i) d[i] = std::log(z[i]) + lz[i];
  std::vector<std::vector<double>> starts;
  const int steps = n > 3 ? 5 : 10;
  std::vector<int> k(n - 1, 0);
  for (;;) {
    int used = 0;
    for (int v : k) used += v;
    if (used <= steps) {
      std::vector<double> w;
      for (int v : k) w.push_back((v + 0.01) / (steps + 0.01 * static_cast<double>(n)));
      w.push_back((steps - used + 0.01) / (steps + 0.01 * static_cast<double>(n)));
      starts.push_back(w);
    }
    size_t i = 0;
    while (i < k.size() && ++k[i] > steps) k[i++] = 0;
    if (i == k.size()) break;
  }
  for (size_t j = 0; j < n; ++j) {
    std::vector<double> w(n, 1e-6);
    w[j] = 1.0;
    starts.push_back(w);
  }
  double least = INFINITY;
  for (std::vector<double> w : starts) {
    for (int it = 0; it < 300; ++it) {
      const std::vector<double> lw = ln_phi(fl, t, p, w);
      for (size_t i = 0; i < n; ++i) w[i] = std::exp(d[i] - lw[i]);
    }
    double sum = 0;
    for (double v : w) sum += v;
    if (std::isfinite(sum)) least = std::min(least, 1.0 - sum);
  }
  return least;
}

struct Answer {
  json unit;
  std::map<std::string, json> streams;
};

Answer solve(const std::string& path, const std::string& options = "") {
  const qevtest::CliRun r = run_qev("solve " + path + " --json " + options);
  EXPECT_EQ(r.status, 0) << path << ": " << r.out.substr(0, 2000) << r.err;
  Answer a;
  if (r.status != 0) return a;
  const json j = r.json();
  EXPECT_TRUE(j["converged"].get<bool>());
  for (const json& u : j["units"])
    if (u["type"] == "three-phase") a.unit = u;
  for (const auto& [name, s] : by_name(j["streams"])) a.streams[name] = s;
  return a;
}

// Balances exact, fugacities of the present phases equal, no negative
// tangent-plane distance against them: the unit's answer is the minimum
// of the Gibbs energy.
void expect_gibbs_minimum(const std::string& path, const std::string& feed, const std::vector<std::string>& phases) {
  const json kase = json::parse(qevtest::slurp(path));
  const Fluid fl = fluid_of(kase);
  for (const char* block : {"two-phase", "general"}) {
    SCOPED_TRACE(path + " " + block);
    const Answer a = solve(path, std::string("--block ") + block);
    if (a.unit.is_null()) return;
    const double t = a.unit["T"].get<double>(), p = a.unit["P"].get<double>();
    const std::vector<double> in = a.streams.at(feed)["flows"].get<std::vector<double>>();
    for (size_t i = 0; i < fl.n(); ++i) {
      double out = 0;
      for (const std::string& ph : phases) out += a.streams.at(ph)["flows"][i].get<double>();
      EXPECT_NEAR(out, in[i], 1e-10) << i;
    }
    std::vector<std::vector<double>> present;
    for (const std::string& ph : phases)
      if (a.streams.at(ph)["flow"].get<double>() > 1e-9) present.push_back(a.streams.at(ph)["mole_fractions"]);
    ASSERT_FALSE(present.empty());
    const std::vector<double> l0 = ln_phi(fl, t, p, present[0]);
    for (size_t k = 1; k < present.size(); ++k) {
      const std::vector<double> lk = ln_phi(fl, t, p, present[k]);
      for (size_t i = 0; i < fl.n(); ++i) {
        if (present[0][i] < 1e-12 || present[k][i] < 1e-12) continue;
        EXPECT_NEAR(std::log(present[k][i]) + lk[i], std::log(present[0][i]) + l0[i], 1e-7) << k << " " << i;
      }
    }
    EXPECT_GT(least_distance(fl, t, p, present[0]), -1e-7);
    // The check has teeth: the feed as one phase at the same T and P is
    // found unstable.
    double total = 0;
    for (double v : in) total += v;
    std::vector<double> z = in;
    for (double& v : z) v /= total;
    EXPECT_LT(least_distance(fl, t, p, z), -1e-3);
  }
}

// The decanter and the separator with three phases, and the decanter at
// 380 K and 13 MPa, two liquids far above their bubble pressure (no vapour
// stationary point of the vapour's own kind: the vapour starts as a copy of
// a liquid).
TEST(CliThreePhase, DecanterAndSeparatorAreTheGibbsMinimum) {
  expect_gibbs_minimum(kDecanter, "F", {"GAS", "OIL", "WATER"});
  expect_gibbs_minimum(kSeparator, "F", {"GAS", "OIL", "CO2LIQ"});
  const std::string dense = qevtest::write_variant(
      kDecanter,
      [](json& c) {
        c["units"][1]["T"] = 380.0;
        c["units"][1]["P"] = 13e6;
      },
      "dense.json");
  expect_gibbs_minimum(dense, "F", {"GAS", "OIL", "WATER"});
  const Answer a = solve(dense);
  if (a.unit.is_null()) return;
  EXPECT_EQ(a.unit["VF"].get<double>(), 0.0);
  EXPECT_GT(a.unit["liquid1_fraction"].get<double>(), 0.4);
  EXPECT_GT(a.unit["liquid2_fraction"].get<double>(), 0.4);
}

// The independently verified split of water/n-hexane/methane 0.5/0.3/0.2
// at 375 K and 2 MPa: vapour, hydrocarbon liquid (liquid 1, the larger
// molar volume) and water (liquid 2).
TEST(CliThreePhase, DecanterIsTheVerifiedSplit) {
  const Answer a = solve(kDecanter);
  ASSERT_FALSE(a.unit.is_null());
  const struct {
    const char* stream;
    const char* fraction;
    double beta;
    std::array<double, 3> x;
  } want[] = {{"GAS", "VF", 0.23150, {0.05393, 0.16759, 0.77848}},
              {"OIL", "liquid1_fraction", 0.28345, {0.00869, 0.92152, 0.06979}},
              {"WATER", "liquid2_fraction", 0.48505, {1.0, 0.0, 0.0}}};
  const char* names[3] = {"vapour", "liquid 1", "liquid 2"};
  ASSERT_EQ(a.unit["phases"].size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    const json& ph = a.unit["phases"][k];
    EXPECT_EQ(ph["name"].get<std::string>(), names[k]);
    EXPECT_EQ(ph["stream"].get<std::string>(), want[k].stream);
    EXPECT_NEAR(ph["fraction"].get<double>(), want[k].beta, 1e-5) << names[k];
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(ph["composition"][i].get<double>(), want[k].x[i], 1e-4) << names[k];
  }
  for (const auto& w : want) {
    EXPECT_NEAR(a.unit[w.fraction].get<double>(), w.beta, 1e-5) << w.stream;
    EXPECT_NEAR(a.streams.at(w.stream)["flow"].get<double>(), w.beta, 1e-5) << w.stream;
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(a.streams.at(w.stream)["mole_fractions"][i].get<double>(), w.x[i], 1e-4) << w.stream << " " << i;
    EXPECT_DOUBLE_EQ(a.streams.at(w.stream)["T"].get<double>(), 375.0);
  }
}

// The T-P answer's duty given with P, or with T, and its vapour fraction
// with P, lead back to the T-P state.
TEST(CliThreePhase, DutyAndVapourFractionSpecificationsFindTheSameState) {
  const std::string tp = qevtest::write_variant(kDecanter, [](json& c) { c["units"][1]["T"] = 390.0; }, "tp.json");
  const Answer ref = solve(tp);
  ASSERT_FALSE(ref.unit.is_null());
  const double duty = ref.unit["duty"].get<double>(), vf = ref.unit["VF"].get<double>();
  const struct {
    const char* tag;
    json given;
  } cases[] = {{"P-duty", {{"P", 2.0e6}, {"duty", duty}}},
               {"T-duty", {{"T", 390.0}, {"duty", duty}}},
               {"P-VF", {{"P", 2.0e6}, {"VF", vf}}}};
  for (const auto& c : cases) {
    const std::string path = qevtest::write_variant(
        kDecanter,
        [&](json& k) {
          json& u = k["units"][1];
          u.erase("T");
          u.erase("P");
          for (const auto& [key, value] : c.given.items()) u[key] = value;
        },
        std::string("spec-") + c.tag + ".json");
    const Answer a = solve(path);
    if (a.unit.is_null()) continue;
    EXPECT_NEAR(a.unit["T"].get<double>(), 390.0, 1e-6) << c.tag;
    EXPECT_NEAR(a.unit["P"].get<double>(), 2.0e6, 1e-3) << c.tag;
    for (const char* q : {"VF", "liquid1_fraction", "liquid2_fraction"})
      EXPECT_NEAR(a.unit[q].get<double>(), ref.unit[q].get<double>(), 1e-8) << c.tag << " " << q;
  }
}

// Up in T the hydrocarbon liquid evaporates (about 423.7 K); down again it
// returns at the same temperature; past the boundary its outlet carries no
// flow and shows the incipient liquid.
TEST(CliThreePhase, SweepLosesAndRegainsALiquidAtOneTemperature) {
  double at[2] = {0, 0};
  const char* ranges[2] = {"400:440:4", "440:400:4"};
  for (int k = 0; k < 2; ++k) {
    const qevtest::CliRun r = run_qev("sweep " + kDecanter + " --vary DECANT.T=" + ranges[k] +
                                      " --output DECANT.liquid1_fraction,OIL.x.NHEXANE --json");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const json j = r.json();
    for (const json& p : j["points"]) {
      EXPECT_TRUE(p["converged"].get<bool>());
      EXPECT_FALSE(p["fresh_start"].get<bool>() && p["index"][0].get<int>() > 0);
      const double t = p["values"][0].get<double>(), beta = p["outputs"]["DECANT.liquid1_fraction"].get<double>();
      EXPECT_EQ(p["phase"]["DECANT"].get<std::string>(), t < 423 ? "three-phase" : "vapour+liquid 2") << t;
      if (t > 424) {
        EXPECT_LT(beta, 1e-12) << t;
      } else {
        EXPECT_GT(beta, 0.05) << t;
      }
      EXPECT_GT(p["outputs"]["OIL.x.NHEXANE"].get<double>(), 0.8) << t;
    }
    ASSERT_EQ(j["phase_boundaries"].size(), 1u);
    const json& b = j["phase_boundaries"][0];
    EXPECT_TRUE(b["located"].get<bool>());
    EXPECT_EQ(b["from"].get<std::string>(), k == 0 ? "DECANT: three-phase" : "DECANT: vapour+liquid 2");
    at[k] = b["at"][0].get<double>();
  }
  EXPECT_NEAR(at[0], 423.7, 0.1);
  EXPECT_NEAR(at[0], at[1], 0.01);
}

// The phase-equilibrium block's analytic Jacobian against central
// differences: three phases present, and at 430 K with the hydrocarbon
// liquid vanished (its unnormalised incipient composition, sum w below 1).
TEST(CliThreePhase, JacobianMatchesDifferences) {
  const std::string vanished =
      qevtest::write_variant(kDecanter, [](json& c) { c["units"][1]["T"] = 430.0; }, "vanished.json");
  for (const std::string& path : {kDecanter, kSeparator, vanished}) {
    const qevtest::CliRun r = run_qev("solve " + path + " --check-jacobian");
    ASSERT_EQ(r.status, 0) << path << ": " << r.out << r.err;
    EXPECT_NE(r.out.find("phase equilibrium"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 0 entries above the tolerance"), std::string::npos) << path << "\n" << r.out;
  }
}

TEST(CliThreePhase, FaultsOfTheInputAreRefusedByField) {
  const struct {
    const char* tag;
    std::function<void(json&)> change;
    const char* field;
  } cases[] = {
      {"no-liquid2", [](json& c) { c["units"][1].erase("liquid2"); }, "units[1].liquid2: missing"},
      {"dew", [](json& c) { c["units"][1].erase("T"), c["units"][1]["VF"] = 1.0; }, "units[1].VF: must lie below 1"},
      {"block", [](json& c) { c["units"][1]["block"] = "general"; }, "units[1].block:"},
      {"three-given", [](json& c) { c["units"][1]["duty"] = 0.0; }, "units[1]: over-specified"},
      {"ideal", [](json& c) { c["thermo"] = {{"model", "ideal"}}; }, "units[1].type: the three-phase unit needs"},
      {"report", [](json& c) { c["units"][1]["report"] = {{"vapour", {"MW"}}}; }, "units[1].report: unknown field"},
  };
  for (const auto& c : cases) {
    const std::string path = qevtest::write_variant(kDecanter, c.change, std::string("bad-") + c.tag + ".json");
    const qevtest::CliRun r = run_qev("solve " + path);
    EXPECT_EQ(r.status, 2) << c.tag << ": " << r.out << r.err;
    EXPECT_NE(r.err.find(c.field), std::string::npos) << c.tag << ": " << r.err;
  }
}

}  // namespace
