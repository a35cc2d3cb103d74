// The flash engine of the reference host: Rachford-Rice against a published
// point, phase equilibrium and balances of its results, single-phase
// detection, and every flash code fed back as another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "refhost/control.h"
#include "refhost/stream.h"
#include "refhost/thermo.h"
#include "support/allocation_counter.h"
#include "support/refhost_fixture.h"
#include "support/thermo_fixture.h"

namespace {

using refhost::Phase;
namespace th = refhost::thermo;

class Flash : public qevtest::ThermoTest {
 protected:
  void SetUp() override {
    ThermoTest::SetUp();
    for (const char* id : {"METHANE", "ETHANE", "PROPANE", "NBUTANE", "NPENTANE"})
      comps.push_back(th::find_component(id));
  }
  std::vector<int64_t> comps;
  const std::vector<double> z = {0.3, 0.2, 0.2, 0.15, 0.15};
};

TEST(RachfordRice, ReproducesPublishedPoint) {
  const double z[3] = {0.5, 0.3, 0.2}, k[3] = {1.685, 0.742, 0.532};
  double x[3], y[3];
  const double beta = th::rachford_rice(z, k, 3, x, y);
  EXPECT_NEAR(beta, 0.6907302627738544, 1e-12);
  const double xp[3] = {0.33940869696634357, 0.3650560590371706, 0.2955352439964858};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(x[i], xp[i], 1e-12);
    EXPECT_NEAR(y[i], k[i] * xp[i], 1e-12);
  }
}

// A two-phase result: the material balance, K = y/x equal to the K-value
// service at the result's compositions, and the product enthalpy equal to the
// enthalpy services' phase values mixed by the vapour fraction.
TEST_F(Flash, TwoPhaseResultIsConsistentWithTheServices) {
  for (int64_t sel : {1, 2, 3}) {
    th::FlashRequest rq;
    rq.t = 280.0;
    rq.p = 2e6;
    th::FlashResult r;
    ASSERT_TRUE(th::flash(comps.data(), z.data(), 5, sel, rq, &r)) << sel;
    ASSERT_EQ(r.phases, 2);
    ASSERT_GT(r.vf, 0.05);
    ASSERT_LT(r.vf, 0.95);
    double k[5];
    ASSERT_TRUE(th::kvalues(r.t, r.p, r.x, r.y, 5, comps.data(), sel, k, nullptr));
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(r.vf * r.y[i] + (1 - r.vf) * r.x[i], z[i], 1e-12) << sel;
      EXPECT_NEAR(r.k[i] / k[i], 1.0, 1e-9) << sel << " component " << i;
    }
    const int64_t n = 5, lvl = 0, one = 1;
    double hl, hv, dummy;
    int64_t e1 = 0, e2 = 0;
    HOST_LIQ_ENTHALPY(&r.t, &r.p, r.x, &n, comps.data(), &sel, &lvl, HOST_PROP_FLAGS, &one, &hl, &dummy, &e1);
    HOST_VAP_ENTHALPY(&r.t, &r.p, r.y, &n, comps.data(), &sel, &lvl, HOST_PROP_FLAGS, &one, &hv, &dummy, &e2);
    EXPECT_EQ(e1 + e2, 0);
    EXPECT_NEAR(r.h, r.vf * hv + (1 - r.vf) * hl, 1e-9 * std::fabs(r.h));
    EXPECT_DOUBLE_EQ(r.hl, hl);
    EXPECT_DOUBLE_EQ(r.hv, hv);
  }
}

// Every flash code reproduces the state of a TP flash when given the
// TP flash's other quantities: its duty (against a chosen feed enthalpy) and
// vapour fraction, at fixed P (solving T) and at fixed T (solving P).
TEST_F(Flash, EveryFlashCodeRoundTripsThroughTheTemperaturePressureFlash) {
  struct Point { double t, p; };
  for (int64_t sel : {1, 2, 3}) {
    for (const Point pt : {Point{280.0, 2e6}, Point{330.0, 1.5e6}}) {
      th::FlashRequest rq;
      rq.t = pt.t;
      rq.p = pt.p;
      rq.feed_h = -1.1e7;
      rq.flow = 3.0;
      th::FlashResult tp;
      ASSERT_TRUE(th::flash(comps.data(), z.data(), 5, sel, rq, &tp));
      ASSERT_EQ(tp.phases, 2) << sel << " " << pt.t;
      EXPECT_NEAR(tp.duty, 3.0 * (tp.h + 1.1e7), 1e-6 * std::fabs(tp.duty));
      for (th::FlashSpec spec : {th::FlashSpec::p_duty, th::FlashSpec::t_duty,
                                 th::FlashSpec::p_vf, th::FlashSpec::t_vf}) {
        const bool fixed_p = spec == th::FlashSpec::p_duty || spec == th::FlashSpec::p_vf;
        th::FlashRequest q;
        q.spec = spec;
        q.t = fixed_p ? 0.0 : pt.t;  // no starting guess for the unknown
        q.p = fixed_p ? pt.p : 0.0;
        q.vf = tp.vf;
        q.duty = tp.duty;
        q.feed_h = -1.1e7;
        q.flow = 3.0;
        th::FlashResult r;
        const std::string where = "selector " + std::to_string(sel) + " code " +
                                  std::to_string(static_cast<int>(spec)) + " T " + std::to_string(pt.t);
        ASSERT_TRUE(th::flash(comps.data(), z.data(), 5, sel, q, &r)) << where;
        EXPECT_NEAR(r.t, pt.t, 1e-6) << where;
        EXPECT_NEAR(r.p / pt.p, 1.0, 1e-8) << where;
        EXPECT_NEAR(r.vf, tp.vf, 1e-8) << where;
        EXPECT_NEAR(r.duty, tp.duty, 1e-6 * std::fabs(tp.duty) + 1e-3) << where;
      }
    }
  }
}

// Bubble and dew points (vapour fraction 0 and 1 at fixed P): the TP flash
// finds one phase exactly just outside and two phases just inside.
TEST_F(Flash, BubbleAndDewPointsBoundTheTwoPhaseRegion) {
  for (int64_t sel : {1, 2, 3}) {
    th::FlashResult b, d;
    th::FlashRequest q;
    q.spec = th::FlashSpec::p_vf;
    q.p = 2e6;
    q.vf = 0.0;
    ASSERT_TRUE(th::flash(comps.data(), z.data(), 5, sel, q, &b)) << sel;
    q.vf = 1.0;
    ASSERT_TRUE(th::flash(comps.data(), z.data(), 5, sel, q, &d)) << sel;
    ASSERT_LT(b.t + 5.0, d.t);
    EXPECT_EQ(b.vf, 0.0);
    EXPECT_EQ(d.vf, 1.0);
    for (int i = 0; i < 5; ++i) {
      EXPECT_DOUBLE_EQ(b.x[i], z[i]);
      EXPECT_DOUBLE_EQ(d.y[i], z[i]);
    }
    struct Probe { double t; double lo, hi; };
    const Probe probes[] = {{b.t - 0.05, 0.0, 0.0}, {b.t + 0.05, 1e-6, 0.05},
                            {d.t - 0.05, 0.95, 1.0 - 1e-6}, {d.t + 0.05, 1.0, 1.0}};
    for (const Probe& pr : probes) {
      th::FlashRequest rq;
      rq.t = pr.t;
      rq.p = 2e6;
      th::FlashResult r;
      th::flash(comps.data(), z.data(), 5, sel, rq, &r);
      EXPECT_GE(r.vf, pr.lo) << "selector " << sel << " T " << pr.t;
      EXPECT_LE(r.vf, pr.hi) << "selector " << sel << " T " << pr.t;
    }
  }
}

// The ideal model's bubble and dew points satisfy Raoult's law directly:
// sum z Ps(T)/P = 1 and sum z P/Ps(T) = 1.
TEST_F(Flash, IdealBubbleAndDewPointsObeyRaoultsLaw) {
  for (double vf : {0.0, 1.0}) {
    th::FlashRequest q;
    q.spec = th::FlashSpec::p_vf;
    q.p = 5e5;
    q.vf = vf;
    th::FlashResult r;
    ASSERT_TRUE(th::flash(comps.data(), z.data(), 5, 1, q, &r));
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) {
      const double k = th::vapour_pressure(comps[i], r.t, th::Model::ideal) / q.p;
      sum += vf == 0.0 ? z[i] * k : z[i] / k;
    }
    EXPECT_NEAR(sum, 1.0, 1e-10) << "vf " << vf;
  }
}

// A pure component boils at one temperature for a given pressure: the
// vapour-fraction and duty flashes land on that saturation point with
// the split they ask for, and TP flashes just off it are one
// phase.
TEST_F(Flash, PureComponentSplitsAtItsSaturationPoint) {
  const int64_t water = th::find_component("WATER");
  const double one = 1.0, p = 101325.0;
  for (int64_t sel : {1, 2, 3}) {
    const std::string where = "selector " + std::to_string(sel);
    th::FlashRequest q;
    q.spec = th::FlashSpec::p_vf;
    q.p = p;
    q.vf = 0.25;
    th::FlashResult sat;
    ASSERT_TRUE(th::flash(&water, &one, 1, sel, q, &sat)) << where;
    EXPECT_EQ(sat.vf, 0.25);
    EXPECT_GT(sat.t, 360.0) << where;
    EXPECT_LT(sat.t, 390.0) << where;
    double k;
    th::kvalues(sat.t, p, &one, &one, 1, &water, sel, &k, nullptr);
    EXPECT_NEAR(k, 1.0, 1e-10) << where;
    // the same point at fixed T solves P
    q.spec = th::FlashSpec::t_vf;
    q.t = sat.t;
    q.p = 0.0;
    th::FlashResult at_t;
    ASSERT_TRUE(th::flash(&water, &one, 1, sel, q, &at_t)) << where;
    EXPECT_NEAR(at_t.p / p, 1.0, 1e-9) << where;
    // duty between the saturated liquid's and vapour's enthalpies
    for (th::FlashSpec spec : {th::FlashSpec::p_duty, th::FlashSpec::t_duty}) {
      th::FlashRequest d;
      d.spec = spec;
      d.p = spec == th::FlashSpec::p_duty ? p : 0.0;
      d.t = spec == th::FlashSpec::t_duty ? sat.t : 0.0;
      d.duty = sat.h;
      th::FlashResult r;
      ASSERT_TRUE(th::flash(&water, &one, 1, sel, d, &r)) << where;
      EXPECT_NEAR(r.t, sat.t, 1e-6) << where;
      EXPECT_NEAR(r.vf, 0.25, 1e-9) << where;
    }
    for (double dt : {-0.01, 0.01}) {
      th::FlashRequest rq;
      rq.t = sat.t + dt;
      rq.p = p;
      th::FlashResult r;
      th::flash(&water, &one, 1, sel, rq, &r);
      EXPECT_EQ(r.vf, dt < 0 ? 0.0 : 1.0) << where;
    }
  }
}

// constant-k: the split is the host program's K-values' Rachford-Rice
// solution at any T and P; a given vapour fraction cannot be met by
// moving T or P and is reported as not converged.
TEST_F(Flash, ConstantKValuesFixTheSplit) {
  const double k[3] = {1.685, 0.742, 0.532}, z3[3] = {0.5, 0.3, 0.2};
  for (int i = 0; i < 3; ++i) th::set_constant_k(comps[i], k[i]);
  for (double t : {150.0, 600.0}) {
    th::FlashRequest rq;
    rq.t = t;
    rq.p = 3e5;
    th::FlashResult r;
    ASSERT_TRUE(th::flash(comps.data(), z3, 3, 4, rq, &r));
    EXPECT_NEAR(r.vf, 0.6907302627738544, 1e-12);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.k[i], k[i], 1e-12);
  }
  th::FlashRequest q;
  q.spec = th::FlashSpec::p_vf;
  q.p = 3e5;
  q.vf = 0.2;
  th::FlashResult r;
  EXPECT_FALSE(th::flash(comps.data(), z3, 3, 4, q, &r));
  EXPECT_GT(r.t, 0.0);
  EXPECT_NEAR(r.vf, 0.6907302627738544, 1e-12);
}

// Peng-Robinson single-phase feeds: the stability test keeps them single, the
// vapour fraction is exactly 0 or 1 and the present phase has the feed's
// composition; the K-values are the model's at the incipient phase x, y (on
// a pseudo-root deep in one phase, where the cubic has no root of the
// incipient kind), and the absent phase's composition is the one they give
// (z K or z / K, normalised).
TEST_F(Flash, SinglePhaseFeedsAreReportedAsOnePhase) {
  struct Case { double t, p; double vf; const char* what; };
  const Case cases[] = {
      {400.0, 1e6, 1.0, "superheated vapour"},
      {230.0, 8e6, 0.0, "compressed liquid"},
      {250.0, 1e4, 1.0, "low-pressure vapour below most critical temperatures"},
  };
  for (const Case& c : cases) {
    for (int64_t sel : {1, 3}) {
      th::FlashRequest rq;
      rq.t = c.t;
      rq.p = c.p;
      th::FlashResult r;
      ASSERT_TRUE(th::flash(comps.data(), z.data(), 5, sel, rq, &r)) << c.what;
      EXPECT_EQ(r.phases, 1) << c.what;
      EXPECT_EQ(r.vf, c.vf) << c.what << " selector " << sel;
      const double* present = c.vf == 1.0 ? r.y : r.x;
      for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(present[i], z[i]) << c.what;
      // The model's K-values at x, y; where the incipient phase has no
      // equilibrium composition on the cubic's roots (a dense methane-rich
      // vapour over the compressed liquid stands on its real root), Wilson's.
      double k[5], kw[5];
      th::kvalues(r.t, r.p, r.x, r.y, 5, comps.data(), sel, k, nullptr);
      th::kvalues(r.t, r.p, r.x, r.y, 5, comps.data(), 2, kw, nullptr);
      const bool wilson = sel == 3 && std::fabs(r.k[0] / k[0] - 1.0) > 1e-12;
      for (int i = 0; i < 5; ++i) {
        // Wilson's up to the common factor that keeps them on the liquid's side.
        if (wilson) EXPECT_NEAR(r.k[i] / kw[i], r.k[0] / kw[0], 1e-12) << c.what;
        else EXPECT_NEAR(r.k[i] / k[i], 1.0, 1e-12) << c.what;
      }
      const double* absent = c.vf == 1.0 ? r.x : r.y;
      double sum = 0.0;
      for (int i = 0; i < 5; ++i) sum += c.vf == 1.0 ? z[i] / r.k[i] : z[i] * r.k[i];
      EXPECT_LT(sum, 1.0) << c.what << " selector " << sel;
      for (int i = 0; i < 5; ++i) {
        const double w = (c.vf == 1.0 ? z[i] / r.k[i] : z[i] * r.k[i]) / sum;
        EXPECT_NEAR(absent[i], w, 1e-9) << c.what << " selector " << sel;
      }
      EXPECT_TRUE(th::is_stable(c.t, c.p, z.data(), 5, comps.data(), sel, nullptr)) << c.what;
    }
  }
  EXPECT_FALSE(th::is_stable(280.0, 2e6, z.data(), 5, comps.data(), 3, nullptr));
}

// Deep in one phase: a methane-rich gas and a propane-to-pentane liquid where
// the cubic has no root of the incipient kind (the K-values were all exactly
// 1 once, so the blocks started on x = y), and a cold liquid where it has
// one. The K-values stay away from 1 on the present phase's side, the
// incipient composition they give is what HOST_FLASH_EXT returns for the
// absent phase, and the split of them that the blocks make gives back the
// flash's vapour fraction.
TEST_F(Flash, DeepSinglePhaseFeedsReportTheirIncipientPhase) {
  struct Case {
    std::vector<const char*> ids;
    std::vector<double> z;
    double t, p, vf;
  };
  const Case cases[] = {
      {{"METHANE", "ETHANE", "PROPANE"}, {0.85, 0.1, 0.05}, 300.0, 1e6, 1.0},
      {{"PROPANE", "NBUTANE", "NPENTANE"}, {0.3, 0.4, 0.3}, 280.0, 2e6, 0.0},
      {{"PROPANE", "NBUTANE", "NPENTANE"}, {0.3, 0.4, 0.3}, 225.0, 3e5, 0.0},
  };
  for (const Case& c : cases) {
    const int64_t n = static_cast<int64_t>(c.ids.size());
    std::vector<int64_t> cs;
    for (const char* id : c.ids) cs.push_back(th::find_component(id));
    const std::string what = std::string(c.ids[0]) + " T " + std::to_string(c.t) + " P " + std::to_string(c.p);
    th::FlashRequest rq;
    rq.t = c.t;
    rq.p = c.p;
    th::FlashResult r;
    ASSERT_TRUE(th::flash(cs.data(), c.z.data(), n, 3, rq, &r)) << what;
    EXPECT_EQ(r.vf, c.vf) << what;
    double sum = 0.0, lnk_max = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      sum += c.vf == 1.0 ? c.z[i] / r.k[i] : c.z[i] * r.k[i];
      lnk_max = std::max(lnk_max, std::fabs(std::log(r.k[i])));
    }
    EXPECT_LT(sum, 1.0) << what;
    EXPECT_GT(lnk_max, 1.0) << what << ": K-values near 1";
    double x[3], y[3];
    EXPECT_EQ(th::rachford_rice(c.z.data(), r.k, n, x, y), c.vf) << what;
    for (int64_t i = 0; i < n; ++i) {
      EXPECT_NEAR(x[i], r.x[i], 1e-9) << what;
      EXPECT_NEAR(y[i], r.y[i], 1e-9) << what;
    }
    const int64_t lvl = 0, code = 2;
    const int64_t option_record[4] = {3, 0, 0, 0};
    int64_t water_option = 7, wi = 0, i0 = 0;
    double t = c.t, p = c.p, vf = 0.5, hp = 0.0, hl = 0, hv = 0, r0 = 0, xe[3], ye[3];
    HOST_FLASH_EXT(&n, cs.data(), c.z.data(), xe, ye, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr, &t, &p, &vf, &hp, &hl, &hv, nullptr, nullptr,
                   &lvl, &lvl, option_record, nullptr, &code, nullptr, nullptr, &i0, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, &i0, nullptr, &i0, nullptr, nullptr,
                   nullptr, &wi, &water_option, nullptr, nullptr, nullptr, &i0, &i0, &r0, &i0, &r0);
    EXPECT_EQ(vf, c.vf) << what;
    for (int64_t i = 0; i < n; ++i) {
      EXPECT_DOUBLE_EQ(xe[i], r.x[i]) << what;
      EXPECT_DOUBLE_EQ(ye[i], r.y[i]) << what;
      EXPECT_DOUBLE_EQ(c.vf == 1.0 ? ye[i] : xe[i], c.z[i]) << what;
    }
  }
}

// Over a grid of states and four mixtures (light hydrocarbons, hydrogen with
// aromatics, carbon dioxide with methane and hexane, an eight-component
// paraffin series): every TP flash converges to an equilibrium state. Two
// phases: fugacities equal (K = the service's K at x, y) and, for
// Peng-Robinson, a Gibbs energy below the feed's as one phase; one phase:
// the stability test agrees. Each state's enthalpy, fed back as a P-duty
// flash, returns its temperature.
TEST_F(Flash, TemperaturePressureGridGivesEquilibriumStates) {
  struct Mix { std::vector<const char*> ids; std::vector<double> z; };
  const Mix mixes[] = {
      {{"METHANE", "ETHANE", "PROPANE", "NBUTANE", "NPENTANE"}, {0.3, 0.2, 0.2, 0.15, 0.15}},
      {{"HYDROGEN", "METHANE", "BENZENE", "TOLUENE"}, {0.4, 0.1, 0.3, 0.2}},
      {{"CO2", "METHANE", "NHEXANE"}, {0.2, 0.6, 0.2}},
      {{"METHANE", "ETHANE", "PROPANE", "NBUTANE", "NPENTANE", "NHEXANE", "NHEPTANE", "NOCTANE"},
       {0.5, 0.1, 0.08, 0.07, 0.06, 0.06, 0.06, 0.07}},
  };
  int two_phase = 0, one_phase = 0;
  for (const Mix& m : mixes) {
    std::vector<int64_t> c;
    for (const char* id : m.ids) c.push_back(th::find_component(id));
    const int64_t n = static_cast<int64_t>(c.size());
    auto gibbs = [&](Phase ph, double t, double p, const double* w) {  // G/RT above the ideal gas
      th::StateProperties s;
      th::state_properties(ph, t, p, w, n, c.data(), 3, &s);
      double g = 0.0;
      for (int64_t i = 0; i < n; ++i)
        if (w[i] > 0.0) g += w[i] * (std::log(w[i]) + s.lnphi[i]);
      return g;
    };
    for (int64_t sel : {1, 2, 3}) {
      for (double t = 150.0; t <= 500.0; t += 50.0) {
        for (double p : {1e5, 5e5, 2e6, 5e6, 1e7}) {
          const std::string where = std::string(m.ids[0]) + " mixture, selector " +
                                    std::to_string(sel) + ", T " + std::to_string(t) +
                                    ", P " + std::to_string(p);
          th::FlashRequest rq;
          rq.t = t;
          rq.p = p;
          th::FlashResult r;
          ASSERT_TRUE(th::flash(c.data(), m.z.data(), n, sel, rq, &r)) << where;
          if (r.phases == 2) {
            ++two_phase;
            double k[8];
            th::kvalues(t, p, r.x, r.y, n, c.data(), sel, k, nullptr);
            for (int64_t i = 0; i < n; ++i) {
              EXPECT_NEAR(r.vf * r.y[i] + (1 - r.vf) * r.x[i], m.z[i], 1e-10) << where;
              EXPECT_NEAR(r.y[i] / r.x[i] / k[i], 1.0, 1e-7) << where;
            }
            if (sel == 3) {
              const double split = r.vf * gibbs(Phase::vapour, t, p, r.y) +
                                   (1 - r.vf) * gibbs(Phase::liquid, t, p, r.x);
              const double feed = std::min(gibbs(Phase::liquid, t, p, m.z.data()),
                                           gibbs(Phase::vapour, t, p, m.z.data()));
              EXPECT_LT(split, feed + 1e-10) << where;
            }
          } else {
            ++one_phase;
            EXPECT_TRUE(r.vf == 0.0 || r.vf == 1.0) << where;
            EXPECT_TRUE(th::is_stable(t, p, m.z.data(), n, c.data(), sel, nullptr)) << where;
          }
          th::FlashRequest q;
          q.spec = th::FlashSpec::p_duty;
          q.p = p;
          q.duty = r.h;  // feed enthalpy 0, flow 1: duty = product enthalpy
          th::FlashResult back;
          ASSERT_TRUE(th::flash(c.data(), m.z.data(), n, sel, q, &back)) << where;
          EXPECT_NEAR(back.t, t, 1e-5) << where;
        }
      }
    }
  }
  // the grid crosses both regions
  EXPECT_GT(two_phase, 50);
  EXPECT_GT(one_phase, 50);
}

// HOST_FLASH through the C entry points, on the scratch stream exactly as the
// two-phase flash initialisation fills it: results in reals 19-22 and
// integer 3 of HOST_STREAM_WORK, component numbers and K-values in the store.
TEST_F(Flash, HostFlashPublishesEveryCodesResult) {
  const int64_t nc = 5, zero = 0, two = 2, one = 1, sel = 3;
  const double flows[5] = {0.9, 0.6, 0.6, 0.45, 0.45};  // 3 kmol of z
  const double p = 2e6, hf = -1.1e7, rzero = 0.0;
  auto run = [&](int64_t code, double s1, double s2, double s3) {
    int64_t s = 0, aux = 0, d1 = 0, d2 = 0;
    HOST_STREAM_SCRATCH(&zero, &s, &aux);
    HOST_STREAM_SET_MISSING(&zero, &s);
    const int64_t c = HOST_STREAM_PHASE_COUNT(&zero);
    HOST_STREAM_VECTOR_SIZES(&zero, &c, &d1, &d2);
    const int64_t g = HOST_STREAM_CLASS_SETTING(&zero);
    double f = 0.0;
    HOST_STREAM_FILL(&s, &c, &zero, &nc, &nc, &zero, &zero, &d1, &d2, &g, comps.data(), flows,
                     &f, &rzero, &p, &hf);
    EXPECT_DOUBLE_EQ(f, 3.0);
    const int64_t a1 = HOST_STREAM_WORK[0].i, a2 = HOST_STREAM_WORK[1].i;
    const double pert = 1.0;
    double result2[2] = {0, 0};
    qevtest::AllocationScope scope;
    HOST_FLASH(&HOST_PARAM_STORE[s - 1], &c, &d1, &d2, &sel, &code, &two, &one, &one, &pert, &s1,
               &s2, &s3, &zero, &zero, &zero, &one, &HOST_PARAM_STORE[a1 + HOST_STREAM_OFFSETS[24] - 1],
               &HOST_PARAM_STORE[a2 + HOST_STREAM_OFFSETS[29] - 1], result2);
    EXPECT_EQ(scope.count(), 0) << "HOST_FLASH allocated";
    th::FlashResult r;
    r.t = HOST_STREAM_WORK[18].r;
    r.p = HOST_STREAM_WORK[19].r;
    r.vf = HOST_STREAM_WORK[20].r;
    r.duty = HOST_STREAM_WORK[21].r;
    EXPECT_EQ(HOST_STREAM_WORK[2].i, 5);
    const int64_t o7 = HOST_STREAM_OFFSETS[6], o25 = HOST_STREAM_OFFSETS[24], o26 = HOST_STREAM_OFFSETS[25];
    for (int64_t l = 1; l <= 5; ++l) {
      int64_t cn;
      std::memcpy(&cn, &HOST_PARAM_STORE[a2 + o26 + l - 1 - 1], sizeof cn);
      EXPECT_EQ(cn, comps[l - 1]);
      r.k[l - 1] = HOST_PARAM_STORE[a1 + o25 + o7 + l - 2 - 1];
    }
    return r;
  };
  th::FlashRequest rq;
  rq.t = 280.0;
  rq.p = p;
  rq.feed_h = hf;
  rq.flow = 3.0;
  th::FlashResult want;
  ASSERT_TRUE(th::flash(comps.data(), z.data(), 5, sel, rq, &want));
  const th::FlashResult tp = run(2, 280.0, p, 0.0);
  EXPECT_DOUBLE_EQ(tp.t, 280.0);
  EXPECT_DOUBLE_EQ(tp.p, p);
  EXPECT_NEAR(tp.vf, want.vf, 1e-12);
  EXPECT_NEAR(tp.duty, want.duty, 1e-6 * std::fabs(want.duty));
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(tp.k[i], want.k[i], 1e-9 * want.k[i]);
  // code: cells 1, 2, 3 = (P, Q, T guess), (P, VF, T guess), (T, Q, P guess), (T, VF, P guess)
  struct Code { int64_t code; double s1, s2, s3; };
  const Code codes[] = {{1, p, tp.duty, 250.0}, {3, p, tp.vf, 250.0},
                        {4, 280.0, tp.duty, 1e6}, {5, 280.0, tp.vf, 1e6}, {7, 280.0, p, 0.0}};
  for (const Code& c : codes) {
    const th::FlashResult r = run(c.code, c.s1, c.s2, c.s3);
    EXPECT_NEAR(r.t, 280.0, 1e-6) << "code " << c.code;
    EXPECT_NEAR(r.p / p, 1.0, 1e-8) << "code " << c.code;
    EXPECT_NEAR(r.vf, tp.vf, 1e-8) << "code " << c.code;
    EXPECT_NEAR(r.duty, tp.duty, 1e-6 * std::fabs(tp.duty)) << "code " << c.code;
  }
}

// HOST_FLASH_EXT: the selector from word 1 of the option record, every code,
// the phase enthalpies, single-phase results with vf exactly 0 or 1 and the
// present phase equal to z, and the water option left at 0.
TEST_F(Flash, ExtendedFlashCodes) {
  const int64_t n = 5, lvl = 0;
  const int64_t option_record[4] = {3, 0, 0, 0};
  auto run = [&](int64_t code, double t, double p, double vf, double hp, double* x, double* y,
                 double* out) {
    int64_t water_option = 7, wi = 0, i0 = 0;
    double hl = 0, hv = 0, r0 = 0;
    qevtest::AllocationScope scope;
    HOST_FLASH_EXT(&n, comps.data(), z.data(), x, y, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr, &t, &p, &vf, &hp, &hl, &hv, nullptr, nullptr,
                   &lvl, &lvl, option_record, nullptr, &code, nullptr, nullptr, &i0, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, &i0, nullptr, &i0, nullptr, nullptr,
                   nullptr, &wi, &water_option, nullptr, nullptr, nullptr, &i0, &i0, &r0, &i0, &r0);
    EXPECT_EQ(scope.count(), 0) << "HOST_FLASH_EXT allocated";
    EXPECT_EQ(water_option, 0);
    out[0] = t; out[1] = p; out[2] = vf; out[3] = hp; out[4] = hl; out[5] = hv;
  };
  double x[5], y[5], tp[6];
  run(2, 280.0, 2e6, 0.0, 0.0, x, y, tp);
  EXPECT_GT(tp[2], 0.0);
  EXPECT_LT(tp[2], 1.0);
  EXPECT_NEAR(tp[3], tp[2] * tp[5] + (1 - tp[2]) * tp[4], 1e-9 * std::fabs(tp[3]));
  struct Code { int64_t code; double t, p, vf, hp; };
  const Code codes[] = {{1, 250.0, 2e6, 0.0, tp[3]}, {3, 250.0, 2e6, tp[2], 0.0},
                        {4, 280.0, 1e6, 0.0, tp[3]}, {5, 280.0, 1e6, tp[2], 0.0}};
  for (const Code& c : codes) {
    double xr[5], yr[5], r[6];
    run(c.code, c.t, c.p, c.vf, c.hp, xr, yr, r);
    EXPECT_NEAR(r[0], 280.0, 1e-6) << "code " << c.code;
    EXPECT_NEAR(r[1] / 2e6, 1.0, 1e-8) << "code " << c.code;
    EXPECT_NEAR(r[2], tp[2], 1e-8) << "code " << c.code;
    EXPECT_NEAR(r[3], tp[3], 1e-6 * std::fabs(tp[3])) << "code " << c.code;
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(xr[i], x[i], 1e-7) << "code " << c.code;
  }
  double xs[5], ys[5], r[6];
  run(2, 400.0, 1e6, 0.5, 0.0, xs, ys, r);
  EXPECT_EQ(r[2], 1.0);
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(ys[i], z[i]);
  EXPECT_DOUBLE_EQ(r[3], r[5]);
  run(3, 300.0, 2e6, 1.4, 0.0, xs, ys, r);  // vf above 1 is taken as 1: the dew point
  EXPECT_EQ(r[2], 1.0);
}

TEST_F(Flash, WaterIndexIsThePositionInTheList) {
  const int64_t water = th::find_component("WATER");
  const int64_t with[3] = {comps[0], water, comps[1]};
  int64_t n = 3;
  EXPECT_EQ(HOST_WATER_INDEX(with, &n), 2);
  EXPECT_EQ(HOST_WATER_INDEX(comps.data(), &n), 0);
}

// A feed that is not usable (non-positive T or P, no flow) gives a finite
// result and no convergence rather than a crash.
TEST_F(Flash, UnusableRequestsFailCleanly) {
  struct Case { double t, p; double scale; };
  const Case cases[] = {{-1.0, 1e5, 1.0}, {300.0, 0.0, 1.0}, {NAN, 1e5, 1.0}, {300.0, 1e5, 0.0}};
  for (const Case& c : cases) {
    std::vector<double> f(z);
    for (double& v : f) v *= c.scale;
    th::FlashRequest rq;
    rq.t = c.t;
    rq.p = c.p;
    th::FlashResult r;
    const bool ok = th::flash(comps.data(), f.data(), 5, 3, rq, &r);
    if (c.scale == 0.0) {
      EXPECT_TRUE(ok);  // no flow: the uniform composition is flashed
    } else {
      EXPECT_FALSE(ok);
    }
    EXPECT_TRUE(std::isfinite(r.vf));
  }
}

}  // namespace

namespace {

using refhost::Phase;
namespace th = refhost::thermo;

class Verify : public qevtest::ThermoTest {
 protected:
  void SetUp() override {
    ThermoTest::SetUp();
    for (const char* id : {"METHANE", "ETHANE", "PROPANE", "NBUTANE", "NPENTANE"})
      comps.push_back(th::find_component(id));
  }
  std::vector<int64_t> comps;
  const std::vector<double> z = {0.3, 0.2, 0.2, 0.15, 0.15};
};

// The verification tells a true equilibrium from the false answers a flash
// can converge to: the feed kept as one phase where it splits, a split whose
// phases are off the equilibrium, a trivial split with x = y; a stable feed
// as one phase passes.
TEST_F(Verify, TellsEquilibriaFromFalseAnswers) {
  const double t = 280.0, p = 2e6;
  th::FlashRequest rq;
  rq.t = t;
  rq.p = p;
  th::FlashResult r;
  ASSERT_TRUE(th::flash(comps.data(), z.data(), 5, 3, rq, &r));
  ASSERT_EQ(r.phases, 2);
  th::Verification v;
  EXPECT_TRUE(th::verify_equilibrium(t, p, z.data(), r.x, r.y, r.vf, false, 5, comps.data(), 3, &v));
  EXPECT_LT(v.max_fugacity_residual, 1e-8);
  EXPECT_GE(v.min_tangent_plane_distance, -1e-8);
  EXPECT_STREQ(v.reason, "");

  // One phase where the feed splits: a negative tangent-plane distance.
  EXPECT_FALSE(th::verify_equilibrium(t, p, z.data(), z.data(), r.y, 0.0, false, 5, comps.data(), 3, &v));
  EXPECT_FALSE(v.stable);
  EXPECT_LT(v.min_tangent_plane_distance, -1e-3);
  EXPECT_STREQ(v.reason, "unstable one-phase answer");

  // A split off the equilibrium, and a trivial one.
  std::vector<double> y(r.y, r.y + 5);
  y[0] *= 1.01;
  EXPECT_FALSE(th::verify_equilibrium(t, p, z.data(), r.x, y.data(), r.vf, false, 5, comps.data(), 3, &v));
  EXPECT_GT(v.max_fugacity_residual, 1e-3);
  EXPECT_STREQ(v.reason, "phases not in equilibrium on real roots");
  EXPECT_FALSE(th::verify_equilibrium(t, p, z.data(), z.data(), z.data(), 0.5, false, 5, comps.data(), 3, &v));
  EXPECT_TRUE(v.trivial);

  // A superheated vapour as one phase is stable.
  EXPECT_TRUE(th::verify_equilibrium(400.0, 1e6, z.data(), r.x, z.data(), 1.0, false, 5, comps.data(), 3, &v));
  EXPECT_TRUE(v.stable);
}

// A trace beneath 1e-15 of a phase is beneath what a solve resolves: the
// ethanol of a deep cold split (hydrogen, n-butane, ethanol on the wilson
// K-values at 52.8 K: K of ethanol 1.6e-33) solved to a vapour flow of
// -1e-23 for 3e-34 is absent from the vapour, not off the equilibrium. A
// trace where equal fugacity asks for more, or one above 1e-15 that is off,
// still fails.
TEST_F(Verify, TracesBeneathWhatASolveResolvesAreNotMismatches) {
  const int64_t c[3] = {th::find_component("HYDROGEN"), th::find_component("NBUTANE"),
                        th::find_component("ETHANOL")};
  const double t = 52.759605, p = 1.299171e6, vf = 0.226;
  const double z[3] = {0.63, 0.324, 0.661};
  const double x[3] = {0.2120063039495684, 0.2591979264165887, 0.5287957696338429};
  struct Case {
    double y_ethanol;
    bool valid;
  } cases[] = {{0.0, true}, {8.328147829462716e-34, true}, {1e-13, false}};
  for (const Case& k : cases) {
    const double y[3] = {1.0, 1.7343396465308368e-20, k.y_ethanol};
    th::Verification v;
    EXPECT_EQ(th::verify_equilibrium(t, p, z, x, y, vf, false, 3, c, 2, &v), k.valid) << k.y_ethanol;
  }
  // Where equal fugacity asks for a fraction above the trace, a vapour
  // without the component is off the equilibrium (n-butane at 300 K).
  const double x2[3] = {0.2, 0.4, 0.4}, y2[3] = {1.0, 0.0, 0.0};
  th::Verification v;
  EXPECT_FALSE(th::verify_equilibrium(300.0, p, z, x2, y2, vf, false, 3, c, 2, &v));
}

}  // namespace

namespace {

// Near the mixture critical point of methane/propane (0.6/0.4 at 9.2 MPa,
// vapour fractions rising fast towards the dew point) successive
// substitution slows to hundreds of steps; the Newton steps that take over
// end it in a few dozen, at a split the verification accepts.
TEST_F(Verify, NewtonStepsEndTheSlowSubstitutionNearACriticalPoint) {
  const int64_t comps[2] = {th::find_component("METHANE"), th::find_component("PROPANE")};
  const double z[2] = {0.6, 0.4};
  for (double t : {300.0, 306.0, 307.0}) {
    th::FlashRequest rq;
    rq.t = t;
    rq.p = 9.2e6;
    th::FlashResult r;
    ASSERT_TRUE(th::flash(comps, z, 2, 3, rq, &r)) << t;
    ASSERT_EQ(r.phases, 2) << t;
    EXPECT_LT(r.iterations, 80) << t;
    th::Verification v;
    EXPECT_TRUE(th::verify_equilibrium(t, rq.p, z, r.x, r.y, r.vf, false, 2, comps, 3, &v)) << t;
    EXPECT_LT(v.max_fugacity_residual, 1e-10) << t;
  }
}

}  // namespace
