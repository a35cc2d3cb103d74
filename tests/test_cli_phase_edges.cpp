// The edges of the phase diagram through both flash blocks of the qev
// command: pure fluids at saturation up to 0.999 Pc (checked on the pure
// Peng-Robinson cubic solved here, apart from the host's code), near-pure
// mixtures, components without feed, and a vanished phase in a sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace {

using nlohmann::json;
using qevtest::run_qev;

constexpr double kR = 8314.462618;  // J/(kmol K)

struct Pure {
  double tc = 0, pc = 0, omega = 0;
};

// Tc, Pc and omega of a bundled component, read from data/components.csv.
Pure pure_data(const std::string& id) {
  std::ifstream in(QEV_SOURCE_DIR "/data/components.csv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell);
    if (f.size() > 6 && f[0] == id) return {std::stod(f[4]), std::stod(f[5]), std::stod(f[6])};
  }
  ADD_FAILURE() << id << " not in data/components.csv";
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
// the same P), P and a duty between the saturated phases' enthalpies (the
// P-VF answer's duty gives its VF again), bubble and dew points; each on
// both blocks.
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

// Above the critical pressure a pure fluid has no saturation point: one
// line saying so, exit 1, on both blocks.
TEST(CliPureFluid, AboveTheCriticalPressureSaysThereIsNoSaturationPoint) {
  const Pure c = pure_data("PROPANE");
  for (const char* block : {"two-phase", "general"}) {
    int status = -1;
    const json j = solve(pure_case("PROPANE", {{"P", 1.05 * c.pc}, {"VF", 0.5}}, 300.0, 1e6), block, &status);
    EXPECT_EQ(status, 1) << block;
    EXPECT_FALSE(j.value("converged", true)) << block;
    const std::string m = j.value("message", "");
    EXPECT_NE(m.find("no "), std::string::npos) << block << ": " << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << block << ": " << m;
  }
}

}  // namespace
