// General flash: scale factors, scaling transforms and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "qev/host_services.h"
#include "qev/qev.h"
#include "support/general_flash_block.h"
#include "support/refhost_fixture.h"

namespace {

using qevtest::GflBlock;

// Distinct primes make each scale, product or ratio recognisable: S1 * S3 = 10, S2 / S3 = 0.6 and
// S5 / S3 = 1.4 cannot pass for one another. S6 enters no expected value below, so a routine that
// picked it up would show.
constexpr double S1 = 2.0, S2 = 3.0, S3 = 5.0, S5 = 7.0, S6 = 11.0;

// Loads the host's scale settings before each test. The expectations below are written in S1 to
// S5, so they hold only while these settings stand; a test that needs other values overwrites the
// slots in its own body.
class GeneralFlashScaling : public qevtest::RefHostTest {
 protected:
  void SetUp() override {
    // The base set-up runs first so that the settings written next are the ones in force. Slot 3
    // gets another distinct prime, so a routine that wrongly read it would give a wrong factor.
    RefHostTest::SetUp();
    HOST_SCALE_SETTINGS[0] = S1;
    HOST_SCALE_SETTINGS[1] = S2;
    HOST_SCALE_SETTINGS[2] = S3;
    HOST_SCALE_SETTINGS[3] = 13.0;  // not used
    HOST_SCALE_SETTINGS[4] = S5;
    HOST_SCALE_SETTINGS[5] = S6;
  }
};

// A block of n components, all nine arguments local, counter c0 = 200 at
// DIM.
GflBlock all_local(int64_t n) {
  std::vector<int64_t> comps;
  for (int64_t i = 1; i <= n; ++i) comps.push_back(i);
  GflBlock blk(comps);
  // The counter must be set before dim(). With c0 = 200 the first local is position 201, which is
  // element 200 of a zero-based vector. For n = 2 the locals end at 235.
  blk.c0 = 200;
  blk.dim();
  return blk;
}

using VariableRoutine = decltype(&QEV_GFLXSCL);
// Runs a routine on the block's nine argument indices and returns the counter it leaves behind,
// the last local position. The counter is a copy, so blk.c0 stays put and one block can serve
// several calls. The scale, scaling and unscaling routines for variables share this signature.
int64_t call(VariableRoutine routine, GflBlock& blk, std::vector<double>& v) {
  int64_t lv = blk.c0;
  const int64_t* i = blk.idx;
  routine(&blk.n, nullptr, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8],
          &lv, v.data());
  return lv;
}
using RowRoutine = decltype(&QEV_GFLRSCL);
// Overload for the row routines, chosen by the function pointer's type. eq arrives as the number
// of equations already used and comes back as the last row handled; being a by-value copy, it
// leaves the caller's number alone.
int64_t call(RowRoutine routine, int64_t n, int64_t eq, std::vector<double>& v) {
  routine(&n, nullptr, &eq, v.data());
  return eq;
}

TEST_F(GeneralFlashScaling, VariableScalesOfEveryLocalByKind) {
  GflBlock blk = all_local(2);
  // The filler -1 equals none of the scales, so an element still holding -1 was not written. The
  // checks on elements 199 and 235 use this to catch a write just before or just after the block.
  std::vector<double> scales(300, -1.0);
  EXPECT_EQ(call(&QEV_GFLXSCL, blk, scales), 235);
  const double SQ = S3 * S1;
  const std::vector<double> expected = {
      S2, 1, SQ, S1, S1, S1, S1, S1, S1, SQ, SQ,  // 201..211: the nine arguments
      1, S1, S3, 1, 1, 1,                         // 212..217: b .. z
      S2, S5, S3, 1, 1, 1, 1, 1, 1,               // 218..226: vapour phase
      S2, S5, S3, 1, 1, 1, 1, 1, 1};              // 227..235: liquid phase
  EXPECT_EQ(std::vector<double>(scales.begin() + 200, scales.begin() + 235), expected);
  EXPECT_EQ(scales[199], -1.0);
  EXPECT_EQ(scales[235], -1.0);
}

TEST_F(GeneralFlashScaling, HostArgumentsGetNoScaleAndTakeNoPosition) {
  GflBlock blk({1, 2});
  blk.c0 = 200;
  // A zero index means local, a nonzero one is the host position where the argument starts. The
  // vapour flows have one entry per component, so with n = 2 they occupy positions 5 and 6, and
  // both are checked below.
  const int64_t idx[9] = {0, 0, 0, 5, 0, 9, 10, 11, 12};  // vapour flows, V, L, EV, EL host
  std::copy(idx, idx + 9, blk.idx);
  blk.dim();
  std::vector<double> scales(300, -1.0);
  // The local arguments take 3 + n = 5 positions and the block's inner variables 5n + 14 = 24, so
  // the counter ends at 229 instead of 235.
  EXPECT_EQ(call(&QEV_GFLXSCL, blk, scales), 200 + 5 + 5 * 2 + 14);
  EXPECT_EQ(std::vector<double>(scales.begin() + 200, scales.begin() + 206),
            (std::vector<double>{S2, 1, S3 * S1, S1, S1, 1}));  // ..., liquid flows, b
  for (int64_t k : {5, 6, 9, 10, 11, 12}) EXPECT_EQ(scales[static_cast<size_t>(k - 1)], -1.0);
}

TEST_F(GeneralFlashScaling, EquationScalesOfAllRows) {
  std::vector<double> scales(120, -1.0);
  // The block has 7n + 20 rows: 3n + 7 at the head, two sections of 2n + 6 and one closing row.
  // For n = 3 that is 16 + 24 + 1 = 41, taking the counter from 50 to 91.
  EXPECT_EQ(call(&QEV_GFLRSCL, 3, 50, scales), 91);
  const double SQ = S1 * S3;
  std::vector<double> expected = {1, S1, S1, S1, S1, S1, S1, S1, S1, S1, S1, SQ, SQ, SQ, S3, 1};
  for (int section = 0; section < 2; ++section) {
    const std::vector<double> s = {S1, S2, S5, S3, 1, 1, 1, 1, 1, 1, 1, 1};
    expected.insert(expected.end(), s.begin(), s.end());
  }
  expected.push_back(1);
  EXPECT_EQ(std::vector<double>(scales.begin() + 50, scales.begin() + 91), expected);
  EXPECT_EQ(scales[49], -1.0);
  EXPECT_EQ(scales[91], -1.0);
}

TEST_F(GeneralFlashScaling, TransformsUndoEachOtherAndLeaveEverythingElseBitForBit) {
  GflBlock blk = all_local(3);
  std::vector<double> x(300);
  for (size_t k = 0; k < x.size(); ++k) x[k] = 0.1 + 1.37 * static_cast<double>(k);
  std::vector<double> scaled = x;
  const int64_t last = call(&QEV_GFLSCLX, blk, scaled);
  EXPECT_EQ(last, blk.last_local());
  std::vector<double> scales(300, 1.0);
  call(&QEV_GFLXSCL, blk, scales);
  for (size_t k = 0; k < x.size(); ++k) {
    const int64_t pos = static_cast<int64_t>(k) + 1;
    if (pos > 200 && pos <= last) {
      // Scaling divides by the factor. The tolerant comparison is for rounding; values outside the
      // block, and those with factor 1, must match exactly.
      EXPECT_DOUBLE_EQ(scaled[k], x[k] / scales[k]) << pos;
      if (scales[k] == 1.0) {
        EXPECT_EQ(scaled[k], x[k]) << "factor 1 is left alone";
      }
    } else {
      EXPECT_EQ(scaled[k], x[k]) << pos;
    }
  }
  // Unscaling multiplies back what was divided, which may round in the last bits, hence the
  // tolerant comparison after the round trip.
  EXPECT_EQ(call(&QEV_GFLUNSX, blk, scaled), last);
  for (size_t k = 0; k < x.size(); ++k) EXPECT_DOUBLE_EQ(scaled[k], x[k]) << k + 1;

  std::vector<double> r(120);
  // The values start at -3, so negative residuals are covered as well.
  for (size_t k = 0; k < r.size(); ++k) r[k] = -3.0 + 0.77 * static_cast<double>(k);
  std::vector<double> rs = r;
  EXPECT_EQ(call(&QEV_GFLSCLR, 3, 50, rs), 91);
  std::vector<double> eq_scales(120, 1.0);
  call(&QEV_GFLRSCL, 3, 50, eq_scales);
  for (size_t k = 0; k < r.size(); ++k) {
    if (k >= 50 && k < 91) {
      EXPECT_DOUBLE_EQ(rs[k], r[k] / eq_scales[k]) << k + 1;
    } else {
      EXPECT_EQ(rs[k], r[k]) << k + 1;
    }
  }
  EXPECT_EQ(call(&QEV_GFLUNSR, 3, 50, rs), 91);
  for (size_t k = 0; k < r.size(); ++k) EXPECT_DOUBLE_EQ(rs[k], r[k]) << k + 1;
}

// QEV_GFLSCLJ over a value list from position z0 + 1.
int64_t sclj(int64_t n, int64_t* eq, int64_t z0, std::vector<double>& values) {
  // lv gets an arbitrary value so that any change to it is noticed. nz starts at z0, the number of
  // entries already in the list, and is returned as the last entry handled. eq stays a pointer so
  // the caller can check how far the row counter moved.
  int64_t nz = z0, lv = 77;
  const int64_t dummy = 0;
  QEV_GFLSCLJ(&n, &dummy, &dummy, &dummy, &dummy, &dummy, &dummy, &dummy, &dummy, &dummy,
              &dummy, &dummy, &dummy, &dummy, nullptr, eq, &lv, &nz, values.data());
  EXPECT_EQ(lv, 77) << "the local-variable counter is left alone";
  return nz;
}

TEST_F(GeneralFlashScaling, JacobianScalingCoversTheBlocksEntriesOnly) {
  struct Case {
    int64_t n, entries;
  };
  // The block has 2n * n + 30n + 54 entries: 10n + 14 of its own and 2n * n + 20n + 40 from the
  // library. That gives 54 for n = 0 and 18 + 90 + 54 = 162 for n = 3.
  for (const Case c : {Case{0, 54}, Case{3, 162}}) {
    SCOPED_TRACE(c.n);
    std::vector<double> v(300, 1.0);
    int64_t eq = 10;
    EXPECT_EQ(sclj(c.n, &eq, 4, v), 4 + c.entries);
    EXPECT_EQ(eq, 10 + 7 * c.n + 20);
    for (int64_t k = 1; k <= 4; ++k) EXPECT_EQ(v[static_cast<size_t>(k - 1)], 1.0);
    for (int64_t k = 4 + c.entries + 1; k <= 300; ++k) EXPECT_EQ(v[static_cast<size_t>(k - 1)], 1.0);
  }
}

// The library entries carry a fixed factor sequence, the one the platform's
// property-model library's pattern order calls for, written out here segment
// by segment and independent of any library's pattern.
TEST_F(GeneralFlashScaling, LibraryEntriesTakeTheFixedFactorSequence) {
  for (int64_t n : {0, 1, 4}) {
    SCOPED_TRACE(n);
    std::vector<double> want;
    auto add = [&](int64_t count, double f) { want.insert(want.end(), count, f); };
    // One phase contributes (n + 3) + (6n + 5) + n(n + 3) = n * n + 10n + 8 entries. The lambda
    // appends to want, so the order of the calls is the order of the entries.
    auto phase = [&] {
      add(1, S2 / S3), add(1, S5 / S3), add(n, 1 / S3), add(1, 1);  // enthalpy, n + 3
      add(1, S2), add(1, S5), add(6 * n + 3, 1);                     // 6n + 5
      for (int64_t i = 0; i < n; ++i) add(1, S2), add(1, S5), add(n + 1, 1);
    };
    add(1, 1), add(1, 1 / S3), add(7, 1), add(1, 1 / S1), add(6, 1);  // 16
    phase();
    add(7, 1);
    phase();
    add(1, 1);  // closing
    // Guards the handwritten sequence itself: with a wrong length, the comparisons below would be
    // misaligned.
    ASSERT_EQ(static_cast<int64_t>(want.size()), 2 * n * n + 20 * n + 40);

    // The library entries follow the block's own 10n + 14, so the comparison starts there. All
    // values begin at 1, so after scaling each one equals its factor.
    const int64_t own = 10 * n + 14;
    std::vector<double> v(static_cast<size_t>(own) + want.size(), 1.0);
    int64_t eq = 0;
    sclj(n, &eq, 0, v);
    for (size_t k = 0; k < want.size(); ++k)
      EXPECT_DOUBLE_EQ(v[static_cast<size_t>(own) + k], want[k]) << "library entry " << k + 1;
  }
}

// The rule for every entry, own and library alike, on the library's actual
// pattern: the factor is the standard scale of the column's kind over the
// row's equation scale.
TEST_F(GeneralFlashScaling, EveryJacobianFactorIsColumnScaleOverRowScale) {
  for (int64_t n : {1, 3}) {
    SCOPED_TRACE(n);
    std::vector<int64_t> comps;
    for (int64_t i = 1; i <= n; ++i) comps.push_back(i);
    GflBlock blk(comps);
    blk.arg(17) = n + 3;  // the product temperature a host variable
    blk.arg(22) = n + 4;  // and the total vapour flow
    // Nonzero starting counts for rows and entries show whether both offsets are honoured. They
    // must be set before dim() and spr() so that the pattern's row numbers agree with the scales.
    blk.e0 = 3;
    blk.z0 = 5;
    blk.dim();
    const GflBlock::Pattern p = blk.spr();

    // Column scales: host variables by their kind, locals from XSCL.
    std::vector<double> col_scale(200, NAN);
    for (int64_t i = 0; i < n; ++i) col_scale[static_cast<size_t>(blk.feed + i - 1)] = S1;
    col_scale[static_cast<size_t>(blk.hf - 1)] = S3;
    col_scale[static_cast<size_t>(blk.pressure - 1)] = S5;
    col_scale[static_cast<size_t>(n + 3 - 1)] = S2;
    col_scale[static_cast<size_t>(n + 4 - 1)] = S1;
    // Writes the local positions and leaves the host columns filled in above as they are.
    call(&QEV_GFLXSCL, blk, col_scale);
    std::vector<double> row_scale(200, NAN);
    call(&QEV_GFLRSCL, n, blk.e0, row_scale);

    std::vector<double> v(static_cast<size_t>(blk.z0 + blk.nonzeros()), 1.0);
    int64_t eq = blk.e0;
    EXPECT_EQ(sclj(n, &eq, blk.z0, v), blk.z0 + blk.nonzeros());
    for (int64_t k = blk.z0 + 1; k <= blk.z0 + blk.nonzeros(); ++k) {
      const size_t at = static_cast<size_t>(k - 1);
      const double c = col_scale[static_cast<size_t>(p.cols[at] - 1)];
      const double r = row_scale[static_cast<size_t>(p.rows[at] - 1)];
      ASSERT_FALSE(std::isnan(c)) << "column " << p.cols[at];
      EXPECT_DOUBLE_EQ(v[at], c / r) << "entry " << k << " row " << p.rows[at] << " column "
                                     << p.cols[at];
    }
  }
}

// The own rows' factors applied as the table of factors reads, bit for bit:
// a factor 1/S3 divides by S3 and a factor 1/S1 by S1 (not by way of the
// product S1*S3, which rounds), S1 multiplies. Scales and values are chosen
// so that the roundabout way differs in the last bit.
TEST_F(GeneralFlashScaling, OwnJacobianFactorsAreAppliedExactly) {
  // Neither 0.1 nor 0.3 is exact in binary, so their product rounds, whereas 2 * 5 is exact and
  // would hide a detour through S1 * S3. The fixture restores its values before its next test.
  HOST_SCALE_SETTINGS[0] = 0.1;  // S1
  HOST_SCALE_SETTINGS[2] = 0.3;  // S3
  enum F { one, s1, by_s1, by_s3 };
  const int64_t n = 2;
  std::vector<F> table = {one, s1, one};                       // _VOLUME_RATE
  for (int64_t i = 0; i <= n; ++i) table.push_back(one);       // _MOLE_RATE
  for (int64_t i = 0; i < 3 * n; ++i) {                        // component rows
    for (F f : {one, by_s1, one}) table.push_back(f);
  }
  for (F f : {by_s3, by_s1, by_s1, one}) table.push_back(f);   // _ENTHBAL
  for (int e = 0; e < 2; ++e) {                                // enthalpy flows
    for (F f : {one, by_s3, by_s1}) table.push_back(f);
  }
  ASSERT_EQ(table.size(), static_cast<size_t>(10 * n + 14));
  std::vector<double> v(400);
  for (size_t k = 0; k < v.size(); ++k) v[k] = 0.7 * static_cast<double>(k + 1);
  const std::vector<double> before = v;
  int64_t eq = 0;
  sclj(n, &eq, 0, v);
  for (size_t k = 0; k < table.size(); ++k) {
    const double b = before[k];
    const double expected = table[k] == one     ? b
                            : table[k] == s1    ? b * 0.1
                            : table[k] == by_s1 ? b / 0.1
                                                : b / 0.3;
    // Exact equality is essential here: a tolerant comparison would accept the last-bit difference
    // this test looks for.
    EXPECT_EQ(v[k], expected) << "own entry " << k + 1;
  }
}

TEST_F(GeneralFlashScaling, BoundsOfEveryLocal) {
  GflBlock blk = all_local(2);
  std::vector<double> x(300, 3.0), up(300, -5.0), lo(300, -5.0), st(300, -5.0);
  // Beside 5.0e29 the other starting value, 3.0, is lost to rounding, so this one large element
  // proves that x really is added: 2.0e29 + 5.0e29 = 7.0e29.
  x[200] = 2.0e29;
  int64_t lv = 200;
  const int64_t* i = blk.idx;
  const int64_t dummy = 0;
  QEV_GFLXBND(&blk.n, nullptr, &dummy, &dummy, &dummy, &i[0], &i[1], &i[2], &i[3], &i[4],
              &i[5], &i[6], &i[7], &i[8], x.data(), &lv, up.data(), lo.data(), st.data());
  EXPECT_EQ(lv, 235);
  for (int64_t k = 201; k <= 235; ++k) {
    const size_t at = static_cast<size_t>(k - 1);
    // These are exactly the positions whose scale is S2 or S5 in the variable-scale test: the
    // first argument and the first two variables of each phase.
    const bool nonnegative = k == 201 || k == 218 || k == 219 || k == 227 || k == 228;
    EXPECT_EQ(up[at], 1.0e30) << k;
    EXPECT_EQ(lo[at], nonnegative ? 0.0 : -1.0e30) << k;
    EXPECT_EQ(st[at], x[at] + 5.0e29) << k;
  }
  EXPECT_EQ(st[200], 7.0e29);
  for (size_t at : {size_t{199}, size_t{235}}) {
    EXPECT_EQ(up[at], -5.0);
    EXPECT_EQ(lo[at], -5.0);
    EXPECT_EQ(st[at], -5.0);
  }
}

TEST_F(GeneralFlashScaling, SingleBoundInvertsTheSignBit) {
  struct Case {
    double b, d, x;
  };
  // The zero case tells negation from subtraction: -b gives -0.0, while 0.0 - b would give +0.0,
  // and == cannot see the difference, hence the signbit check. With b = -3 the lower bound becomes
  // 3, above the upper one, so the routine does not order the pair.
  for (const Case c : {Case{0.0, 1.0, 4.0}, Case{1.0e30, 5.0e29, -2.0}, Case{-3.0, 0.0, 1.5}}) {
    std::vector<double> x(5, c.x), up(5, 9.0), lo(5, 9.0), st(5, 9.0);
    const int64_t k = 3;
    QEV_GFLSETBND(&k, x.data(), up.data(), lo.data(), st.data(), &c.b, &c.d);
    EXPECT_EQ(up[2], c.b);
    EXPECT_EQ(lo[2], -c.b);
    EXPECT_NE(std::signbit(lo[2]), std::signbit(c.b)) << "b = " << c.b;
    EXPECT_EQ(st[2], c.x + c.d);
    EXPECT_EQ(up[1], 9.0);
    EXPECT_EQ(up[3], 9.0);
  }
}

}  // namespace
