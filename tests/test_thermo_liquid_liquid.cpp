// Two liquids and three phases in the flash engine, the services and the
// verification: methane/H2S at 190 K and 4.053 MPa, whose stable state is
// two liquids beside a metastable vapour-liquid split, and water/n-hexane/
// methane at 375 K and 2 MPa, whose stable state has three phases. The
// answers are those of an independent Peng-Robinson code, verified on real
// roots (equal fugacities to 1e-12, no negative tangent-plane distance).
#include <gtest/gtest.h>

#include <cmath>

#include "refhost/thermo.h"
#include "support/thermo_fixture.h"

namespace {

namespace th = refhost::thermo;

class LiquidLiquid : public qevtest::ThermoTest {
 protected:
  void SetUp() override {
    ThermoTest::SetUp();
    th::ComponentData a, b;
    a.id = "CH4X", a.mw = 16.04, a.tc = 190.63, a.pc = 4617000.0, a.omega = 0.01;
    b.id = "H2SX", b.mw = 34.08, b.tc = 373.55, b.pc = 9007000.0, b.omega = 0.1;
    comps[0] = th::define_component(a);
    comps[1] = th::define_component(b);
    th::set_kij(comps[0], comps[1], 0.083);
  }
  void TearDown() override {
    th::set_root_rule(th::RootRule::standard);
    ThermoTest::TearDown();
  }
  th::FlashResult tp(double t, double p) {
    th::FlashRequest rq;
    rq.t = t, rq.p = p;
    th::FlashResult r;
    th::flash(comps, z, 2, 3, rq, &r);
    return r;
  }
  int64_t comps[2];
  double z[2] = {0.5, 0.5};
};

TEST_F(LiquidLiquid, TheEngineFindsTheTwoLiquidsNotTheMetastableSplit) {
  const th::FlashResult r = tp(190.0, 4.053e6);
  ASSERT_TRUE(r.converged);
  EXPECT_TRUE(r.liquid_liquid);
  EXPECT_FALSE(r.three_phases);
  // The less dense, methane-rich liquid on the vapour side.
  EXPECT_NEAR(r.vf, 0.481508, 1e-6);
  EXPECT_NEAR(r.y[0], 0.914900, 1e-6);
  EXPECT_NEAR(r.x[0], 0.114696, 1e-6);
  th::Verification v;
  ASSERT_TRUE(th::verify_equilibrium(r.t, r.p, z, r.x, r.y, r.vf, false, 2, comps, 3, &v)) << v.reason;
  EXPECT_TRUE(v.liquid_liquid);
  // Its enthalpy is the liquid root's: the liquids rule's vapour side.
  th::set_root_rule(th::RootRule::liquids);
  th::StateProperties s;
  th::state_properties(refhost::Phase::vapour, r.t, r.p, r.y, 2, comps, 3, &s);
  EXPECT_NEAR(r.hv, s.h, 1e-6 * std::fabs(s.h));
  // The metastable vapour-liquid split (the README's VF 0.44424) is an
  // equilibrium, but unstable, and no pair of liquids.
  const double xm[2] = {0.11642, 0.88358}, ym[2] = {0.97987, 0.02013};
  th::set_root_rule(th::RootRule::standard);
  EXPECT_FALSE(th::verify_equilibrium(r.t, r.p, z, xm, ym, 0.44424, false, 2, comps, 3, &v));
  EXPECT_FALSE(v.liquid_liquid);
  EXPECT_LT(v.min_tangent_plane_distance, -1e-3);
}

TEST_F(LiquidLiquid, UnderTheLiquidsRuleTheServicesVapourSideIsALiquid) {
  const th::FlashResult r = tp(190.0, 4.053e6);
  ASSERT_TRUE(r.liquid_liquid);
  double k_std[2], k_ll[2];
  th::kvalues(r.t, r.p, r.x, r.y, 2, comps, 3, k_std, nullptr);
  th::set_root_rule(th::RootRule::liquids);
  double k_ll_dt[2];
  th::kvalues(r.t, r.p, r.x, r.y, 2, comps, 3, k_ll, k_ll_dt);
  // The block's K-value equations hold at the two liquids only under the
  // liquids rule; the standard rule puts the methane-rich phase elsewhere.
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(k_ll[i], r.y[i] / r.x[i], 1e-6 * k_ll[i]) << i;
    EXPECT_GT(std::fabs(k_std[i] / k_ll[i] - 1.0), 1e-3) << i;
  }
  // Every service evaluates the vapour asked as the liquid, the property
  // model library's evaluation too.
  th::StateProperties sv, sl;
  th::state_properties(refhost::Phase::vapour, r.t, r.p, r.y, 2, comps, 3, &sv);
  th::state_properties(refhost::Phase::liquid, r.t, r.p, r.y, 2, comps, 3, &sl);
  EXPECT_EQ(sv.h, sl.h);
  EXPECT_EQ(sv.v, sl.v);
  th::PhaseEvaluation ev, el;
  th::evaluate_phase(refhost::Phase::vapour, r.t, r.p, r.y, 2, comps, 3, &ev);
  th::evaluate_phase(refhost::Phase::liquid, r.t, r.p, r.y, 2, comps, 3, &el);
  EXPECT_EQ(ev.phi[0], el.phi[0]);
  EXPECT_EQ(ev.dphi_dc[0][1], el.dphi_dc[0][1]);
  EXPECT_EQ(ev.h, el.h);
}

// Water/n-hexane/methane 0.5/0.3/0.2 with kij water-hexane 0.48 and
// water-methane 0.485.
class ThreePhases : public qevtest::ThermoTest {
 protected:
  void SetUp() override {
    ThermoTest::SetUp();
    for (int i = 0; i < 3; ++i) comps[i] = th::find_component(kIds[i]);
    th::set_kij(comps[0], comps[1], 0.48);
    th::set_kij(comps[0], comps[2], 0.485);
  }
  static constexpr const char* kIds[3] = {"WATER", "NHEXANE", "METHANE"};
  int64_t comps[3] = {0, 0, 0};
  const double z[3] = {0.5, 0.3, 0.2};
};

TEST_F(ThreePhases, TheEngineSaysSoWithTheTrialItFound) {
  th::FlashRequest rq;
  rq.t = 375.0, rq.p = 2e6;
  th::FlashResult r;
  EXPECT_FALSE(th::flash(comps, z, 3, 3, rq, &r));
  EXPECT_FALSE(r.converged);
  EXPECT_TRUE(r.three_phases);
  EXPECT_FALSE(r.liquid_liquid);
  // The trial is the hydrocarbon liquid of the three-phase answer (water
  // 0.00869, n-hexane 0.92152, methane 0.06979), far below the split.
  EXPECT_LT(r.trial_distance, -0.1);
  EXPECT_GT(r.trial[1], 0.9);
  EXPECT_LT(r.trial[0], 0.05);
  // From it the three-phase split, checked (the independent code's
  // answer): vapour, hydrocarbon liquid, water, by falling molar volume.
  ASSERT_TRUE(r.three_phase_split);
  const double fraction[3] = {0.23150, 0.28345, 0.48505};
  const double composition[3][3] = {{0.05393, 0.16759, 0.77848}, {0.00869, 0.92152, 0.06979}, {1.0, 0.0, 0.0}};
  const bool liquid[3] = {false, true, true};
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(r.phase_fraction[j], fraction[j], 1e-5) << j;
    EXPECT_EQ(r.phase_liquid[j], liquid[j]) << j;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.phase_composition[j][i], composition[j][i], 1e-5) << j << " " << i;
  }
  // A state with two phases says nothing of the kind.
  rq.t = 375.0, rq.p = 2e6;
  const double z2[3] = {0.0, 0.6, 0.4};
  EXPECT_TRUE(th::flash(comps, z2, 3, 3, rq, &r));
  EXPECT_FALSE(r.three_phases);
}

// Duty flashes whose answer lies in the three-phase region: the engine
// says three phases and gives the split whose enthalpy (each phase on its
// own root) meets the feed's plus the duty; with no duty that is the T-P
// state of the feed, the independent code's split.
TEST_F(ThreePhases, ADutyFlashGivesTheSplitThatMeetsTheDuty) {
  auto enthalpy = [&](const th::FlashResult& r) {
    double h = 0.0;
    for (int j = 0; j < 3; ++j) {
      th::StateProperties sp;
      th::state_properties(r.phase_liquid[j] ? refhost::Phase::liquid : refhost::Phase::vapour, r.t, r.p,
                           r.phase_composition[j], 3, comps, 3, &sp);
      h += r.phase_fraction[j] * sp.h;
    }
    return h;
  };
  th::FlashRequest tp;
  tp.t = 375.0, tp.p = 2e6;
  th::FlashResult feed;
  th::flash(comps, z, 3, 3, tp, &feed);
  ASSERT_TRUE(feed.three_phase_split);
  const double h_feed = enthalpy(feed);
  const struct {
    th::FlashSpec spec;
    double duty;  // W for 2 kmol/s
  } rows[] = {{th::FlashSpec::p_duty, 0.0}, {th::FlashSpec::t_duty, 0.0}, {th::FlashSpec::p_duty, 2.0e6}};
  for (const auto& row : rows) {
    th::FlashRequest rq;
    rq.spec = row.spec;
    if (row.spec == th::FlashSpec::p_duty) rq.p = 2e6, rq.t = 360.0;
    else rq.t = 375.0, rq.p = 1.5e6;
    rq.feed_h = h_feed, rq.duty = row.duty, rq.flow = 2.0;
    th::FlashResult r;
    EXPECT_FALSE(th::flash(comps, z, 3, 3, rq, &r)) << row.duty;
    EXPECT_TRUE(r.three_phases) << row.duty;
    ASSERT_TRUE(r.three_phase_split) << row.duty;
    EXPECT_NEAR(enthalpy(r), h_feed + row.duty / 2.0, 1e-8 * std::fabs(h_feed)) << row.duty;
    EXPECT_NEAR(r.duty, row.duty, 1e-8 * std::fabs(h_feed)) << row.duty;
    if (row.duty == 0.0) {
      EXPECT_NEAR(r.t, 375.0, 1e-6);
      EXPECT_NEAR(r.p, 2e6, 1e-2);
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.phase_fraction[j], feed.phase_fraction[j], 1e-7) << j;
    } else {
      EXPECT_GT(r.t, 376.0);
    }
  }
}

}  // namespace
