// Residuals of the two-phase flash block against the block's equations, with
// a scripted host.
#include <gtest/gtest.h>

#include <vector>

#include "support/two_phase_block.h"

namespace {

using qevtest::TwoPhaseBlock;

// host().constant answers the services with fixed numbers, while host().reply works out an answer
// for each call; host().calls keeps the requests in order.
class TwoPhaseResiduals : public qevtest::RefHostTest {
 protected:
  // NC = 3, every argument local, the two-phase solution of the block's
  // equations: F = (1, 2, 3), K = (3, 1, 0.5), VF = 0.125.
  TwoPhaseBlock solution() {
    TwoPhaseBlock b(3);
    b.dim();
    // The denominators are R = 1 / (1 + VF (K - 1)): 1 / 1.25 = 0.8 for K = 3 and 1 / 0.9375 for K
    // = 0.5.
    const double F[] = {1, 2, 3}, K[] = {3, 1, 0.5}, R[] = {0.8, 1, 1.0 / 0.9375};
    // The member flows are VF K R F and (1 - VF) R F: for the first component 0.125 * 3 * 0.8 =
    // 0.3 and 0.875 * 0.8 = 0.7.
    const double V[] = {0.3, 0.25, 0.2}, L[] = {0.7, 1.75, 2.8};
    for (int64_t i = 1; i <= 3; ++i) {
      b.F(i) = F[i - 1], b.K(i) = K[i - 1], b.R(i) = R[i - 1];
      b.Vi(i) = V[i - 1], b.Li(i) = L[i - 1];
    }
    // The member flows add up to V = 0.75 and L = 5.25, together the feed of 6. PHI is 0 because
    // the sum of (K - 1) R F is 1.6 - 1.6.
    b.VF() = 0.125, b.V() = 0.75, b.L() = 5.25, b.PHI() = 0, b.U() = 0, b.W() = 0;
    b.T() = 350, b.P() = 2e5, b.HF() = -100, b.Q() = 7;
    // HV and HL do not satisfy the enthalpy rows, so rows 19 to 21 are non-zero and get checked by
    // value.
    b.HV() = 40, b.HL() = -90;
    return b;
  }
};

TEST_F(TwoPhaseResiduals, TheTwoPhaseSolutionZeroesTheAlgebraicRows) {
  TwoPhaseBlock b = solution();
  host().constant.values = {3.5, 1.25, 0.75};  // host K-values
  host().constant.value = 20.0;                // both molar enthalpies
  b.call(4);
  // Rows 4 to 18 vanish although the host's K-values differ from the K variables, so they must not
  // read the host's answers.
  for (int64_t r = 4; r <= 4 * 3 + 6; ++r) EXPECT_NEAR(b.residual(r), 0.0, 1e-15) << "row " << r;
  // K-value rows: host value minus the variable, written over the host's.
  EXPECT_DOUBLE_EQ(b.residual(1), 0.5);
  EXPECT_DOUBLE_EQ(b.residual(2), 0.25);
  EXPECT_DOUBLE_EQ(b.residual(3), 0.25);
  // Enthalpy flows use the sums of the member flows, not V and L.
  EXPECT_DOUBLE_EQ(b.residual(19), 0.75 * 20 - 40);
  EXPECT_DOUBLE_EQ(b.residual(20), 5.25 * 20 + 90);
  EXPECT_DOUBLE_EQ(b.residual(21), 40 - 90 - 6 * -100.0 - 7);
  EXPECT_EQ(b.res[static_cast<size_t>(b.eq0 - 1)], -99.0);
  EXPECT_EQ(b.res[static_cast<size_t>(b.eq0 + 21)], -99.0);
}

TEST_F(TwoPhaseResiduals, HostCallsSeeTheRachfordRiceCompositions) {
  TwoPhaseBlock b = solution();
  b.method = 3;
  b.call(4);
  ASSERT_EQ(host().calls.size(), 3u);
  const refhost::ServiceCall& k = host().calls[0];
  EXPECT_EQ(k.service, "HOST_KVALUES");
  EXPECT_EQ(k.request, 1);
  EXPECT_EQ(k.method, 3);
  EXPECT_EQ(k.t, 350.0);
  EXPECT_EQ(k.p, 2e5);
  // x = R F / sum, y = K R F / sum
  const double sr = 0.8 + 2 + 3 / 0.9375, sk = 2.4 + 2 + 1.5 / 0.9375;
  // Both sums are 6 here, because PHI = 0 means they agree; the first liquid fraction is 0.8 / 6.
  EXPECT_DOUBLE_EQ(k.x[0], 0.8 / sr);
  EXPECT_DOUBLE_EQ(k.y[0], 2.4 / sk);
  EXPECT_EQ(host().calls[1].service, "HOST_VAP_ENTHALPY");
  EXPECT_EQ(host().calls[1].request, 1);
  // The enthalpy compositions come from the member flows instead, 0.3 / 0.75 = 0.4 for the vapour,
  // and a single-phase call carries its composition in x.
  EXPECT_DOUBLE_EQ(host().calls[1].x[0], 0.3 / 0.75);
  EXPECT_EQ(host().calls[2].service, "HOST_LIQ_ENTHALPY");
  EXPECT_DOUBLE_EQ(host().calls[2].x[2], 2.8 / 5.25);
  // The work vectors keep the enthalpy compositions.
  EXPECT_DOUBLE_EQ(b.ywork[1], 0.25 / 0.75);
  EXPECT_DOUBLE_EQ(b.xwork[1], 1.75 / 5.25);
}

TEST_F(TwoPhaseResiduals, DegenerateSumsSwitchOffTheNormalisations) {
  struct Case {
    const char* what;
    std::vector<double> F, K, R, V;
    bool x_written, vapour_flows;
  } cases[] = {
      {"zero feed", {0, 0, 0}, {3, 1, 0.5}, {1, 1, 1}, {0.3, 0.2, 0.1}, false, true},
      {"feed summing to zero", {1, -1, 0}, {3, 1, 0.5}, {1, 1, 1}, {0.3, 0.2, 0.1}, false, true},
      {"all R zero", {1, 2, 3}, {3, 1, 0.5}, {0, 0, 0}, {0.3, 0.2, 0.1}, false, true},
      {"all K zero, no vapour flow", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {0, 0, 1e-31}, true, false},
  };
  for (const Case& c : cases) {
    TwoPhaseBlock b(3);
    b.dim();
    for (int64_t i = 1; i <= 3; ++i) {
      b.F(i) = c.F[i - 1], b.K(i) = c.K[i - 1], b.R(i) = c.R[i - 1], b.Vi(i) = c.V[i - 1];
      b.Li(i) = 0.0;
    }
    b.VF() = 0.4, b.V() = 1.5, b.L() = 2.5, b.PHI() = 0.7, b.HV() = 3, b.HL() = 4, b.Q() = 2;
    b.HF() = 10;
    // Negative marks in the work vectors make an untouched composition recognisable.
    b.ywork = {-1, -2, -3}, b.xwork = {-4, -5, -6};
    host().clear();
    b.call(4);
    // No case has a vapour K-value composition to compute; only the last
    // has a liquid one. The vapour enthalpy sees the flows when they sum
    // above 1e-30, else what the work vector holds.
    const std::vector<double> old_y{-1, -2, -3}, old_x{-4, -5, -6};
    // In the second case the sum of K R F is 3 - 1 = 2, yet y stays untouched, so a non-zero sum
    // there is not enough while the feed sums to zero.
    EXPECT_EQ(host().calls[0].y, old_y) << c.what;
    EXPECT_EQ(host().calls[0].x != old_x, c.x_written) << c.what;
    EXPECT_EQ(host().calls[1].x != old_y, c.vapour_flows)
        << c.what;
    double sf = c.F[0] + c.F[1] + c.F[2], rr = 0;
    for (int i = 0; i < 3; ++i) {
      // The residual rows are evaluated as usual in the degenerate cases. With all K zero, row 14
      // gives 4 - 6 = -2 and row 15 gives 0.7 + 6 = 6.7.
      EXPECT_DOUBLE_EQ(b.residual(3 + i + 1), 1 - c.R[i] * (0.4 * c.K[i] + 0.6)) << c.what;
      rr += (c.K[i] * c.R[i] - c.R[i]) * c.F[i];
    }
    EXPECT_DOUBLE_EQ(b.residual(14), 2.5 + 1.5 - sf) << c.what;
    EXPECT_DOUBLE_EQ(b.residual(15), 0.7 - rr) << c.what;
    EXPECT_DOUBLE_EQ(b.residual(21), 3 + 4 - sf * 10 - 2) << c.what;
  }
}

// The sum is 0.5 - 0.2 = 0.3, not the 0.7 of absolute values, so one mole fraction exceeds 1 and
// another is negative.
TEST_F(TwoPhaseResiduals, NegativeMembersAreSummedWithTheirSigns) {
  TwoPhaseBlock b(3);
  b.dim();
  b.Vi(1) = 0.5, b.Vi(2) = -0.2, b.Vi(3) = 0.0, b.HV() = 1.0;
  host().constant.value = 10.0;
  b.call(4);
  const refhost::ServiceCall& hv = host().calls[1];
  EXPECT_DOUBLE_EQ(hv.x[0], 0.5 / 0.3);
  EXPECT_DOUBLE_EQ(hv.x[1], -0.2 / 0.3);
  EXPECT_DOUBLE_EQ(b.residual(19), 0.3 * 10 - 1.0);
}

TEST_F(TwoPhaseResiduals, NoComponents) {
  TwoPhaseBlock b(0);
  b.dim();
  b.V() = 2, b.L() = 3, b.VF() = 0.25, b.PHI() = 0.5, b.U() = 0.75, b.W() = 0.125;
  b.HV() = 5, b.HL() = 7, b.Q() = 11;
  host().constant.value = 100.0;
  b.call(4);
  ASSERT_EQ(host().calls.size(), 3u);
  EXPECT_EQ(host().calls[0].nc, 0);
  // Empty sums are 0, so the host's 100 drops out of rows 7 and 8. Row 1 multiplies VF by V + L =
  // 5, not by the feed, which is 0 here.
  const double expect[] = {2 - 0.25 * 5, 5, 0.5, 0.5 - 0.75 + 0.125, 0.75 * 0.75,
                           0.125 * 0.25, -5, -7, 5 + 7 - 11};
  for (int64_t r = 1; r <= 9; ++r) EXPECT_DOUBLE_EQ(b.residual(r), expect[r - 1]) << "row " << r;
}

TEST_F(TwoPhaseResiduals, AFailingServiceIsReportedAndTheResidualsStillComputed) {
  struct Case {
    const char* service;
    std::vector<std::string> lines;
  } cases[] = {
      {"HOST_KVALUES",
       {"      ERROR IN EQUILIBRIUM K-VALUE EVALUATION.  CONDITIONS",
        "      ARE TEMP =   350.00    , PRES =  0.20000E+06.  K-VALUE",
        "      RESIDUALS PASSED TO SOLVER WILL NOT BE ACCURATE."}},
      {"HOST_VAP_ENTHALPY",
       {"      ERROR IN VAPOR ENTHALPY EVALUATION.  CONDITIONS",
        "      ARE TEMP =   350.00    , PRES =  0.20000E+06.  VAPOR",
        "      ENTHALPY PASSED TO SOLVER WILL NOT BE ACCURATE."}},
      {"HOST_LIQ_ENTHALPY",
       {"      ERROR IN LIQUID ENTHALPY EVALUATION.  CONDITIONS",
        "      ARE TEMP =   350.00    , PRES =  0.20000E+06.  LIQUID",
        "      ENTHALPY PASSED TO SOLVER WILL NOT BE ACCURATE."}},
  };
  HOST_GLOBALS[8 - 1] = 42;  // the global word apart from the level 4
  for (const Case& c : cases) {
    refhost::clear_diag_records();
    TwoPhaseBlock b = solution();
    // The reply delivers values along with the error, and these still enter the residuals: 4 - 3 =
    // 1 in row 1. The lambda refers to the loop's c, so it is removed at the end of each pass, and
    // host().constant answers again after the loop.
    host().reply = [&](const refhost::ServiceCall& call) {
      refhost::Reply r;
      r.values = {4, 4, 4};
      r.value = 20;
      r.error = call.service == c.service ? 3 : 0;
      return r;
    };
    b.call(4);
    ASSERT_EQ(refhost::diag_checks().size(), 1u) << c.service;
    const refhost::DiagCheckCall& check = refhost::diag_checks()[0];
    EXPECT_EQ(check.id, "QEV_2FLR");
    EXPECT_TRUE(check.blank_tails);
    const std::vector<int64_t> seven(check.args, check.args + 7);
    EXPECT_EQ(seven, (std::vector<int64_t>{2, 1, 4, 42, 0, 0, 2}));
    ASSERT_EQ(refhost::diag_messages().size(), 1u);
    EXPECT_EQ(refhost::diag_messages()[0], c.lines) << c.service;
    EXPECT_DOUBLE_EQ(b.residual(1), 1.0);
    EXPECT_DOUBLE_EQ(b.residual(19), 0.75 * 20 - 40);
    host().reply = nullptr;
  }
  // The host declining the message: checked, nothing printed.
  refhost::clear_diag_records();
  refhost::set_diag_answer(0);
  TwoPhaseBlock b = solution();
  host().constant.error = 1;
  b.call(4);
  // The error is set for all three services, so the host is asked once for each; its answer 0
  // keeps the messages back.
  EXPECT_EQ(refhost::diag_checks().size(), 3u);
  EXPECT_TRUE(refhost::diag_messages().empty());
}

}  // namespace
