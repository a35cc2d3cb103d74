// The molecular-weight block through its dispatcher and its operations.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "qev/qev.h"
#include "support/allocation_counter.h"
#include "support/refhost_fixture.h"

namespace {

// Three distinct weights make a swapped component visible. With raw fractions (0.2, 0.3) the
// normalised weights are 0.4 and 0.6, so the average of the first two is 26.431228.
constexpr double kWater = 18.01528, kMethanol = 32.04186, kEthanol = 46.06844;

// Runs the block against weights registered in the reference host, with each buffer prefilled with
// a marker so that a test can tell a written cell from an untouched one. The registration in SetUp
// has to come before a run, because the residual and Jacobian tests expect exactly these values
// back for component numbers 1 to 3.
class MolecularWeight : public qevtest::RefHostTest {
 protected:
  void SetUp() override {
    RefHostTest::SetUp();
    refhost::set_molecular_weight(1, kWater);
    refhost::set_molecular_weight(2, kMethanol);
    refhost::set_molecular_weight(3, kEthanol);
    qevtest::set_block_id("B1");
  }

  // Runs one dispatcher mode from counters (eq, lv, nz) = (4, 77, 10).
  struct Out {
    // Starting from non-zero counters shows that output is placed relative to them: the block's
    // equation is row 5 (index 4) and its first non-zero is entry 11 (index 10).
    int64_t eq = 4, lv = 77, nz = 10;
    std::vector<int64_t> names = std::vector<int64_t>(8 * 8, 0x1111111111111111);
    std::vector<int64_t> rows = std::vector<int64_t>(20, -9), cols = std::vector<int64_t>(20, -9);
    std::vector<double> res = std::vector<double>(8, 99.0), val = std::vector<double>(20, 99.0);
    // 0.25 is a usable composition value as well as a marker, so a run that leaves the work vector
    // alone still gives a predictable residual.
    std::vector<double> work = std::vector<double>(4, 0.25);
  };
  Out run(int64_t mode, std::vector<double> x, double m = 30.0, int64_t nw = 8) {
    Out o;
    const int64_t nc = static_cast<int64_t>(x.size());
    // Room for three components, so x must not hold more than three entries.
    const int64_t comps[3] = {1, 2, 3};
    // Positions in the host's variable vector: the composition starts at 21 and the average is at
    // 40. They show up as column numbers in the sparsity test.
    const int64_t xi = 21, mi = 40;
    QEV_MWSET(&nc, comps, x.data(), &m, &xi, &mi, &nw, &mode, &o.eq, &o.lv, &o.nz,
              o.work.data(), nullptr, nullptr, o.names.data(), o.rows.data(),
              o.cols.data(), o.res.data(), o.val.data());
    return o;
  }
};

TEST_F(MolecularWeight, EveryModeMovesTheCountersAlike) {
  for (int64_t nc : {0, 1, 3}) {
    for (int64_t mode = 0; mode <= 4; ++mode) {
      const Out o = run(mode, std::vector<double>(nc, 0.3));
      EXPECT_EQ(o.eq, 5) << "mode " << mode;
      EXPECT_EQ(o.lv, 77) << "mode " << mode;
      EXPECT_EQ(o.nz, 10 + nc + 1) << "mode " << mode;
    }
  }
}

TEST_F(MolecularWeight, OtherModesChangeNothing) {
  for (int64_t mode : {5, -1, 1000}) {
    const Out o = run(mode, {0.2, 0.3});
    const Out fresh;
    EXPECT_EQ(o.eq, 4);
    EXPECT_EQ(o.nz, 10);
    EXPECT_EQ(o.names, fresh.names);
    EXPECT_EQ(o.rows, fresh.rows);
    EXPECT_EQ(o.res, fresh.res);
    EXPECT_EQ(o.val, fresh.val);
    EXPECT_EQ(o.work, fresh.work);
  }
}

TEST_F(MolecularWeight, SparsityIsCompositionThenAverage) {
  const Out o = run(2, {0.2, 0.3, 0.5});
  // k is the 1-based entry number, hence the k - 1. Three components and the average make four
  // entries, 11 to 14, and the cell after them must keep its -9.
  for (int k = 11; k <= 14; ++k) EXPECT_EQ(o.rows[k - 1], 5);
  EXPECT_EQ(o.cols[10], 21);
  EXPECT_EQ(o.cols[11], 22);
  EXPECT_EQ(o.cols[12], 23);
  EXPECT_EQ(o.cols[13], 40);
  EXPECT_EQ(o.rows[14], -9);
  const Out none = run(2, {});
  EXPECT_EQ(none.rows[10], 5);
  EXPECT_EQ(none.cols[10], 40);
}

TEST_F(MolecularWeight, ResidualAndJacobianOnANormalisedComposition) {
  const Out r = run(3, {0.2, 0.3});
  // The fractions are divided by their sum: 0.2 / 0.5 = 0.4 and 0.3 / 0.5 = 0.6.
  EXPECT_DOUBLE_EQ(r.work[0], 0.4);
  EXPECT_DOUBLE_EQ(r.work[1], 0.6);
  const double a = 0.4 * kWater + 0.6 * kMethanol;
  EXPECT_DOUBLE_EQ(r.res[4], a - 30.0);
  const Out j = run(4, {0.2, 0.3});
  // The quotient rule on sum(x M) / sum(x) gives (M - a) / sum(x), here (18.01528 - 26.431228) /
  // 0.5 = -16.831896 for the first component.
  EXPECT_DOUBLE_EQ(j.val[10], (kWater - a) / 0.5);
  EXPECT_DOUBLE_EQ(j.val[11], (kMethanol - a) / 0.5);
  EXPECT_EQ(j.val[12], -1.0);
}

TEST_F(MolecularWeight, NegativeEntriesCountByMagnitudeButKeepTheirSign) {
  // The divisor is the sum of magnitudes, 0.2 + 0.6 = 0.8, so the first weight is -0.2 / 0.8 =
  // -0.25 and the weights add up to 0.5, not 1.
  const Out r = run(3, {-0.2, 0.6});
  EXPECT_DOUBLE_EQ(r.work[0], -0.25);
  EXPECT_DOUBLE_EQ(r.work[1], 0.75);
  const double a = -0.25 * kWater + 0.75 * kMethanol;
  EXPECT_DOUBLE_EQ(r.res[4], a - 30.0);
  const Out j = run(4, {-0.2, 0.6});
  EXPECT_NEAR(j.val[10], (kWater - a) / 0.8, 1e-13);
}

TEST_F(MolecularWeight, AnalyticJacobianMatchesDifferencesOfTheResidual) {
  const std::vector<double> x = {0.2, 0.3, 0.1};
  const Out j = run(4, x);
  for (size_t i = 0; i < x.size(); ++i) {
    const double h = 1e-6;
    std::vector<double> up = x, down = x;
    up[i] += h;
    down[i] -= h;
    // Central difference through the whole residual operation, so the renormalisation after the
    // step is part of the derivative being checked.
    const double fd = (run(3, up).res[4] - run(3, down).res[4]) / (2 * h);
    EXPECT_NEAR(j.val[10 + i], fd, 1e-6 * std::abs(fd) + 1e-8) << "component " << i + 1;
  }
}

TEST_F(MolecularWeight, TinyCompositionLeavesTheWorkVectorAndGivesZeroEntries) {
  const Out r = run(3, {1e-31, 0.0});
  EXPECT_EQ(r.work[0], 0.25);  // not written
  EXPECT_EQ(r.work[1], 0.25);
  // The residual is formed from whatever the work vector holds: 0.25 * (18.01528 + 32.04186) - 30
  // = -17.485715.
  EXPECT_DOUBLE_EQ(r.res[4], 0.25 * kWater + 0.25 * kMethanol - 30.0);
  const Out j = run(4, {1e-31, 0.0});
  EXPECT_EQ(j.val[10], 0.0);
  EXPECT_EQ(j.val[11], 0.0);
  EXPECT_EQ(j.val[12], -1.0);
  // Just above the threshold the division happens.
  EXPECT_NE(run(3, {2e-30, 0.0}).work[0], 0.25);
}

TEST_F(MolecularWeight, NoComponents) {
  // The average over no components is 0, which leaves 0 - 30.
  EXPECT_DOUBLE_EQ(run(3, {}).res[4], -30.0);
  const Out j = run(4, {});
  EXPECT_EQ(j.val[10], -1.0);
  // The single entry, for the average itself, is at index 10; the next cell keeps its marker.
  EXPECT_EQ(j.val[11], 99.0);
}

TEST_F(MolecularWeight, NameRecord) {
  struct Case {
    int64_t nw;
    const char* text;  // the words written, four characters each
    int64_t written;
  } cases[] = {{8, "B1.BLKEQN.MOLWT         ", 6}, {3, "B1.BLKEQN.MO", 3}, {0, "", 0},
               {-1, "", 0}};
  for (const Case& c : cases) {
    // The host's counter runs on between cases, so the difference is compared.
    const int64_t squeezes = refhost::squeeze_calls();
    const Out o = run(1, {0.5, 0.5}, 30.0, c.nw);
    // The name is built and squeezed whether or not a word is stored.
    EXPECT_EQ(refhost::squeeze_calls() - squeezes, 1) << "NW " << c.nw;
    EXPECT_EQ(o.eq, 5);
    if (c.nw > 0) {
      // Records are NW words apart, so equation 5 starts at word 32 for NW = 8 and at word 12 for
      // NW = 3. The 24-character name fills six words, or is cut to 12 characters in three.
      const int64_t* rec = o.names.data() + (5 - 1) * c.nw;
      EXPECT_EQ(qevtest::record_text(rec, c.written), c.text) << "NW " << c.nw;
      for (int64_t j = c.written; j < c.nw; ++j) EXPECT_EQ(rec[j], 0x1111111111111111);
    }
    if (c.nw <= 0) {
      EXPECT_EQ(o.names, Out().names);
    }
  }
}

TEST_F(MolecularWeight, OperationsAllocateNothing) {
  const int64_t nc = 3, comps[3] = {1, 2, 3}, xi = 1, mi = 4, nw = 8;
  double x[3] = {0.2, 0.3, 0.5}, m = 30.0, work[3], res[2], val[4];
  int64_t names[16], rows[4], cols[4];
  // The scope opens after the buffers exist, and they are plain arrays, so nothing in the test's
  // own setup adds to the count.
  qevtest::AllocationScope scope;
  for (int64_t mode = 0; mode <= 4; ++mode) {
    int64_t eq = 0, lv = 0, nz = 0;
    QEV_MWSET(&nc, comps, x, &m, &xi, &mi, &nw, &mode, &eq, &lv, &nz, work, nullptr,
              nullptr, names, rows, cols, res, val);
  }
  EXPECT_EQ(scope.count(), 0);
}

}  // namespace

namespace {

// The operations called directly give what the dispatcher gives.
TEST_F(MolecularWeight, DirectOperationsMatchTheDispatcher) {
  const int64_t nc = 2, comps[2] = {1, 2}, xi = 21, mi = 40, nw = 8;
  const double x[2] = {0.2, 0.3}, m = 30.0;
  Out d;
  QEV_MWDIM(&nc, &d.eq, &d.lv, &d.nz);
  EXPECT_EQ(d.eq, 5);
  EXPECT_EQ(d.nz, 13);
  // A fresh Out puts the counters back to (4, 77, 10); without it the next operation would write
  // one row further down and miss the dispatcher's result.
  d = Out();
  QEV_MWSPR(&nc, &xi, &mi, &d.eq, &d.lv, &d.nz, d.rows.data(), d.cols.data());
  EXPECT_EQ(d.rows, run(2, {0.2, 0.3}).rows);
  EXPECT_EQ(d.cols, run(2, {0.2, 0.3}).cols);
  d = Out();
  QEV_MWNAM(&nc, comps, &nw, &d.eq, &d.lv, &d.nz, nullptr, nullptr, d.names.data());
  EXPECT_EQ(d.names, run(1, {0.2, 0.3}).names);
  d = Out();
  QEV_MWRES(&nc, comps, x, &m, &d.eq, &d.lv, &d.nz, d.work.data(), d.res.data());
  EXPECT_EQ(d.res, run(3, {0.2, 0.3}).res);
  d = Out();
  QEV_MWJAC(&nc, comps, x, &m, &d.eq, &d.lv, &d.nz, d.work.data(), d.val.data());
  EXPECT_EQ(d.val, run(4, {0.2, 0.3}).val);
  EXPECT_EQ(d.eq, 5);
  EXPECT_EQ(d.lv, 77);
}

}  // namespace
