// Jacobian of the two-phase flash block and its two derivative routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qev/qev.h"
#include "support/allocation_counter.h"
#include "support/smooth_host.h"
#include "support/two_phase_block.h"

namespace {

using qevtest::Side;
using qevtest::smooth_state;
using qevtest::SmoothModel;
using qevtest::TwoPhaseBlock;

// Rows are addressed relative to eq0 throughout. With NC = 3 rows 1 to 3 are the K-value rows, 4
// to 6 RPDFRES, 7 to 12 the component flows, 13 PHSMBAL, 17 UPRES, 18 LORES, 19 and 20 the
// enthalpy flows and 21 ENERBAL. Columns are absolute positions in x, counted from 1.
class TwoPhaseJacobian : public qevtest::RefHostTest {
 protected:
  // Value of non-zero (relative row, column) after modes 2 and 5.
  static double entry(const TwoPhaseBlock& b, int64_t row, int64_t col) {
    // Mode 2 must have filled the row and column lists and mode 5 the values before this search
    // means anything. It stops at the first match, so of two entries sharing a row and column only
    // the earlier one is seen.
    for (int64_t k = 1; k <= b.nonzeros(); ++k) {
      if (b.row(k) == b.eq0 + row && b.col(k) == col) return b.value(k);
    }
    // A position outside the pattern fails the test but does not end it; the 0.0 only lets the
    // caller carry on.
    ADD_FAILURE() << "no non-zero (" << row << ", " << col << ")";
    return 0.0;
  }
  // The state of the Jacobian examples: NC = 3, every argument local.
  static TwoPhaseBlock example(double phi) {
    // The state is not a solution of the equations: V, L and the component flows are free numbers
    // chosen so that each derivative has a recognisable value.
    TwoPhaseBlock b(3);
    b.pert = 1.0;  // a = 0.001
    // The local positions exist only after dim(), so it has to come before the named accessors
    // below.
    b.dim();
    const double F[] = {1, 2, 3}, V[] = {0.3, 0.5, 0.7}, L[] = {0.8, 1.2, 1.6},
                 K[] = {2, 1, 0.5}, R[] = {1.3, 1.1, 0.9};
    for (int64_t i = 1; i <= 3; ++i) {
      b.F(i) = F[i - 1], b.Vi(i) = V[i - 1], b.Li(i) = L[i - 1], b.K(i) = K[i - 1];
      b.R(i) = R[i - 1];
    }
    b.VF() = 0.4, b.V() = 2.1, b.L() = 3.3, b.PHI() = phi, b.U() = 0.2, b.W() = 0.1;
    b.T() = 300, b.P() = 1e5, b.HF() = -1000;
    return b;
  }
};

TEST_F(TwoPhaseJacobian, AnalyticRowsOfTheExampleState) {
  TwoPhaseBlock b = example(0.05);
  b.call(2);
  b.call(5);
  const int64_t vf = b.pos(qevtest::kVF);
  EXPECT_DOUBLE_EQ(entry(b, 4, vf), -1.3);  // RPDFRES of component 1
  EXPECT_DOUBLE_EQ(entry(b, 4, b.pos_k(1)), -0.52);
  EXPECT_DOUBLE_EQ(entry(b, 4, b.pos_r(1)), -1.4);
  EXPECT_DOUBLE_EQ(entry(b, 13, b.pos(qevtest::kV)), 0.6);  // PHSMBAL
  EXPECT_DOUBLE_EQ(entry(b, 13, b.pos(qevtest::kL)), -0.4);
  EXPECT_DOUBLE_EQ(entry(b, 13, vf), -5.4);
  // With PHI positive the regularising term lands on VF here and on W in LORES. This entry is -U -
  // 0.001 exp(-(0.6 + 0.2)) = -0.2 - 0.000449329, and the W entry is VF + 0.001 exp(-(0.4 + 0.1))
  // = 0.400606531.
  EXPECT_NEAR(entry(b, 17, vf), -0.200449329, 1e-9);  // UPRES
  EXPECT_DOUBLE_EQ(entry(b, 17, b.pos_u()), 0.6);
  EXPECT_DOUBLE_EQ(entry(b, 18, vf), 0.1);  // LORES
  EXPECT_NEAR(entry(b, 18, b.pos_w()), 0.400606531, 1e-9);
  // ENERBAL with SF = 6, hF = -1000.
  const double enerbal[] = {1000, 1000, 1000, -6, -1, 1, 1};
  // ENERBAL is the last row of the block, so its NC + 4 = 7 entries are read from the end of the
  // value list, in the order F, HF, Q, HV, HL.
  for (int64_t k = 1; k <= 7; ++k) {
    EXPECT_EQ(b.value(b.nonzeros() - 7 + k), enerbal[k - 1]) << "ENERBAL entry " << k;
  }
  // The enthalpy-flow entries of HV and HL.
  EXPECT_EQ(entry(b, 19, b.pos(qevtest::kHV)), -1.0);
  EXPECT_EQ(entry(b, 20, b.pos(qevtest::kHL)), -1.0);
}

TEST_F(TwoPhaseJacobian, ComplementarityTermsMoveWithTheSignOfPhi) {
  TwoPhaseBlock b = example(-0.05);
  // Four different scales make each one visible in the expected numbers; with equal scales a
  // mix-up between them would go unnoticed.
  b.scales[static_cast<size_t>(b.pos(qevtest::kVF) - 1)] = 2;
  b.scales[static_cast<size_t>(b.pos_u() - 1)] = 3;
  b.scales[static_cast<size_t>(b.pos_w() - 1)] = 5;
  b.scales[static_cast<size_t>(b.pos_phi() - 1)] = 7;
  b.call(2);
  b.call(5);
  const int64_t vf = b.pos(qevtest::kVF);
  // For negative PHI the regularising term leaves the VF entry of UPRES, which is then exactly -U.
  EXPECT_DOUBLE_EQ(entry(b, 17, vf), -0.2);
  // The term sits on U instead: 0.001 times the VF scale 2, times exp(-(0.6 / 2 + 0.2 / 3)), which
  // adds about 0.0013861 to 1 - VF = 0.6.
  EXPECT_NEAR(entry(b, 17, b.pos_u()), 0.6 + 0.001 * 2 * std::exp(-0.3 - 0.2 / 3), 1e-15);
  EXPECT_NEAR(entry(b, 17, b.pos_u()), 0.6013861, 1e-7);
  // In LORES the term moves the other way, from W to VF. Its factor is the PHI scale 7 and its
  // exponent is VF / 2 + W / 5 = 0.22, adding about 0.0056176 to W = 0.1.
  EXPECT_NEAR(entry(b, 18, vf), 0.1 + 0.001 * 7 * std::exp(-0.2 - 0.02), 1e-15);
  EXPECT_NEAR(entry(b, 18, vf), 0.1056176, 1e-7);
  EXPECT_DOUBLE_EQ(entry(b, 18, b.pos_w()), 0.4);
  // A PHI that is not a number takes the negative branch.
  b.PHI() = std::nan("");
  // The row and column lists of the earlier mode 2 still stand, so mode 5 alone refreshes the
  // values. Ordered comparisons with a NaN are false, which is what decides the branch.
  b.call(5);
  EXPECT_DOUBLE_EQ(entry(b, 17, vf), -0.2);
}

// A constant host answer makes all differences cancel exactly, so the zeros can be compared
// without a tolerance. What remains is the -1 of each row's own K and the temperature derivative
// the host returns.
TEST_F(TwoPhaseJacobian, KValueRowsAreTheHostsDerivativesMinusOneOnTheirOwnK) {
  TwoPhaseBlock b = example(0.05);
  host().constant.value = 2.0;       // K-values independent of the state
  host().constant.derivative = 0.25;  // dK/dT
  b.call(2);
  b.call(5);
  for (int64_t i = 1; i <= 3; ++i) {
    for (int64_t j = 1; j <= 3; ++j) {
      // F is 1, 2, 3 in this state, so the column is f1 + j - 1 on each pass.
      EXPECT_EQ(entry(b, i, b.F(j) == 0 ? 0 : b.f1 + j - 1), 0.0);
      EXPECT_EQ(entry(b, i, b.pos_r(j)), 0.0);
      EXPECT_EQ(entry(b, i, b.pos_k(j)), i == j ? -1.0 : 0.0);
    }
    EXPECT_EQ(entry(b, i, b.p), 0.0);
    EXPECT_EQ(entry(b, i, b.pos(qevtest::kT)), 0.25);
  }
}

// ---- QEV_DKVLDX ----------------------------------------------------------

struct KValueCall {
  int64_t nc = 3;
  int64_t f1 = 1, r1 = 4, k1 = 7, p = 10, t = 11;
  std::vector<double> x = std::vector<double>(12, 0.0), scales = std::vector<double>(12, 0.1);
  std::vector<double> y, xw, scratch, values;
  int64_t eq = 5, nz = 3, out[6] = {0, 0, 0, 0, 0, 0};
  double a = 0.001;
  void run() {
    const int64_t method = 1, diag = 4;
    const int64_t comps[3] = {1, 2, 3};
    // Counters and buffers are set afresh so that a second run() starts like the first. The fill
    // values -1, -2 and -99 differ, so an element the routine leaves untouched can be told apart
    // in y, xw and values.
    eq = 5, nz = 3;
    y.assign(3, -1.0), xw.assign(3, -2.0), scratch.assign(12, 0.0);
    // Three entries lie before the row block, 3 rows of 11 (F, R, K, P, T) make up the block, and
    // two spare ones follow it.
    values.assign(3 + 33 + 2, -99.0);
    QEV_DKVLDX(&nc, &method, comps, &diag, &a, nullptr, &f1, &r1, &k1, &p, &t, x.data(),
               scales.data(), &eq, &nz, y.data(), xw.data(), scratch.data(), values.data(),
               &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]);
  }
};

KValueCall kvalue_example() {
  KValueCall c;
  const double F[] = {1, 2, 3}, R[] = {1.3, 1.1, 0.9}, K[] = {2, 1, 0.5};
  for (int i = 0; i < 3; ++i) c.x[i] = F[i], c.x[3 + i] = R[i], c.x[6 + i] = K[i];
  c.x[9] = 3e5, c.x[10] = 320;
  HOST_SCALE_SETTINGS[0] = 0.5, HOST_SCALE_SETTINGS[4] = 1e5, HOST_SCALE_SETTINGS[5] = 2;
  return c;
}

// Divides by the sum as it is, so the caller must pass amounts whose sum is not zero.
std::vector<double> normalised(std::vector<double> v) {
  double s = 0;
  for (double e : v) s += e;
  for (double& e : v) e /= s;
  return v;
}

// The host calls come in a fixed order that the indices below rely on: call 0 is the base, 1 to 3
// perturb F, 4 to 6 R, 7 to 9 K, call 10 shifts the pressure and call 11 asks for the temperature
// derivative.
TEST_F(TwoPhaseJacobian, KValueDerivativeStepsAndCompositions) {
  KValueCall c = kvalue_example();
  host().reply = &SmoothModel::answer;
  c.run();
  const std::vector<refhost::ServiceCall>& calls = host().calls;
  ASSERT_EQ(calls.size(), 3u * 3 + 3);
  const double F[] = {1, 2, 3}, R[] = {1.3, 1.1, 0.9}, K[] = {2, 1, 0.5};
  std::vector<double> vap(3), liq(3);
  // Unnormalised amounts at the base: K R F gives 2.6, 2.2, 1.35 and R F gives 1.3, 2.2, 2.7.
  for (int i = 0; i < 3; ++i) vap[i] = K[i] * R[i] * F[i], liq[i] = R[i] * F[i];
  EXPECT_EQ(calls[0].y, normalised(vap));
  EXPECT_EQ(calls[0].x, normalised(liq));
  // Steps of the F, R and K columns, and the perturbed unnormalised amounts.
  const double steps[3][3] = {{0.001, 0.002, 0.003}, {0.0013, 0.0011, 0.0009},
                              {0.002, 0.002, 0.002}};
  // F and R steps are 0.001 times the variable itself. The K steps are all 0.002 although K is 2,
  // 1 and 0.5, so there a common size of 2 counts and not each K.
  for (int col = 0; col < 3; ++col) {
    for (int j = 0; j < 3; ++j) {
      const double h = steps[col][j];
      std::vector<double> v = vap, l = liq;
      // F and R enter both amounts, K only the vapour one. Raising F_1 by 0.001 moves the vapour
      // amount from 2.6 to 2.6026 and the liquid one from 1.3 to 1.3013, and both vectors are
      // normalised again.
      if (col == 0) v[j] += K[j] * R[j] * h, l[j] += R[j] * h;
      if (col == 1) v[j] += K[j] * F[j] * h, l[j] += F[j] * h;
      if (col == 2) v[j] += R[j] * F[j] * h;
      const refhost::ServiceCall& call = calls[static_cast<size_t>(1 + 3 * col + j)];
      const std::vector<double> ey = normalised(v), ex = normalised(l);
      for (int m = 0; m < 3; ++m) {
        EXPECT_NEAR(call.y[m], ey[m], 1e-15) << "column group " << col << " member " << j;
        EXPECT_NEAR(call.x[m], ex[m], 1e-15) << "column group " << col << " member " << j;
      }
      for (int i = 0; i < 3; ++i) {
        const double k1 = SmoothModel::k(i + 1, 320, 3e5, call.x[i], call.y[i]);
        const double k0 = SmoothModel::k(i + 1, 320, 3e5, calls[0].x[i], calls[0].y[i]);
        // Entries are plain forward differences of the host's K-value, stored row by row with 11
        // per row. The -1 on a row's own K is not part of them; it shows up only in the Jacobian
        // of the whole block.
        EXPECT_NEAR(c.values[3 + i * 11 + col * 3 + j], (k1 - k0) / h, 1e-9);
      }
    }
  }
  // The pressure step is 0.001 times 3e5 = 300, taken at the unperturbed compositions.
  EXPECT_EQ(calls[10].p, 3e5 + 300);
  EXPECT_EQ(calls[10].y, calls[0].y);
  EXPECT_EQ(calls[11].request, 2);
  EXPECT_EQ(calls[11].p, 3e5);
  for (int i = 0; i < 3; ++i) {
    const double k0 = SmoothModel::k(i + 1, 320, 3e5, calls[0].x[i], calls[0].y[i]);
    // The temperature entry is the host's own derivative, requested with code 2, and not a
    // difference, hence the much tighter tolerance.
    EXPECT_NEAR(c.values[3 + i * 11 + 10], k0 * SmoothModel::b(i + 1) * 300 / (320 * 320), 1e-14);
  }
  // Outputs, counters, the work vectors back at the base compositions.
  const std::vector<int64_t> out(c.out, c.out + 6);
  // With nz = 3 on entry the first row has F from entry 4, R from 7, K from 10, P at 13 and T at
  // 14. The outputs list them as F, P, T, R, K, and the last number equals the 11 entries of a
  // row.
  EXPECT_EQ(out, (std::vector<int64_t>{4, 13, 14, 7, 10, 11}));
  EXPECT_EQ(c.eq, 8);
  EXPECT_EQ(c.nz, 36);
  EXPECT_EQ(c.y, calls[0].y);
  EXPECT_EQ(c.xw, calls[0].x);
  // Index 36 counts from 0, so it is the first element behind the 36 entries and must keep its
  // fill value.
  EXPECT_EQ(c.values[36], -99.0);
}

TEST_F(TwoPhaseJacobian, KValueStepsTakeLargerVariableScales) {
  KValueCall c = kvalue_example();
  c.scales[3] = 33, c.scales[6] = 30;  // R_1, K_1
  c.run();
  const auto& calls = host().calls;
  // Recover the steps from the perturbed vapour amounts of component 1.
  const double sk = 2.6 + 2.2 + 1.35;
  // Component 2's own amount does not change, so its fraction falls only through the larger sum.
  // 2.2 / 6.15 against 2.2 / (6.15 + c) gives c back; for R_1 it is 2 * 1 * 0.033 = 0.066, and for
  // K_1 1.3 * 1 * 0.030 = 0.039.
  const double c_r = sk * (calls[0].y[1] / calls[4].y[1]) - sk;  // K_1 F_1 h
  const double c_k = sk * (calls[0].y[1] / calls[7].y[1]) - sk;  // R_1 F_1 h
  EXPECT_NEAR(c_r / (2.0 * 1.0), 0.033, 1e-12);
  EXPECT_NEAR(c_k / (1.3 * 1.0), 0.030, 1e-12);
}

TEST_F(TwoPhaseJacobian, KValueDerivativesWithoutVapourOrFeed) {
  {  // all K zero: each K-value perturbation hands over a unit vector
    KValueCall c = kvalue_example();
    for (int i = 6; i < 9; ++i) c.x[i] = 0.0;
    c.run();
    // The vapour amounts add up to zero, so no composition is formed and the host receives the
    // work vector as it was filled before the call.
    EXPECT_EQ(host().calls[0].y, (std::vector<double>{-1, -1, -1}));
    for (int j = 0; j < 3; ++j) {
      std::vector<double> unit(3, 0.0);
      unit[j] = 1.0;
      EXPECT_EQ(host().calls[static_cast<size_t>(7 + j)].y, unit);
    }
  }
  // Drops the recorded calls, so that index 0 is again the base call of the next run.
  host().clear();
  {  // no feed: no base composition, and nothing left from the call above
    KValueCall c = kvalue_example();
    for (int i = 0; i < 3; ++i) c.x[i] = 0.0;
    c.run();
    EXPECT_EQ(host().calls[0].y, (std::vector<double>{-1, -1, -1}));
    EXPECT_EQ(host().calls[0].x, (std::vector<double>{-2, -2, -2}));
    // The R columns perturb nothing (F = 0); each F column gives unit vectors.
    EXPECT_EQ(host().calls[4].y, (std::vector<double>{-1, -1, -1}));
    EXPECT_EQ(host().calls[1].y, (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(host().calls[1].x, (std::vector<double>{1, 0, 0}));
  }
}

// With NC = 1 there are 3 + 3 = 6 host calls, and each failing one produces its own three-line
// message.
TEST_F(TwoPhaseJacobian, KValueFailuresAreReportedPerCall) {
  KValueCall c = kvalue_example();
  c.nc = 1;
  host().constant.error = 1;
  HOST_GLOBALS[8 - 1] = 42;  // apart from the level 4
  c.run();
  EXPECT_EQ(host().calls.size(), 6u);
  ASSERT_EQ(refhost::diag_messages().size(), 6u);
  EXPECT_EQ(refhost::diag_checks()[0].id, "QEV_DKVL");
  for (const auto& check : refhost::diag_checks()) {
    EXPECT_TRUE(check.blank_tails);
    EXPECT_EQ(std::vector<int64_t>(check.args, check.args + 7),
              (std::vector<int64_t>{2, 1, 4, 42, 0, 0, 2}));
  }
  EXPECT_EQ(refhost::diag_messages()[0],
            (std::vector<std::string>{
                "      ERROR IN EQUILIBRIUM K-VALUE EVALUATION. CONDITIONS",
                "      ARE TEMP =   320.00    , PRES =  0.30000E+06.  K-VALUE",
                "      DERIVATIVES PASSED TO SOLVER WILL NOT BE ACCURATE."}));
  // Message 4 belongs to the pressure perturbation, after the base, F, R and K calls. It quotes
  // the shifted pressure 3e5 + 300, not the base one.
  EXPECT_EQ(refhost::diag_messages()[4][1],
            "      ARE TEMP =   320.00    , PRES =  0.30030E+06.  K-VALUE");
}

// ---- QEV_DENFLDX -----------------------------------------------------------

struct EnthalpyCall {
  int64_t nc = 3, phase = 1;
  std::vector<double> x{0.3, 0.5, 0.7, 2e5, 350};  // flows, P, T
  std::vector<double> fallback{0.2, 0.3, 0.5}, scratch, values;
  int64_t eq = 2, nz = 4, out[3] = {0, 0, 0};
  double a = 0.001;
  void run() {
    const int64_t method = 1, diag = 4, comps[3] = {4, 5, 6};
    const int64_t flow1 = 1, p = 4, t = 5;
    eq = 2, nz = 4;
    // Four entries precede the row, five belong to it (three flows, P, T) and one spare element
    // behind it shows an overrun.
    scratch.assign(3, -1.0), values.assign(4 + 5 + 1, -99.0);
    QEV_DENFLDX(&nc, &phase, &method, comps, &diag, &a, nullptr, &flow1, &p, &t, x.data(),
                nullptr, &eq, &nz, fallback.data(), scratch.data(), values.data(), &out[0],
                &out[1], &out[2]);
  }
};

TEST_F(TwoPhaseJacobian, EnthalpyFlowRowOfTheExample) {
  // This setting decides the step of the first flow: 0.3 is below 0.5, so the step is 0.001 * 0.5
  // = 0.0005 and not 0.0003.
  HOST_SCALE_SETTINGS[0] = 0.5;
  host().reply = [](const refhost::ServiceCall& call) {
    refhost::Reply r;
    r.value = -111 + 10 * call.x[0] + 20 * call.x[1] * call.x[1] + 1e-4 * (call.p - 2e5);
    r.derivative = 7.0;
    return r;
  };
  EnthalpyCall c;
  c.run();
  // Flow times enthalpy is differenced as a product. The sum goes from 1.5 to 1.5005 and the
  // enthalpy from -106.77778 to -106.77659, so (1.5005 * -106.77659 + 1.5 * 106.77778) / 0.0005 is
  // about -103.2215.
  EXPECT_NEAR(c.values[4], -103.2214817, 1e-7);
  EXPECT_NEAR(c.values[5], -99.8859269, 1e-7);
  EXPECT_NEAR(c.values[6], -113.2211857, 1e-7);
  EXPECT_NEAR(c.values[7], 1.5 * 1e-4, 1e-9);  // S dh/dP
  EXPECT_EQ(c.values[8], 1.5 * 7.0);
  EXPECT_EQ(c.values[9], -99.0);
  const auto& calls = host().calls;
  ASSERT_EQ(calls.size(), 6u);
  for (const auto& call : calls) EXPECT_EQ(call.service, "HOST_VAP_ENTHALPY");
  EXPECT_EQ(calls[4].p, 2e5 + 200);
  EXPECT_EQ(calls[5].request, 2);
  // The perturbed compositions are gone at the end; the scratch vector holds the base composition
  // again.
  EXPECT_EQ(c.scratch, normalised({0.3, 0.5, 0.7}));
  EXPECT_EQ(std::vector<int64_t>(c.out, c.out + 3), (std::vector<int64_t>{5, 8, 9}));
  EXPECT_EQ(c.eq, 3);
  EXPECT_EQ(c.nz, 9);
}

TEST_F(TwoPhaseJacobian, EnthalpyFlowRowWithoutFlowUsesThePureComponents) {
  // The mixture enthalpy 5 and derivative 3 are decoys: with zero flow neither may reach the row.
  // Only values[1] varies with the component number, so components 4, 5, 6 must give 400, 500,
  // 600.
  host().reply = [](const refhost::ServiceCall& call) {
    refhost::Reply r;
    r.value = 5.0, r.derivative = 3.0;
    r.values.assign(10, 0.0);
    r.values[1] = 100.0 * static_cast<double>(call.component);
    return r;
  };
  EnthalpyCall c;
  c.phase = 2;
  c.x[0] = c.x[1] = c.x[2] = 0.0;
  c.run();
  // The pressure and temperature entries carry the total flow as a factor and are therefore
  // exactly 0.
  EXPECT_EQ(std::vector<double>(c.values.begin() + 4, c.values.begin() + 9),
            (std::vector<double>{400, 500, 600, 0, 0}));
  const auto& calls = host().calls;
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].service, "HOST_LIQ_ENTHALPY");
  EXPECT_EQ(calls[0].x, c.fallback);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(calls[static_cast<size_t>(i)].service, "HOST_LIQ_THERMO");
    EXPECT_EQ(calls[static_cast<size_t>(i)].flags, (std::array<int64_t, 5>{0, 1, 0, 0, 0}));
  }
  EXPECT_EQ(calls[4].x, c.fallback);
  // A tiny positive sum takes the difference branch.
  host().clear();
  c.x = {1e-16, 0, 0, 2e5, 350};
  c.run();
  EXPECT_EQ(host().calls[1].service, "HOST_LIQ_ENTHALPY");
}

TEST_F(TwoPhaseJacobian, EnthalpyFailureMessageOfEachPhase) {
  host().constant.error = 2;
  HOST_GLOBALS[8 - 1] = 42;  // apart from the level 4
  EnthalpyCall c;
  c.nc = 1;
  c.run();
  c.phase = 2;
  c.run();
  // Each run makes four host calls with NC = 1 (base, one flow, pressure, temperature), so
  // messages 0 to 3 are the vapour's and 4 to 7 the liquid's.
  ASSERT_EQ(refhost::diag_messages().size(), 8u);
  EXPECT_EQ(refhost::diag_checks()[0].id, "QEV_DENT");
  for (const auto& check : refhost::diag_checks()) {
    EXPECT_TRUE(check.blank_tails);
    EXPECT_EQ(std::vector<int64_t>(check.args, check.args + 7),
              (std::vector<int64_t>{2, 1, 4, 42, 0, 0, 2}));
  }
  EXPECT_EQ(refhost::diag_messages()[0],
            (std::vector<std::string>{"      ERROR IN VAPOR ENTHALPY EVALUATION.  CONDITIONS",
                                      "      ARE TEMP =   350.00    , PRES =  0.20000E+06. ENTHALPY",
                                      "      DERIVATIVES PASSED TO SOLVER WILL NOT BE ACCURATE."}));
  EXPECT_EQ(refhost::diag_messages()[2][1],
            "      ARE TEMP =   350.00    , PRES =  0.20020E+06. ENTHALPY");
  EXPECT_EQ(refhost::diag_messages()[4][0],
            "      ERROR IN LIQUID ENTHALPY EVALUATION.  CONDITIONS");
}

// ---- the whole Jacobian against differences of the residuals --------------

std::vector<double> residuals(TwoPhaseBlock& b) {
  b.call(4);
  return std::vector<double>(b.res.begin() + b.eq0, b.res.begin() + b.eq0 + b.equations());
}

// Every entry of the Jacobian against central differences of the residuals
// (forward ones from a variable at 0, where the enthalpy flows are one-sided),
// and every column of the pattern zero outside its listed rows.
void expect_jacobian_matches_residuals(TwoPhaseBlock& b, double rel, const std::string& what) {
  b.call(2);
  b.call(5);
  std::map<std::pair<int64_t, int64_t>, double> jac;
  std::set<int64_t> columns;
  std::vector<double> row_size(static_cast<size_t>(b.equations() + 1), 0.0);
  for (int64_t k = 1; k <= b.nonzeros(); ++k) {
    // Entries that share a row and column are added, because the difference quotient of that
    // column sees their sum.
    jac[{b.row(k) - b.eq0, b.col(k)}] += b.value(k);
    columns.insert(b.col(k));
    double& m = row_size[static_cast<size_t>(b.row(k) - b.eq0)];
    m = std::max(m, std::fabs(b.value(k)));
  }
  // Upper bound of the regularising term: its exponential is at most 1 when the exponent's parts
  // are not negative, leaving 0.001 pert times the larger of the variable and its unit scale.
  const double regularisation =
      0.001 * b.pert * std::max({std::fabs(b.PHI()), std::fabs(b.VF()), 1.0});
  const std::vector<double> base = residuals(b);
  for (int64_t col : columns) {
    // One variable at a time is moved and then put back, so the columns stay independent. The step
    // is 1e-6 relative for large variables, for example 0.1 at 1e5, and 1e-6 absolute below 1.
    const double x0 = b.at(col);
    const double h = 1e-6 * std::max(std::fabs(x0), 1.0);
    b.at(col) = x0 + h;
    const std::vector<double> up = residuals(b);
    std::vector<double> down = base;
    double span = h;
    if (x0 != 0.0) {
      b.at(col) = x0 - h;
      down = residuals(b);
      span = 2 * h;
    }
    b.at(col) = x0;
    for (int64_t r = 1; r <= b.equations(); ++r) {
      const double fd = (up[static_cast<size_t>(r - 1)] - down[static_cast<size_t>(r - 1)]) / span;
      const auto it = jac.find({r, col});
      // An entry absent from the pattern counts as zero, so a residual that does react to this
      // column fails here and reveals the gap.
      const double an = it == jac.end() ? 0.0 : it->second;
      // The second part follows the largest entry of the row: rounding in a residual built from
      // large terms hides small derivatives in the same row.
      double tol = rel * std::max(std::fabs(fd), std::fabs(an)) +
                   1e-7 * std::max(row_size[static_cast<size_t>(r)], 1.0);
      // The complementarity rows carry the regularising terms on top, at
      // most a * max(|PHI|, |VF|, their scales) with unit scales.
      if (r == 4 * b.nc + 5 || r == 4 * b.nc + 6) tol += regularisation;
      EXPECT_NEAR(an, fd, tol) << what << ": row " << r << ", column " << col
                               << (it == jac.end() ? " (not in the pattern)" : "");
    }
  }
}

TEST_F(TwoPhaseJacobian, AgreesWithDifferencesOfTheResidualsOnASmoothModel) {
  host().reply = &SmoothModel::answer;
  host().record = false;
  // NC = 0 keeps only the rows that do not belong to a component, and 8 goes beyond the sizes used
  // elsewhere in these tests. The one-phase sides exercise the zero-flow branch.
  for (int64_t nc : {0, 1, 3, 8}) {
    for (Side side : {Side::two_phase, Side::all_liquid, Side::all_vapour}) {
      TwoPhaseBlock b = smooth_state(nc, side);
      expect_jacobian_matches_residuals(
          b, 1e-4, "NC " + std::to_string(nc) + " side " + std::to_string(static_cast<int>(side)));
    }
  }
}

TEST_F(TwoPhaseJacobian, HostCallsPerJacobianAndNoAllocation) {
  host().reply = &SmoothModel::answer;
  TwoPhaseBlock b = smooth_state(3, Side::all_liquid);  // no vapour flow
  b.call(5);
  int64_t kvalues = 0, vap = 0, liq = 0, pure_vap = 0;
  for (const auto& c : host().calls) {
    kvalues += c.service == "HOST_KVALUES";
    vap += c.service == "HOST_VAP_ENTHALPY";
    liq += c.service == "HOST_LIQ_ENTHALPY";
    pure_vap += c.service == "HOST_VAP_THERMO";
  }
  // One base call, three perturbations each of F, R and K, then pressure and temperature: 12 in
  // all. For the liquid the three flow perturbations bring the count to 6, while the vapour has
  // pure-component calls in their place.
  EXPECT_EQ(kvalues, 3 * 3 + 3);
  EXPECT_EQ(vap, 3);  // base, pressure, temperature: the flows are zero
  EXPECT_EQ(pure_vap, 3);
  EXPECT_EQ(liq, 3 + 3);
  // The work vectors end at the K-value routine's base compositions.
  const refhost::ServiceCall& base = host().calls[0];
  EXPECT_EQ(b.ywork, base.y);
  EXPECT_EQ(b.xwork, base.x);
  EXPECT_EQ(b.values[static_cast<size_t>(b.nz0 + b.nonzeros())], -99.0);

  // The host falls back to its constant answer and stops recording, so that its own bookkeeping
  // does not enter the allocation count.
  host().reply = nullptr;
  host().record = false;
  host().constant.value = 1.5;
  qevtest::AllocationScope scope;
  for (int64_t mode : {4, 5}) b.call(mode);
  EXPECT_EQ(scope.count(), 0);
}

}  // namespace
