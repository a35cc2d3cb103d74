// Scale factors, scaling transforms and bounds of the two-phase flash block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/smooth_host.h"
#include "support/two_phase_block.h"

namespace {

using qevtest::TwoPhaseBlock;

// Distinct primes, so a product or quotient with the wrong setting gives a different number. The
// fourth setting, 13, appears in no expected value.
constexpr double S1 = 2, S2 = 3, S3 = 5, S5 = 7, S6 = 11;

// SetUp runs the base class first and then writes the six settings, so the tests can spell out the
// expected scales from S1 to S6; two tests replace some of the settings.
class TwoPhaseScaling : public qevtest::RefHostTest {
 protected:
  void SetUp() override {
    RefHostTest::SetUp();
    HOST_SCALE_SETTINGS[0] = S1, HOST_SCALE_SETTINGS[1] = S2, HOST_SCALE_SETTINGS[2] = S3;
    HOST_SCALE_SETTINGS[3] = 13, HOST_SCALE_SETTINGS[4] = S5, HOST_SCALE_SETTINGS[5] = S6;
  }
  static TwoPhaseBlock block(int64_t nc, std::vector<int64_t> in, int64_t lv0 = 200) {
    TwoPhaseBlock b(nc, lv0, 50);
    std::copy(in.begin(), in.end(), b.idx);
    b.dim();
    return b;
  }
  // One of the direct operations on b's nine indices from counter lv0.
  using Direct = void (*)(const int64_t*, const void*, const int64_t*, const int64_t*,
                          const int64_t*, const int64_t*, const int64_t*, const int64_t*,
                          const int64_t*, const int64_t*, const int64_t*, int64_t*, double*);
  // The operation advances the counter it is given, so it gets a copy of lv0 and every call starts
  // from the same position. The returned value is the last local's position.
  static int64_t direct(Direct op, TwoPhaseBlock& b, std::vector<double>& v) {
    int64_t lv = b.lv0;
    op(&b.nc, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3], &b.idx[4], &b.idx[5],
       &b.idx[6], &b.idx[7], &b.idx[8], &lv, v.data());
    return lv;
  }
  static std::vector<double> from(const std::vector<double>& v, int64_t first, size_t n) {
    return std::vector<double>(v.begin() + first - 1, v.begin() + first - 1 + static_cast<int64_t>(n));
  }
};

const std::vector<int64_t> kAllLocal(9, 0);

// For NC = 3 with everything local the 22 entries are T, VF, Q, six member flows, V, L, HV, HL,
// PHI, three K-values, three denominators, U and W. K-values get S6 and denominators its
// reciprocal.
TEST_F(TwoPhaseScaling, VariableScalesOfTheLocals) {
  struct Case {
    const char* what;
    int64_t nc;
    std::vector<int64_t> in;
    std::vector<double> scales;  // positions 201 on
  } cases[] = {
      {"all local", 3, kAllLocal,
       {S2, 1, S3 * S1, S1, S1, S1, S1, S1, S1, S1, S1, S3 * S1, S3 * S1, S1, S6, S6, S6,
        1 / S6, 1 / S6, 1 / S6, S1, S1}},
      {"groups last", 3, {0, 0, 0, 0, 0, 5, 6, 7, 8},
       {S2, 1, S3 * S1, S1, S1, S1, S1, S1, S1, S1, S6, S6, S6, 1 / S6, 1 / S6, 1 / S6, S1, S1}},
      {"host group, local single after it", 2, {5, 6, 7, 8, 9, 0, 10, 11, 12},
       {S1, S1, S6, S6, 1 / S6, 1 / S6, S1, S1}},
      {"NC = 0", 0, kAllLocal, {S2, 1, S3 * S1, S1, S1, S3 * S1, S3 * S1, S1, S1, S1}},
  };
  for (const Case& c : cases) {
    TwoPhaseBlock b = block(c.nc, c.in);
    std::vector<double> scales(300, -1.0);
    const int64_t lv = direct(&QEV_2FLXSCL, b, scales);
    EXPECT_EQ(from(scales, 201, c.scales.size()), c.scales) << c.what;
    EXPECT_EQ(scales[static_cast<size_t>(200 + c.scales.size())], -1.0) << c.what;
    EXPECT_EQ(scales[4], -1.0) << c.what << ": a host position";
    EXPECT_EQ(lv, 200 + static_cast<int64_t>(c.scales.size())) << c.what;
    EXPECT_EQ(direct(&QEV_2FLXSCL, b, scales), lv) << c.what << ": a second call";
  }
}

TEST_F(TwoPhaseScaling, EquationScales) {
  struct Case {
    int64_t nc;
    // Row order: NC K-value rows, NC denominator rows, 2 NC phase rows and six single rows with
    // S1, then the three enthalpy rows with S3 * S1. For NC = 3 that is 3 + 3 + 6 + 6 + 3 = 21.
    std::vector<double> scales;
  } cases[] = {
      {3, {S6, S6, S6, 1 / S6, 1 / S6, 1 / S6, S1, S1, S1, S1, S1, S1, S1, S1, S1, S1, S1, S1,
           S3 * S1, S3 * S1, S3 * S1}},
      {0, {S1, S1, S1, S1, S1, S1, S3 * S1, S3 * S1, S3 * S1}},
  };
  for (const Case& c : cases) {
    std::vector<double> e(80, -1.0);
    int64_t eq = 50;
    QEV_2FLRSCL(&c.nc, nullptr, &eq, e.data());
    EXPECT_EQ(from(e, 51, c.scales.size()), c.scales);
    EXPECT_EQ(eq, 50 + static_cast<int64_t>(c.scales.size()));
    EXPECT_EQ(e[49], -1.0);
    EXPECT_EQ(e[static_cast<size_t>(eq)], -1.0);
  }
}

TEST_F(TwoPhaseScaling, VariableTransformsRoundTrip) {
  TwoPhaseBlock b = block(3, kAllLocal);
  std::vector<double> x(300);
  // No value at positions 201 to 222 is zero, so a missing factor shows: the first is 0.37 * 200 -
  // 13.1 = 60.9.
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.37 * static_cast<double>(i) - 13.1;
  const std::vector<double> original = x;
  EXPECT_EQ(direct(&QEV_2FLSCLX, b, x), 222);
  const double f[] = {S2, 1, S3 * S1, S1, S1, S1, S1, S1, S1, S1, S1, S3 * S1, S3 * S1, S1,
                      S6, S6, S6};
  for (int64_t k = 201; k <= 217; ++k) {
    EXPECT_EQ(x[k - 1], original[k - 1] / f[k - 201]) << "position " << k;
  }
  // The denominators' scale is 1 / S6, applied as a multiplication by S6. Dividing by the rounded
  // reciprocal could differ in the last bit and fail the exact comparison.
  for (int64_t k = 218; k <= 220; ++k) EXPECT_EQ(x[k - 1], original[k - 1] * S6);
  EXPECT_EQ(x[221 - 1], original[220] / S1);
  EXPECT_EQ(direct(&QEV_2FLUNSX, b, x), 222);
  for (size_t i = 0; i < x.size(); ++i) {
    // Dividing and multiplying back may lose the last bit, hence the tolerance for the locals;
    // everything outside 201 to 222 must come back bit for bit.
    if (i + 1 >= 201 && i + 1 <= 222) {
      EXPECT_NEAR(x[i], original[i], 1e-15 * std::fabs(original[i]));
    } else {
      EXPECT_EQ(std::memcmp(&x[i], &original[i], sizeof(double)), 0) << "position " << i + 1;
    }
  }
}

TEST_F(TwoPhaseScaling, ResidualTransformsRoundTrip) {
  const int64_t nc = 1;
  std::vector<double> r(70);
  for (size_t i = 0; i < r.size(); ++i) r[i] = 1.7 * static_cast<double>(i) + 0.3;
  const std::vector<double> original = r;
  int64_t eq = 50;
  QEV_2FLSCLR(&nc, nullptr, &eq, r.data());
  EXPECT_EQ(eq, 63);
  // Row 52 is the single denominator row; its 0 is never used as a divisor, since the loop
  // multiplies that row by S6 instead.
  const double f[] = {S6, 0, S1, S1, S1, S1, S1, S1, S1, S1, S3 * S1, S3 * S1, S3 * S1};
  for (int64_t k = 51; k <= 63; ++k) {
    const double expect = k == 52 ? original[k - 1] * S6 : original[k - 1] / f[k - 51];
    EXPECT_EQ(r[k - 1], expect) << "row " << k;
  }
  EXPECT_EQ(r[49], original[49]);
  EXPECT_EQ(r[63], original[63]);
  eq = 50;
  QEV_2FLUNSR(&nc, nullptr, &eq, r.data());
  EXPECT_EQ(eq, 63);
  // The tolerance is relative to original[i] without an absolute value, which works because all of
  // r is positive, from 0.3 upwards.
  for (size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], original[i], 1e-15 * original[i]);
}

TEST_F(TwoPhaseScaling, JacobianScalingReadsColumnsFromTheScaleVector) {
  TwoPhaseBlock b = block(3, kAllLocal, 40);
  std::vector<double> scales(300, 1.0);
  direct(&QEV_2FLXSCL, b, scales);
  // QEV_2FLXSCL fills only the locals, so the feed, enthalpy and pressure columns get their scales
  // by hand: 0.5, 1, 1.5, 17 and 19.
  for (int64_t k = 1; k <= 3; ++k) scales[k - 1] = 0.5 * static_cast<double>(k);  // feed
  scales[b.hf - 1] = 17, scales[b.p - 1] = 19;  // a host pressure scale other than S5
  b.scales = scales;
  // The rows and columns come from mode 2. The values are then all set to 1, so that each ends up
  // as its bare factor, column scale over row scale.
  b.call(2);
  std::fill(b.values.begin(), b.values.end(), 1.0);
  int64_t eq = b.eq0, lv = b.lv0, nz = b.nz0;
  QEV_2FLSCLJ(&b.nc, &b.f1, &b.hf, &b.p, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3],
              &b.idx[4], &b.idx[5], &b.idx[6], &b.idx[7], &b.idx[8], scales.data(), &eq, &lv,
              &nz, b.values.data());
  EXPECT_EQ(eq, b.eq0 + 21);
  EXPECT_EQ(lv, b.last_local());
  EXPECT_EQ(nz, b.nz0 + b.nonzeros());
  // Rows 4 to 6 divide by 1 / S6: an entry in a K column, whose scale is 11, becomes 11 * 11 = 121
  // there, while the same column in rows 1 to 3 gives 1.
  auto row_factor = [&](int64_t r) {
    if (r <= 3) return S6;
    if (r <= 6) return 1 / S6;
    if (r >= 19) return S3 * S1;
    return S1;
  };
  for (int64_t k = 1; k <= b.nonzeros(); ++k) {
    const int64_t r = b.row(k) - b.eq0;
    EXPECT_NEAR(b.value(k), scales[b.col(k) - 1] / row_factor(r), 1e-15 * b.value(k))
        << "non-zero " << k;
    // The pressure column must show the 19 from the vector, not the host setting S5 = 7.
    if (b.col(k) == b.p) {
      EXPECT_NEAR(b.value(k), 19.0 / row_factor(r), 1e-15);
    }
  }
  EXPECT_EQ(b.values[static_cast<size_t>(b.nz0 - 1)], 1.0);
  // PHIFRES is divided by the scale at PHI's position, whatever it holds.
  std::fill(b.values.begin(), b.values.end(), 1.0);
  scales[b.pos_phi() - 1] = 4;
  eq = b.eq0, lv = b.lv0, nz = b.nz0;
  QEV_2FLSCLJ(&b.nc, &b.f1, &b.hf, &b.p, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3],
              &b.idx[4], &b.idx[5], &b.idx[6], &b.idx[7], &b.idx[8], scales.data(), &eq, &lv,
              &nz, b.values.data());
  for (int64_t k = 1; k <= b.nonzeros(); ++k) {
    if (b.row(k) - b.eq0 == 15) {
      EXPECT_EQ(b.value(k), scales[b.col(k) - 1] / 4) << k;
    }
  }
}

// The scaled Jacobian from SCLJ is the Jacobian of the scaled residual
// function SCLR(RES(UNSX(xs))) by the scaled variables.
TEST_F(TwoPhaseScaling, ScaledJacobianIsTheJacobianOfTheScaledSystem) {
  HOST_SCALE_SETTINGS[0] = 2, HOST_SCALE_SETTINGS[1] = 100, HOST_SCALE_SETTINGS[2] = 1e7;
  HOST_SCALE_SETTINGS[4] = 1e5, HOST_SCALE_SETTINGS[5] = 3;
  host().reply = &qevtest::SmoothModel::answer;
  // Each non-zero below takes two residual evaluations, each with calls to the host, so these are
  // not recorded.
  host().record = false;
  TwoPhaseBlock b(3, 40);
  b.pert = 1e-3;
  b.dim();
  b.T() = 320, b.P() = 1.5e5, b.HF() = -2e6, b.Q() = 1e5, b.VF() = 0.4;
  for (int64_t i = 1; i <= 3; ++i) {
    b.F(i) = 0.5 + 0.25 * static_cast<double>(i);
    b.K(i) = qevtest::SmoothModel::k(i, 320, 1.5e5, 0.1, 0.1);
    // R and the member flows follow from K at VF = 0.4, but the point as a whole need not solve
    // the block: the derivatives can be compared away from a solution too.
    b.R(i) = 1.0 / (1.0 + 0.4 * (b.K(i) - 1.0));
    b.Vi(i) = 0.4 * b.K(i) * b.R(i) * b.F(i), b.Li(i) = 0.6 * b.R(i) * b.F(i);
  }
  b.V() = 1.0, b.L() = 2.0, b.PHI() = 0.01, b.HV() = 2e7, b.HL() = -3e6;
  // Host scales for the host variables, the block's own for its locals.
  for (int64_t k = 1; k <= 3; ++k) b.scales[k - 1] = 2;
  b.scales[b.hf - 1] = 1e7, b.scales[b.p - 1] = 1e5;
  int64_t lv = b.lv0;
  QEV_2FLXSCL(&b.nc, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3], &b.idx[4], &b.idx[5],
              &b.idx[6], &b.idx[7], &b.idx[8], &lv, b.scales.data());
  // Mode 2 gives the rows and columns, mode 5 the values on them. The scaled result is copied
  // further down, as the residual calls that follow reuse b.
  b.call(2);
  b.call(5);
  int64_t eq = b.eq0, nz = b.nz0;
  lv = b.lv0;
  QEV_2FLSCLJ(&b.nc, &b.f1, &b.hf, &b.p, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3],
              &b.idx[4], &b.idx[5], &b.idx[6], &b.idx[7], &b.idx[8], b.scales.data(), &eq, &lv,
              &nz, b.values.data());
  const std::vector<double> scaled_jacobian = b.values;

  // Scaled residuals at scaled variables: host variables scaled by the
  // host (here by their scale entries), locals by UNSX.
  const std::vector<double> x_physical = b.x;
  // Takes scaled variables to scaled residuals: unscale b.x, run mode 4, scale b.res. It
  // overwrites b.x as a whole on every call, so no perturbation carries over to the next.
  auto scaled_residuals = [&](const std::vector<double>& xs) {
    b.x = xs;
    // Positions 1 to b.p are the host's; the locals behind them stay scaled until QEV_2FLUNSX
    // runs.
    for (int64_t k = 1; k <= b.p; ++k) b.x[k - 1] = xs[k - 1] * b.scales[k - 1];
    int64_t l = b.lv0;
    QEV_2FLUNSX(&b.nc, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3], &b.idx[4],
                &b.idx[5], &b.idx[6], &b.idx[7], &b.idx[8], &l, b.x.data());
    b.call(4);
    int64_t e = b.eq0;
    QEV_2FLSCLR(&b.nc, nullptr, &e, b.res.data());
    return std::vector<double>(b.res.begin() + b.eq0, b.res.begin() + b.eq0 + b.equations());
  };
  std::vector<double> xs = x_physical;
  for (int64_t k = 1; k <= b.p; ++k) xs[k - 1] = x_physical[k - 1] / b.scales[k - 1];
  {
    // QEV_2FLSCLX works in place, so it gets a copy. Only positions after b.p are taken over from
    // it, as the host part was scaled above.
    std::vector<double> tmp = x_physical;
    int64_t l = b.lv0;
    QEV_2FLSCLX(&b.nc, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3], &b.idx[4], &b.idx[5],
                &b.idx[6], &b.idx[7], &b.idx[8], &l, tmp.data());
    for (size_t k = static_cast<size_t>(b.p); k < xs.size(); ++k) xs[k] = tmp[k];
  }
  // Non-zeros are compared one by one, not summed, which works only if no pair of row and column
  // appears twice.
  for (int64_t k = 1; k <= b.nonzeros(); ++k) {
    const int64_t col = b.col(k);
    const int64_t r = b.row(k) - b.eq0;
    // The step is 1e-6 of the scaled value but at least 1e-6, so a variable near zero, such as PHI
    // = 0.01, still moves enough.
    const double h = 1e-6 * std::max(std::fabs(xs[col - 1]), 1.0);
    std::vector<double> up = xs, down = xs;
    up[col - 1] += h, down[col - 1] -= h;
    const double fd = (scaled_residuals(up)[r - 1] - scaled_residuals(down)[r - 1]) / (2 * h);
    const double an = scaled_jacobian[static_cast<size_t>(b.nz0 + k - 1)];
    const double reg = (r == 17 || r == 18) ? 1e-6 : 0.0;  // complementarity terms
    EXPECT_NEAR(an, fd, 1e-4 * std::max(std::fabs(fd), 1e-3) + reg)
        << "row " << r << ", column " << col;
  }
}

TEST_F(TwoPhaseScaling, BoundsFromTheInitialisedValues) {
  HOST_SCALE_SETTINGS[0] = 2, HOST_SCALE_SETTINGS[2] = 5;
  struct Case {
    const char* what;
    // K-values and denominators share one triple per group, taken from the largest member: 7 gives
    // 7000 and 700, 3.4 gives 3400 and 1700. In the second case the largest is below 1, and 1
    // takes its place.
    std::vector<double> k, r;
    // The duty bounds are 5 and 0.5 times |HF| = 40. In the second case, where |HF| is 1, the same
    // factors apply to 5, the value of the third setting here.
    double hf, q;
    double k_bounds[3], r_bounds[3], q_bounds[3];
  } cases[] = {
      {"the example", {2.5, 0.5, 7.0}, {1.6, 0.8, 3.4}, -40, 3, {7000, 0, 700}, {3400, 0, 1700},
       {200, -200, 20}},
      {"small K and negative R", {0.3, 0.3, 0.3}, {-1, -2, -3}, 1, -2, {1000, 0, 100},
       {1000, 0, 500}, {25, -25, 2.5}},
  };
  for (const Case& c : cases) {
    TwoPhaseBlock b = block(3, kAllLocal);
    b.F(1) = 10, b.F(2) = 20, b.F(3) = 30, b.T() = 350, b.HF() = c.hf, b.Q() = c.q;
    for (int64_t i = 1; i <= 3; ++i) b.K(i) = c.k[i - 1], b.R(i) = c.r[i - 1];
    int64_t lv = 200;
    QEV_2FLXBND(&b.nc, nullptr, &b.f1, &b.hf, nullptr, &b.idx[0], &b.idx[1], &b.idx[2],
                &b.idx[3], &b.idx[4], &b.idx[5], &b.idx[6], &b.idx[7], &b.idx[8], b.x.data(), &lv,
                b.upper.data(), b.lower.data(), b.step.data());
    EXPECT_EQ(lv, 222);
    auto bounds = [&](int64_t pos) {
      return std::vector<double>{b.upper[pos - 1], b.lower[pos - 1], b.step[pos - 1]};
    };
    using V = std::vector<double>;
    // The temperature of 350 times 1.5, 0.5 and 0.15.
    EXPECT_EQ(bounds(201), (V{525, 175, 52.5})) << c.what;
    EXPECT_EQ(bounds(202), (V{1, 0, 1})) << c.what;
    EXPECT_EQ(bounds(203), V(c.q_bounds, c.q_bounds + 3)) << c.what;
    // The eight flow positions are three vapour and three liquid members, V and L. Each gets 1000
    // and 0.5 times the feed sum of 60.
    for (int64_t pos = 204; pos <= 211; ++pos) EXPECT_EQ(bounds(pos), (V{60000, 0, 30})) << pos;
    EXPECT_EQ(bounds(212), (V{10000, -10000, 1})) << c.what;
    EXPECT_EQ(bounds(213), (V{10000, -10000, 1})) << c.what;
    EXPECT_EQ(bounds(214), (V{1000, -1000, 1})) << c.what;
    for (int64_t pos = 215; pos <= 217; ++pos) EXPECT_EQ(bounds(pos), V(c.k_bounds, c.k_bounds + 3));
    for (int64_t pos = 218; pos <= 220; ++pos) EXPECT_EQ(bounds(pos), V(c.r_bounds, c.r_bounds + 3));
    EXPECT_EQ(bounds(221), (V{1000, 0, 1})) << c.what;
    EXPECT_EQ(bounds(222), (V{1000, 0, 1})) << c.what;
    EXPECT_EQ(bounds(223), (V{-7, -7, -7})) << c.what;
  }
  // Temperature and duty as host variables keep the host's bounds; zero
  // feed gives the flows the upper bound S1 and the step 0.
  TwoPhaseBlock b = block(3, {30, 0, 31, 0, 0, 0, 0, 0, 0});
  int64_t lv = 200;
  QEV_2FLXBND(&b.nc, nullptr, &b.f1, &b.hf, nullptr, &b.idx[0], &b.idx[1], &b.idx[2], &b.idx[3],
              &b.idx[4], &b.idx[5], &b.idx[6], &b.idx[7], &b.idx[8], b.x.data(), &lv,
              b.upper.data(), b.lower.data(), b.step.data());
  EXPECT_EQ(b.upper[29], -7.0);
  EXPECT_EQ(b.upper[30], -7.0);
  EXPECT_EQ(b.upper[200], 1.0);  // VF first now
  EXPECT_EQ(b.upper[201], 2.0);
  EXPECT_EQ(b.step[201], 0.0);
  EXPECT_EQ(lv, 220);

  // Non-finite values reach the bounds they enter.
  TwoPhaseBlock nan_block = block(3, kAllLocal);
  nan_block.HF() = std::nan("");
  // The NaN sits in the middle component. A running maximum by plain comparison can drop a NaN
  // when another number follows, and the group's bound must still be NaN.
  nan_block.K(2) = std::nan("");
  lv = 200;
  QEV_2FLXBND(&nan_block.nc, nullptr, &nan_block.f1, &nan_block.hf, nullptr, &nan_block.idx[0],
              &nan_block.idx[1], &nan_block.idx[2], &nan_block.idx[3], &nan_block.idx[4],
              &nan_block.idx[5], &nan_block.idx[6], &nan_block.idx[7], &nan_block.idx[8],
              nan_block.x.data(), &lv, nan_block.upper.data(), nan_block.lower.data(),
              nan_block.step.data());
  EXPECT_TRUE(std::isnan(nan_block.upper[202])) << "duty";
  EXPECT_TRUE(std::isnan(nan_block.upper[214])) << "K-values";
  EXPECT_EQ(nan_block.upper[217], 1000.0) << "denominators";
}

}  // namespace
