// The flash engine at the edges of the phase diagram: pure fluids up to
// their critical point (checked against a pure-component cubic solved here,
// apart from the engine), components with zero feed, near-pure mixtures,
// narrow two-phase bands, and a stability test that finds a phase rich in a
// middle component.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "refhost/thermo.h"
#include "support/thermo_fixture.h"

namespace {

namespace th = refhost::thermo;

// The pure-component Peng-Robinson fluid, written from the equation: the
// real roots of Z^3 - (1 - B) Z^2 + (A - 3B^2 - 2B) Z - (AB - B^2 - B^3) = 0
// by bisection between the cubic's turning points, and ln phi on a root.
struct PureCubic {
  double A, B;
  PureCubic(const th::Component& c, double t, double p) {
    const double R = th::kGasConstant;
    const double kappa = 0.37464 + 1.54226 * c.omega - 0.26992 * c.omega * c.omega;
    const double alpha = std::pow(1.0 + kappa * (1.0 - std::sqrt(t / c.tc)), 2);
    const double a = 0.457235528921 * R * R * c.tc * c.tc / c.pc * alpha, b = 0.0777960739039 * R * c.tc / c.pc;
    A = a * p / (R * R * t * t);
    B = b * p / (R * t);
  }
  double f(double z) const {
    return ((z - (1.0 - B)) * z + (A - 3 * B * B - 2 * B)) * z - (A * B - B * B - B * B * B);
  }
  double root_in(double lo, double hi) const {
    for (int i = 0; i < 200; ++i) {
      const double m = 0.5 * (lo + hi);
      ((f(lo) < 0) == (f(m) < 0) ? lo : hi) = m;
    }
    return 0.5 * (lo + hi);
  }
  // Real roots above B, ascending.
  std::vector<double> roots() const {
    // f' = 3Z^2 - 2(1 - B) Z + (A - 3B^2 - 2B): turning points.
    const double qa = 3, qb = -2 * (1 - B), qc = A - 3 * B * B - 2 * B, disc = qb * qb - 4 * qa * qc;
    std::vector<double> edges = {B};
    if (disc > 0) {
      for (double r : {(-qb - std::sqrt(disc)) / (2 * qa), (-qb + std::sqrt(disc)) / (2 * qa)})
        if (r > B) edges.push_back(r);
    }
    edges.push_back(10.0);
    std::vector<double> out;
    for (size_t i = 0; i + 1 < edges.size(); ++i)
      if ((f(edges[i]) < 0) != (f(edges[i + 1]) < 0)) out.push_back(root_in(edges[i], edges[i + 1]));
    return out;
  }
  double lnphi(double z) const {
    const double s2 = std::sqrt(2.0);
    return z - 1 - std::log(z - B) - A / (2 * s2 * B) * std::log((z + (1 + s2) * B) / (z + (1 - s2) * B));
  }
};

class Edges : public qevtest::ThermoTest {
 protected:
  static int64_t id(const char* name) { return th::find_component(name); }
  static th::FlashResult run(const std::vector<int64_t>& comps, const std::vector<double>& z, th::FlashSpec spec,
                             double t, double p, double vf, bool* ok, double feed_h = 0.0) {
    th::FlashRequest rq;
    rq.spec = spec;
    rq.t = t;
    rq.p = p;
    rq.vf = vf;
    rq.feed_h = feed_h;
    th::FlashResult r;
    *ok = th::flash(comps.data(), z.data(), static_cast<int64_t>(comps.size()), 3, rq, &r);
    return r;
  }
};

// Every saturation specification of four pure fluids from 0.3 of their
// critical pressure to 0.999 of it: the answer has the cubic's two real
// roots at its T and P with equal fugacities there, and the vapour fraction
// asked; T-VF at the temperature found gives the pressure back.
TEST_F(Edges, PureFluidsSaturateOnTheirTwoRealRoots) {
  for (const char* name : {"METHANE", "PROPANE", "NBUTANE", "CO2"}) {
    const th::Component& c = *th::component(id(name));
    for (double fraction : {0.3, 0.5, 0.9, 0.99, 0.999}) {
      for (double vf : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(fraction) + " Pc, VF " + std::to_string(vf));
        bool ok;
        const th::FlashResult r = run({c.number}, {1.0}, th::FlashSpec::p_vf, 0.0, fraction * c.pc, vf, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(r.vf, vf);
        EXPECT_LT(r.t, c.tc);
        const PureCubic cubic(c, r.t, r.p);
        const std::vector<double> z = cubic.roots();
        ASSERT_GE(z.size(), 2u);
        EXPECT_NEAR(cubic.lnphi(z.front()), cubic.lnphi(z.back()), 1e-9);
        EXPECT_LT(r.hl, r.hv);
        const th::FlashResult back = run({c.number}, {1.0}, th::FlashSpec::t_vf, r.t, 0.0, vf, &ok);
        ASSERT_TRUE(ok);
        EXPECT_NEAR(back.p / r.p, 1.0, 1e-9);
        if (vf != 0.5) continue;
        // P-H and T-duty at the enthalpy of that split give it back.
        for (th::FlashSpec spec : {th::FlashSpec::p_duty, th::FlashSpec::t_duty}) {
          const th::FlashResult d = run({c.number}, {1.0}, spec, r.t, r.p, 0.0, &ok, r.h);
          ASSERT_TRUE(ok);
          EXPECT_NEAR(d.vf, 0.5, 1e-6);
          EXPECT_NEAR(d.t / r.t, 1.0, 1e-9);
        }
      }
    }
  }
}

// A pure fluid above its critical pressure has no saturation point; a
// mixture whose other components have no feed is that pure fluid; P-H
// between the saturated liquid's and vapour's enthalpy gives a vapour
// fraction strictly inside (0, 1) at the saturation temperature.
TEST_F(Edges, PureFluidsEverySpecification) {
  const int64_t propane = id("PROPANE"), butane = id("NBUTANE");
  bool ok;
  th::FlashResult r = run({propane}, {1.0}, th::FlashSpec::p_vf, 300.0, 4.3e6, 0.0, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(r.no_saturation_point);
  r = run({propane}, {1.0}, th::FlashSpec::t_vf, 370.5, 0.0, 1.0, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(r.no_saturation_point);

  // The shared answer: 350.691215 K at 3 MPa.
  const th::FlashResult pure = run({propane}, {1.0}, th::FlashSpec::p_vf, 0.0, 3e6, 0.5, &ok);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(pure.t, 350.691215, 1e-5);
  const th::FlashResult two = run({butane, propane}, {0.0, 1.0}, th::FlashSpec::p_vf, 0.0, 3e6, 0.5, &ok);
  ASSERT_TRUE(ok);
  EXPECT_DOUBLE_EQ(two.t, pure.t);
  EXPECT_EQ(two.x[0], 0.0);
  EXPECT_EQ(two.y[0], 0.0);
  EXPECT_TRUE(std::isfinite(two.k[0]) && two.k[0] > 0.0 && two.k[0] < 1.0);

  const double h = 0.3 * pure.hl + 0.7 * pure.hv;
  for (th::FlashSpec spec : {th::FlashSpec::p_duty, th::FlashSpec::t_duty}) {
    r = run({propane}, {1.0}, spec, pure.t, 3e6, 0.0, &ok, h);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(r.vf, 0.7, 1e-6);
    EXPECT_NEAR(r.t, pure.t, 1e-6);
    EXPECT_NEAR(r.p, 3e6, 1e-3);
  }
  // Either side of the jump: one phase, the enthalpy met.
  for (double target : {pure.hl - 2e6, pure.hv + 2e6}) {
    r = run({propane}, {1.0}, th::FlashSpec::p_duty, 300.0, 3e6, 0.0, &ok, target);
    ASSERT_TRUE(ok);
    EXPECT_EQ(r.phases, 1);
    EXPECT_NEAR(r.h, target, 1e-3);
    EXPECT_EQ(r.t < pure.t, target < pure.hl);
  }
  // T-P either side of the saturation temperature.
  EXPECT_EQ(run({propane}, {1.0}, th::FlashSpec::t_p, pure.t - 1.0, 3e6, 0.0, &ok).phase, refhost::Phase::liquid);
  EXPECT_EQ(run({propane}, {1.0}, th::FlashSpec::t_p, pure.t + 1.0, 3e6, 0.0, &ok).phase, refhost::Phase::vapour);
}

// A pure fluid's split off its saturation line (both phases of one
// composition on one root) is no equilibrium, though the fugacities of the
// stable root agree with themselves.
TEST_F(Edges, VerificationPutsAPureFluidsPhasesOnTwoRoots) {
  const int64_t propane = id("PROPANE");
  const double one = 1.0;
  th::Verification v;
  EXPECT_FALSE(th::verify_equilibrium(342.0, 3e6, &one, &one, &one, 0.5, false, 1, &propane, 3, &v));
  EXPECT_TRUE(th::verify_equilibrium(350.691215, 3e6, &one, &one, &one, 0.5, false, 1, &propane, 3, &v));
}

// Bubble and dew points of propane with 0.1 % and 0.01 % n-butane: found at
// every pressure, the bubble point below the dew point and both above pure
// propane's saturation temperature, closing in on it as the butane goes.
TEST_F(Edges, NearPureMixturesHaveBubbleAndDewPoints) {
  const int64_t propane = id("PROPANE"), butane = id("NBUTANE");
  for (double p : {1e5, 1e6, 3e6, 4e6}) {
    bool ok;
    const double t_pure = run({propane}, {1.0}, th::FlashSpec::p_vf, 0.0, p, 0.0, &ok).t;
    ASSERT_TRUE(ok);
    double last_band = INFINITY;
    for (double zb : {1e-3, 1e-4}) {
      SCOPED_TRACE("P " + std::to_string(p) + ", n-butane " + std::to_string(zb));
      const std::vector<double> z = {1.0 - zb, zb};
      const th::FlashResult bubble = run({propane, butane}, z, th::FlashSpec::p_vf, 0.0, p, 0.0, &ok);
      ASSERT_TRUE(ok);
      const th::FlashResult dew = run({propane, butane}, z, th::FlashSpec::p_vf, 0.0, p, 1.0, &ok);
      ASSERT_TRUE(ok);
      EXPECT_GT(bubble.t, t_pure);
      EXPECT_GT(dew.t, bubble.t);
      EXPECT_LT(dew.t - t_pure, last_band);
      last_band = dew.t - t_pure;
      if (p == 1e5 && zb == 1e-3) {
        EXPECT_NEAR(dew.t, 230.8420, 1e-4);
      }
    }
  }
}

// Bubble and dew points where the two-phase band is narrower than a search
// step: CO2/H2S near its cricondenbar (a band of 0.003 in ln T) and a
// CO2/ethane mixture near its azeotrope (kij 0.13, a band of 4e-5). TP
// flashes say the same: two phases between the points, one phase just
// outside.
TEST_F(Edges, NarrowTwoPhaseBandsHaveBubbleAndDewPoints) {
  const int64_t co2 = id("CO2"), h2s = id("H2S"), ethane = id("ETHANE");
  th::set_kij(co2, ethane, 0.13);
  struct Case { int64_t other; double zco2, p, widest; };
  for (const Case& k : {Case{h2s, 0.7, 8.16e6, 0.006}, Case{ethane, 0.7, 3e6, 4e-4}, Case{ethane, 0.7, 5e6, 4e-4}}) {
    SCOPED_TRACE(std::to_string(k.other) + " at " + std::to_string(k.p));
    const std::vector<int64_t> comps = {co2, k.other};
    const std::vector<double> z = {k.zco2, 1.0 - k.zco2};
    bool ok;
    const th::FlashResult bubble = run(comps, z, th::FlashSpec::p_vf, 0.0, k.p, 0.0, &ok);
    ASSERT_TRUE(ok);
    const th::FlashResult dew = run(comps, z, th::FlashSpec::p_vf, 0.0, k.p, 1.0, &ok);
    ASSERT_TRUE(ok);
    ASSERT_GT(dew.t, bubble.t);
    EXPECT_LT(std::log(dew.t / bubble.t), k.widest);
    const double margin = 0.01 * (dew.t - bubble.t);
    EXPECT_EQ(run(comps, z, th::FlashSpec::t_p, 0.5 * (bubble.t + dew.t), k.p, 0.0, &ok).phases, 2);
    EXPECT_EQ(run(comps, z, th::FlashSpec::t_p, bubble.t - margin, k.p, 0.0, &ok).phases, 1);
    EXPECT_EQ(run(comps, z, th::FlashSpec::t_p, dew.t + margin, k.p, 0.0, &ok).phases, 1);
  }
}

// A component listed with zero feed changes no answer of the engine
// (bubble point with kij, dew point, TP flash, stability) and stays exactly
// absent from both phases with a finite K-value.
TEST_F(Edges, AbsentComponentsChangeNoAnswer) {
  const int64_t co2 = id("CO2"), propane = id("PROPANE"), butane = id("NBUTANE"), methane = id("METHANE");
  th::set_kij(co2, propane, 0.135);
  th::set_kij(co2, butane, 0.13);
  th::set_kij(methane, co2, 0.1);
  const std::vector<int64_t> with = {methane, co2, propane, butane}, without = {co2, propane, butane};
  const std::vector<double> zw = {0.0, 0.3, 0.4, 0.3}, zo = {0.3, 0.4, 0.3};
  struct Spec { th::FlashSpec spec; double t, p, vf; };
  for (const Spec& s : {Spec{th::FlashSpec::p_vf, 300.0, 3e6, 0.0}, Spec{th::FlashSpec::p_vf, 300.0, 3e6, 1.0},
                        Spec{th::FlashSpec::t_p, 330.0, 3e6, 0.0}, Spec{th::FlashSpec::t_vf, 330.0, 0.0, 0.0}}) {
    SCOPED_TRACE(static_cast<int>(s.spec) * 10 + static_cast<int>(s.vf));
    bool ok_w, ok_o;
    const th::FlashResult rw = run(with, zw, s.spec, s.t, s.p, s.vf, &ok_w);
    const th::FlashResult ro = run(without, zo, s.spec, s.t, s.p, s.vf, &ok_o);
    ASSERT_TRUE(ok_o);
    ASSERT_TRUE(ok_w);
    EXPECT_DOUBLE_EQ(rw.t, ro.t);
    EXPECT_DOUBLE_EQ(rw.p, ro.p);
    EXPECT_DOUBLE_EQ(rw.vf, ro.vf);
    EXPECT_EQ(rw.x[0], 0.0);
    EXPECT_EQ(rw.y[0], 0.0);
    EXPECT_TRUE(std::isfinite(rw.k[0]) && rw.k[0] > 0.0);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(rw.x[i + 1], ro.x[i]);
    th::Verification v;
    EXPECT_TRUE(th::verify_equilibrium(rw.t, rw.p, zw.data(), rw.x, rw.y, rw.vf, s.vf == 0.0 && s.spec != th::FlashSpec::t_p,
                                       4, with.data(), 3, &v))
        << v.reason;
  }
  EXPECT_EQ(th::is_stable(330.0, 3e6, zw.data(), 4, with.data(), 3, nullptr),
            th::is_stable(330.0, 3e6, zo.data(), 3, without.data(), 3, nullptr));
}

// An 11-component gas rich in CO2 at 20.9 MPa: its dew point searched from
// above, the first boundary met at 96.01 K (where Wilson's trials and the
// lightest and heaviest components find the feed stable) is no dew point:
// the feed is unstable there against a phase of about 77 % CO2. The stability
// test and the verification find that phase, and the dew point the engine
// gives lies above it and passes the complete trial set.
TEST_F(Edges, StabilityFindsAPhaseRichInAMiddleComponent) {
  const std::vector<const char*> names = {"NITROGEN", "CO2",     "METHANE", "ETHANE",  "PROPANE", "IBUTANE",
                                          "NBUTANE",  "NPENTANE", "NHEXANE", "NHEPTANE", "NOCTANE"};
  std::vector<int64_t> comps;
  for (const char* n : names) comps.push_back(id(n));
  const double h = 0.00361842;
  const std::vector<double> z = {h, 0.45, 0.434211, 0.0506579, 0.0289474, 0.00723684, 0.0108553, h, h, h, h};
  EXPECT_FALSE(th::is_stable(96.009, 20.9e6, z.data(), 11, comps.data(), 3, nullptr));
  th::Verification v;
  EXPECT_FALSE(th::verify_equilibrium(96.009, 20.9e6, z.data(), z.data(), z.data(), 1.0, false, 11, comps.data(), 3, &v));
  EXPECT_LT(v.min_tangent_plane_distance, -1e-3);
  EXPECT_GT(v.trial[1], 0.7);  // the trial phase is rich in CO2
  bool ok;
  const th::FlashResult r = run(comps, z, th::FlashSpec::p_vf, 0.0, 20.9e6, 1.0, &ok);
  ASSERT_TRUE(ok);
  EXPECT_GT(r.t, 97.0);
  EXPECT_TRUE(th::verify_equilibrium(r.t, r.p, z.data(), r.x, r.y, r.vf, true, 11, comps.data(), 3, &v)) << v.reason;
}

}  // namespace
