// Initialisation of the two-phase flash block from the host flash (mode 3),
// with the scripted flash.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qev/host_services.h"
#include "refhost/control.h"
#include "support/two_phase_block.h"

namespace {

using qevtest::TwoPhaseBlock;

class TwoPhaseInitialisation : public qevtest::RefHostTest {
 protected:
  // F = (1, 2, 3), every argument local, T = 350, P = 2e5, VF = 0.6, Q = 5.
  TwoPhaseBlock feed_block() {
    TwoPhaseBlock b(3);
    b.pert = 0.1;
    b.dim();
    b.F(1) = 1, b.F(2) = 2, b.F(3) = 3, b.HF() = -50;
    b.T() = 350, b.P() = 2e5, b.VF() = 0.6, b.Q() = 5;
    for (int64_t i = 1; i <= 3; ++i) b.Vi(i) = 9, b.Li(i) = 9, b.K(i) = 7, b.R(i) = 7;
    return b;
  }
  void flash_gives(double beta, std::vector<int64_t> comps = {1, 2, 3},
                   std::vector<double> k = {2.5, 1.2, 0.4}) {
    host().flash_result.t = 360, host().flash_result.p = 3e5;
    host().flash_result.beta = beta, host().flash_result.duty = 123;
    host().flash_result.comps = comps, host().flash_result.k = k;
  }
  // Host K-values at the block's conditions and both molar enthalpies.
  void host_gives(std::vector<double> k, double h) {
    host().constant.values = k;
    host().constant.value = h;
  }
};

TEST_F(TwoPhaseInitialisation, TemperaturePressureFlashSplitsTheFeed) {
  TwoPhaseBlock b = feed_block();
  flash_gives(0.3);
  host_gives({2.0, 1.0, 0.5}, -10.0);
  b.call(3);
  ASSERT_EQ(host().flash_calls.size(), 1u);
  EXPECT_EQ(host().flash_calls[0].code, 2);
  EXPECT_EQ(host().flash_calls[0].spec[0], 350.0);
  EXPECT_EQ(host().flash_calls[0].spec[1], 2e5);
  const double V[] = {0.517241, 0.679245, 0.439024}, L[] = {0.482759, 1.320755, 2.560976};
  for (int64_t i = 1; i <= 3; ++i) {
    EXPECT_NEAR(b.Vi(i), V[i - 1], 1e-6);
    EXPECT_NEAR(b.Li(i), L[i - 1], 1e-6);
  }
  EXPECT_NEAR(b.V(), 1.635511, 1e-6);
  EXPECT_NEAR(b.L(), 4.364489, 1e-6);
  EXPECT_EQ(b.VF(), 0.3);
  EXPECT_EQ(b.Q(), 123.0);
  EXPECT_EQ(b.T(), 350.0);
  EXPECT_EQ(b.P(), 2e5);
  // K-values are the host's at the block's conditions, R and PHI follow.
  double s = 0;
  const double K[] = {2.0, 1.0, 0.5};
  for (int64_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(b.K(i), K[i - 1]);
    EXPECT_DOUBLE_EQ(b.R(i), 1.0 / (0.3 * K[i - 1] + 0.7));
    s += (K[i - 1] * b.R(i) - b.R(i)) * b.F(i);
  }
  EXPECT_DOUBLE_EQ(b.PHI(), s);
  EXPECT_EQ(b.U(), 0.0);
  EXPECT_EQ(b.W(), 0.0);
  EXPECT_DOUBLE_EQ(b.HV(), -10.0 * b.V());
  EXPECT_DOUBLE_EQ(b.HL(), -10.0 * b.L());
  // The K-value call saw the flash compositions.
  const refhost::ServiceCall& kcall = host().calls[0];
  EXPECT_EQ(kcall.service, "HOST_KVALUES");
  EXPECT_NEAR(kcall.y[0], 0.517241 / 1.635511, 1e-6);
  EXPECT_NEAR(kcall.x[2], 2.560976 / 4.364489, 1e-6);
  // Scale, bound and counter steps ran too.
  EXPECT_EQ(b.eq, b.eq0 + b.equations());
  EXPECT_EQ(b.lv, b.last_local());
  // Each step found the internal locals at the same positions.
  auto at = [](const std::vector<double>& v, int64_t pos) { return v[static_cast<size_t>(pos - 1)]; };
  EXPECT_EQ(at(b.upper, b.pos(qevtest::kT)), 1.5 * 350);
  EXPECT_EQ(at(b.upper, b.pos_phi()), 1000.0);
  EXPECT_EQ(at(b.lower, b.pos_phi()), -1000.0);
  EXPECT_EQ(at(b.upper, b.pos_k(1)), 2000.0);  // 1000 times the largest K
  EXPECT_EQ(at(b.step, b.pos_w()), 1.0);
  EXPECT_EQ(at(b.upper, b.pos_w() + 1), -7.0);
  EXPECT_EQ(at(b.scales, b.pos_k(3)), 1.0);
  EXPECT_EQ(at(b.scales, b.pos(qevtest::kQ)), 1e7);  // S3 * S1
  EXPECT_EQ(b.eq_scales[static_cast<size_t>(b.eq0)], 1.0);
  EXPECT_EQ(b.eq_scales[static_cast<size_t>(b.eq0 + 20)], 1e7);  // ENERBAL
}

TEST_F(TwoPhaseInitialisation, OnePhaseFlashesFallBackToTheKValueCompositions) {
  struct Case {
    double beta;
    bool liquid;
  } cases[] = {{0.0, true}, {1.0, false}};
  for (const Case& c : cases) {
    host().clear();
    TwoPhaseBlock b = feed_block();
    flash_gives(c.beta);
    host_gives({0.5, 0.4, 0.3}, 1.0);
    b.call(3);
    const double kf[] = {2.5, 1.2, 0.4};
    std::vector<double> vap(3), liq(3);
    double sv = 0, sl = 0;
    for (int i = 0; i < 3; ++i) {
      const double r = 1.0 / (c.beta * kf[i] + 1 - c.beta);
      vap[i] = kf[i] * r * b.F(i + 1), liq[i] = r * b.F(i + 1);
      sv += vap[i], sl += liq[i];
      EXPECT_DOUBLE_EQ(c.liquid ? b.Li(i + 1) : b.Vi(i + 1), c.liquid ? liq[i] : vap[i]);
      EXPECT_EQ(c.liquid ? b.Vi(i + 1) : b.Li(i + 1), 0.0);
    }
    const refhost::ServiceCall& kcall = host().calls[0];
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(kcall.y[i], vap[i] / sv) << "beta " << c.beta;
      EXPECT_DOUBLE_EQ(kcall.x[i], liq[i] / sl) << "beta " << c.beta;
    }
    EXPECT_EQ(b.VF(), c.beta);
    // All-liquid: W takes -PHI; all-vapour: U takes PHI.
    EXPECT_EQ(c.liquid ? b.W() : b.U(), c.liquid ? -b.PHI() : b.PHI());
    EXPECT_EQ(c.liquid ? b.U() : b.W(), 0.0);
    EXPECT_EQ(c.liquid ? b.V() : b.L(), 0.0);
  }
}

// A deep one-phase flash: the incipient phase's terms K R F (vapour) or R F
// (liquid) sum to less than 1e-30. The property services still get that
// phase's composition, from the terms' ratios, not whatever the host's work
// vector held (here NaN, a host that did not fill it).
TEST_F(TwoPhaseInitialisation, DeepOnePhaseFlashesStillHandTheServicesAComposition) {
  struct Case {
    double beta;
    std::vector<double> k;
    std::vector<double> incipient;  // expected composition of the absent phase
  } cases[] = {
      {0.0, {1e-40, 2e-40, 4e-40}, {1.0 / 17, 4.0 / 17, 12.0 / 17}},   // y ~ K F
      {1.0, {1e40, 2e40, 4e40}, {1.0 / 2.75, 1.0 / 2.75, 0.75 / 2.75}},  // x ~ F / K
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beta);
    host().clear();
    TwoPhaseBlock b = feed_block();
    b.ywork.assign(3, NAN);
    b.xwork.assign(3, NAN);
    flash_gives(c.beta, {1, 2, 3}, c.k);
    host_gives({0.5, 0.4, 0.3}, 1.0);
    b.call(3);
    const refhost::ServiceCall& kcall = host().calls[0];
    ASSERT_EQ(kcall.service, "HOST_KVALUES");
    const std::vector<double>& absent = c.beta == 0.0 ? kcall.y : kcall.x;
    const std::vector<double>& present = c.beta == 0.0 ? kcall.x : kcall.y;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(absent[i], c.incipient[i], 1e-15) << i;
      EXPECT_DOUBLE_EQ(present[i], b.F(i + 1) / 6.0) << i;
    }
    for (const refhost::ServiceCall& call : host().calls) {
      if (call.service != "HOST_VAP_ENTHALPY" && call.service != "HOST_LIQ_ENTHALPY") continue;
      for (double v : call.x) EXPECT_TRUE(std::isfinite(v)) << call.service;
    }
    EXPECT_TRUE(std::isfinite(b.HV()));
    EXPECT_TRUE(std::isfinite(b.HL()));
  }
}

// The flash vapour fraction replaces VF only when it lies below the host's
// limit (the first real of HOST_REAL_GLOBALS); code 3 keeps VF otherwise.
TEST_F(TwoPhaseInitialisation, FlashVapourFractionReplacesVFOnlyBelowTheHostsLimit) {
  const double beta = 0.3;
  struct Case {
    double limit, vf;
  } cases[] = {{std::nextafter(beta, 1.0), beta}, {beta, 0.6}, {0.2, 0.6}};
  for (const Case& c : cases) {
    TwoPhaseBlock b = feed_block();
    b.code = 3;
    flash_gives(beta);
    host_gives({2.0, 1.0, 0.5}, 0.0);
    HOST_REAL_GLOBALS[0] = c.limit;
    b.call(3);
    EXPECT_EQ(b.VF(), c.vf) << "limit " << c.limit;
  }
}

TEST_F(TwoPhaseInitialisation, PhiIsKeptAwayFromZero) {
  struct Case {
    std::vector<double> k;
    double phi;
  } cases[] = {{{1.0, 1.0, 1.0}, 0.01},                 // S = 0
               {{1.001, 1.0, 1.0}, 0.01},               // 0 < S < p^2
               {{0.999, 1.0, 1.0}, -0.01},              // -p^2 < S < 0
               {{3.0, 1.0, 1.0}, 2.0 / (0.3 * 3 + 0.7)}};  // above the floor
  for (const Case& c : cases) {
    TwoPhaseBlock b = feed_block();
    flash_gives(0.3);
    host_gives(c.k, 0.0);
    b.call(3);
    EXPECT_DOUBLE_EQ(b.PHI(), c.phi) << c.k[0];
  }
}

TEST_F(TwoPhaseInitialisation, AComponentMissingFromTheFlashResult) {
  TwoPhaseBlock b = feed_block();
  flash_gives(0.3, {3, 1}, {0.4, 2.5});
  host_gives({2.0, 1.0, 0.5}, 0.0);
  b.call(3);
  EXPECT_EQ(b.Vi(2), 0.0);
  EXPECT_EQ(b.Li(2), 0.0);
  EXPECT_NEAR(b.Vi(1), 0.517241, 1e-6);
  EXPECT_NEAR(b.Li(3), 2.560976, 1e-6);
  EXPECT_NEAR(b.V(), 0.517241 + 0.439024, 1e-6);
  EXPECT_NEAR(b.L(), 0.482759 + 2.560976, 1e-6);
}

// The scratch stream and the host flash get the block's arguments and the
// host's own answers in their fixed places, and the flash result is read
// where the offsets put it: with four different offsets a mixed-up one
// moves a position.
TEST_F(TwoPhaseInitialisation, StreamRoutinesAndFlashGetTheirArgumentsInPlace) {
  HOST_STREAM_OFFSETS[7 - 1] = 3, HOST_STREAM_OFFSETS[25 - 1] = 5;
  HOST_STREAM_OFFSETS[26 - 1] = 7, HOST_STREAM_OFFSETS[30 - 1] = 11;
  TwoPhaseBlock b = feed_block();
  b.stream = 23, b.method = 3, b.diag = 6, b.flash_int = 8;
  flash_gives(0.3, {3, 1, 2}, {0.4, 2.5, 1.2});
  host_gives({2.0, 1.0, 0.5}, 0.0);
  b.call(3);

  const refhost::StreamRecord& r = refhost::stream_record();
  using R = refhost::StreamRoutine;
  ASSERT_EQ(r.count, 7);
  const std::vector<R> order(r.routines, r.routines + 7);
  EXPECT_EQ(order, (std::vector<R>{R::scratch, R::set_missing, R::phase_count, R::vector_sizes,
                                   R::class_setting, R::fill, R::flash}));
  EXPECT_EQ(std::vector<int64_t>(r.descriptors, r.descriptors + 5), std::vector<int64_t>(5, 23));
  const int64_t s = r.scratch_s, c = r.phase_count, d1 = r.d1, d2 = r.d2, g = r.class_setting;
  EXPECT_EQ(r.set_missing_s, s);
  EXPECT_EQ(r.vector_sizes_c, c);
  EXPECT_EQ(std::vector<int64_t>(r.fill_cells, r.fill_cells + 10),
            (std::vector<int64_t>{s, c, 0, 3, 3, 0, 0, d1, d2, g}));
  EXPECT_EQ(r.fill_comps, b.comps.data());
  EXPECT_EQ(r.fill_flows, &b.F(1));
  EXPECT_EQ(r.fill_p, &b.P());
  EXPECT_EQ(r.fill_hf, &b.HF());
  EXPECT_EQ(r.fill_real_zero, 0.0);
  EXPECT_EQ(r.flash_stream, s);
  EXPECT_EQ(std::vector<int64_t>(r.flash_cells, r.flash_cells + 8),
            (std::vector<int64_t>{c, d1, d2, 3, 2, 2, 1, 8}));
  EXPECT_EQ(r.flash_perturbation, 0.1);
  EXPECT_EQ(std::vector<int64_t>(r.flash_tail, r.flash_tail + 4), (std::vector<int64_t>{6, 6, 0, 1}));
  EXPECT_EQ(r.flash_kvalue_area, HOST_STREAM_WORK[0].i + 5);
  EXPECT_EQ(r.flash_component_area, HOST_STREAM_WORK[1].i + 11);

  // The result entries in another order than the block's components.
  const double V[] = {0.517241, 0.679245, 0.439024}, L[] = {0.482759, 1.320755, 2.560976};
  for (int64_t i = 1; i <= 3; ++i) {
    EXPECT_NEAR(b.Vi(i), V[i - 1], 1e-6) << i;
    EXPECT_NEAR(b.Li(i), L[i - 1], 1e-6) << i;
  }
}

TEST_F(TwoPhaseInitialisation, FlashCodes) {
  struct Case {
    int64_t code;
    double spec[3];  // what the flash receives (the third cell only when written)
    bool third;
    double t, p, vf, q;  // the block's values afterwards (VF from the flash always)
  } cases[] = {
      {1, {2e5, 5, 350}, true, 360, 2e5, 0.3, 5},
      {3, {2e5, 0.6, 350}, true, 360, 2e5, 0.3, 123},
      {4, {350, 5, 2e5}, true, 350, 3e5, 0.3, 5},
      {5, {350, 0.6, 2e5}, true, 350, 3e5, 0.3, 123},
      {2, {350, 2e5, 0}, false, 350, 2e5, 0.3, 123},
      {7, {350, 2e5, 0}, false, 350, 2e5, 0.3, 123},
  };
  for (const Case& c : cases) {
    host().clear();
    TwoPhaseBlock b = feed_block();
    b.code = c.code;
    flash_gives(0.3);
    host_gives({2.0, 1.0, 0.5}, 0.0);
    b.call(3);
    ASSERT_EQ(host().flash_calls.size(), 1u);
    const refhost::FlashCall& f = host().flash_calls[0];
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(f.spec[0], c.spec[0]) << "code " << c.code;
    EXPECT_EQ(f.spec[1], c.spec[1]) << "code " << c.code;
    if (c.third) {
      EXPECT_EQ(f.spec[2], c.spec[2]) << "code " << c.code;
    }
    EXPECT_EQ(b.T(), c.t) << "code " << c.code;
    EXPECT_EQ(b.P(), c.p) << "code " << c.code;
    EXPECT_EQ(b.VF(), c.vf) << "code " << c.code;
    EXPECT_EQ(b.Q(), c.q) << "code " << c.code;
  }
}

TEST_F(TwoPhaseInitialisation, WithoutFeedNoFlashRunsAndTheBlocksOwnVapourFractionIsUsed) {
  // An earlier block's flash leaves a vapour fraction of 0.3 behind.
  TwoPhaseBlock first = feed_block();
  flash_gives(0.3);
  host_gives({2.0, 1.0, 0.5}, 4.0);
  first.call(3);
  host().clear();

  struct Case {
    double vf, beta;
  } cases[] = {{0.8, 0.8}, {0.0, 0.0}, {1.0, 1.0}, {-0.5, 0.0}, {1.5, 1.0}};
  for (const Case& c : cases) {
    TwoPhaseBlock b = feed_block();
    b.F(1) = 0, b.F(2) = 0, b.F(3) = 0;
    b.VF() = c.vf;
    b.call(3);
    EXPECT_TRUE(host().flash_calls.empty());
    for (int64_t i = 1; i <= 3; ++i) {
      EXPECT_EQ(b.Vi(i), 0.0);
      EXPECT_EQ(b.Li(i), 0.0);
      EXPECT_DOUBLE_EQ(b.R(i), 1.0 / (c.beta * b.K(i) + (1.0 - c.beta))) << "VF " << c.vf;
    }
    EXPECT_EQ(b.V(), 0.0);
    EXPECT_EQ(b.HV(), 0.0);
    EXPECT_EQ(b.HL(), 0.0);
    EXPECT_EQ(b.T(), 350.0);
    EXPECT_EQ(b.Q(), 5.0);
    EXPECT_EQ(b.VF(), c.beta) << "VF " << c.vf;
    // S = 0 without feed: PHI = +-p^2 on the block's side, the slacks not
    // negative, PHI = U - W on both sides.
    const double p2 = b.pert * b.pert;
    const bool liquid = c.beta <= 0.0, vapour = c.beta >= 1.0;
    EXPECT_EQ(b.PHI(), liquid ? -p2 : p2) << "VF " << c.vf;
    EXPECT_EQ(b.W(), liquid ? p2 : 0.0) << "VF " << c.vf;
    EXPECT_EQ(b.U(), vapour ? p2 : 0.0) << "VF " << c.vf;
  }

  // Feed members that cancel (no flow, so no flash) still give S != 0; on a
  // one-phase side PHI takes that side's sign, so the slack set from it is
  // not negative, and PHI = U - W.
  struct Cancelling {
    double vf;
    std::vector<double> feed;  // S = +1 at VF 0, S = -0.5 at VF 1 (K = 2, 1, 0.5)
  } cancelling[] = {{0.0, {1, -1, 0}}, {1.0, {-1, 1, 0}}};
  for (const Cancelling& c : cancelling) {
    TwoPhaseBlock b = feed_block();
    for (int64_t i = 1; i <= 3; ++i) b.F(i) = c.feed[static_cast<size_t>(i - 1)];
    b.VF() = c.vf;
    b.call(3);
    EXPECT_TRUE(host().flash_calls.empty());
    const double s = c.vf == 0.0 ? 1.0 : -0.5;
    EXPECT_DOUBLE_EQ(b.PHI(), c.vf == 0.0 ? -std::fabs(s) : std::fabs(s)) << "VF " << c.vf;
    EXPECT_GE(b.U(), 0.0) << "VF " << c.vf;
    EXPECT_GE(b.W(), 0.0) << "VF " << c.vf;
    EXPECT_EQ(b.PHI(), b.U() - b.W()) << "VF " << c.vf;
  }
}

TEST_F(TwoPhaseInitialisation, FailuresAreReportedAndTheValuesStillStored) {
  TwoPhaseBlock b = feed_block();
  flash_gives(0.3);
  host().constant.values = {2.0, 1.0, 0.5};
  host().constant.value = 3.0;
  host().constant.error = 1;
  b.diag = 6, HOST_GLOBALS[8 - 1] = 42;  // level and global word told apart
  b.call(3);
  ASSERT_EQ(refhost::diag_messages().size(), 3u);
  for (const auto& check : refhost::diag_checks()) {
    EXPECT_EQ(check.id, "QEV_2FLI");
    EXPECT_TRUE(check.blank_tails);
    EXPECT_EQ(std::vector<int64_t>(check.args, check.args + 7),
              (std::vector<int64_t>{2, 1, 6, 42, 0, 0, 2}));
  }
  for (const auto& message : refhost::diag_messages()) EXPECT_EQ(message.size(), 3u);
  EXPECT_EQ(refhost::diag_messages()[0][0],
            "      ERROR IN EQUILIBRIUM K-VALUE EVALUATION.  CONDITIONS");
  EXPECT_EQ(refhost::diag_messages()[2][2],
            "      ENTHALPY PASSED TO SOLVER WILL NOT BE ACCURATE.");
  EXPECT_EQ(b.K(1), 2.0);
  EXPECT_DOUBLE_EQ(b.HV(), 3.0 * b.V());
}

}  // namespace
