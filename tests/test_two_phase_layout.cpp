// Layout of the two-phase flash block: local indices from DIM, the counters
// every mode leaves, and the sparsity pattern.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/two_phase_block.h"

namespace {

using qevtest::TwoPhaseBlock;
using Entries = std::vector<std::pair<int64_t, int64_t>>;

class TwoPhaseLayout : public qevtest::RefHostTest {};

// The pattern written out row by row from the block's equation table, with
// the positions given directly (not through the library's layout).
Entries expected_pattern(const TwoPhaseBlock& b) {
  const int64_t n = b.nc, e = b.eq0, base = b.base();
  auto F = [&](int64_t i) { return b.f1 + i - 1; };
  auto K = [&](int64_t i) { return base + 1 + i; };
  auto R = [&](int64_t i) { return base + 1 + n + i; };
  const int64_t T = b.pos(qevtest::kT), VF = b.pos(qevtest::kVF), Q = b.pos(qevtest::kQ),
                V1 = b.pos(qevtest::kV1), L1 = b.pos(qevtest::kL1), V = b.pos(qevtest::kV),
                L = b.pos(qevtest::kL), HV = b.pos(qevtest::kHV), HL = b.pos(qevtest::kHL),
                PHI = base + 1, U = base + 2 * n + 2, W = base + 2 * n + 3;
  Entries out;
  int64_t row = e;
  auto add = [&](std::vector<int64_t> c) {
    ++row;
    for (int64_t v : c) out.emplace_back(row, v);
  };
  for (int64_t i = 1; i <= n; ++i) {
    std::vector<int64_t> c;
    for (int64_t j = 1; j <= n; ++j) c.push_back(F(j));
    for (int64_t j = 1; j <= n; ++j) c.push_back(R(j));
    for (int64_t j = 1; j <= n; ++j) c.push_back(K(j));
    c.push_back(b.p), c.push_back(T);
    add(c);
  }
  for (int64_t i = 1; i <= n; ++i) add({VF, K(i), R(i)});
  for (int64_t i = 1; i <= n; ++i) {
    add({F(i), V1 + i - 1, VF, K(i), R(i)});
    add({F(i), L1 + i - 1, VF, R(i)});
  }
  add({V, L, VF});
  std::vector<int64_t> tot;
  for (int64_t j = 1; j <= n; ++j) tot.push_back(F(j));
  tot.push_back(V), tot.push_back(L);
  add(tot);
  std::vector<int64_t> phi{PHI};
  for (int64_t j = 1; j <= n; ++j) phi.push_back(F(j)), phi.push_back(K(j)), phi.push_back(R(j));
  add(phi);
  add({PHI, U, W});
  add({VF, U});
  add({VF, W});
  for (int64_t ph = 0; ph < 2; ++ph) {
    std::vector<int64_t> c;
    for (int64_t j = 1; j <= n; ++j) c.push_back((ph == 0 ? V1 : L1) + j - 1);
    c.push_back(b.p), c.push_back(T), c.push_back(ph == 0 ? HV : HL);
    add(c);
  }
  std::vector<int64_t> en;
  for (int64_t j = 1; j <= n; ++j) en.push_back(F(j));
  en.push_back(b.hf), en.push_back(Q), en.push_back(HV), en.push_back(HL);
  add(en);
  return out;
}

Entries written_pattern(const TwoPhaseBlock& b) {
  Entries out;
  for (int64_t k = 1; k <= b.nonzeros(); ++k) out.emplace_back(b.row(k), b.col(k));
  return out;
}

TEST_F(TwoPhaseLayout, DimHandsOutLocalsInArgumentOrder) {
  TwoPhaseBlock b(3, 10);
  b.dim();
  const std::vector<int64_t> got(b.idx, b.idx + 9);
  EXPECT_EQ(got, (std::vector<int64_t>{-11, -12, -13, -14, -17, -20, -21, -22, -23}));
  EXPECT_EQ(b.lv, 32);
  EXPECT_EQ(b.eq, b.eq0 + 21);
  EXPECT_EQ(b.nz, b.nz0 + 3 * 9 + 63 + 23);
  EXPECT_EQ(b.pos_phi(), 24);
  EXPECT_EQ(b.pos_k(1), 25);
  EXPECT_EQ(b.pos_r(1), 28);
  EXPECT_EQ(b.pos_w(), 32);
}

TEST_F(TwoPhaseLayout, DimOnMixedConnections) {
  struct Case {
    const char* what;
    int64_t nc;
    std::vector<int64_t> in, out;
    int64_t lv_end;
  } cases[] = {
      {"all host, NC = 1", 1, {5, 6, 7, 8, 9, 10, 11, 12, 13}, {5, 6, 7, 8, 9, 10, 11, 12, 13}, 45},
      {"only the vapour flows local", 3, {5, 6, 7, 0, 9, 10, 11, 12, 13},
       {5, 6, 7, -41, 9, 10, 11, 12, 13}, 40 + 3 + 9},
      {"zero and negative both local", 1, {0, 6, -3, 8, 9, 10, 11, 12, 0},
       {-41, 6, -42, 8, 9, 10, 11, 12, -43}, 43 + 5},
      {"NC = 0", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {-41, -42, -43, -44, -44, -44, -45, -46, -47},
       47 + 3},
  };
  for (const Case& c : cases) {
    TwoPhaseBlock b(c.nc, 40);
    std::copy(c.in.begin(), c.in.end(), b.idx);
    b.dim();
    EXPECT_EQ(std::vector<int64_t>(b.idx, b.idx + 9), c.out) << c.what;
    EXPECT_EQ(b.lv, c.lv_end) << c.what;
    EXPECT_EQ(b.nz, b.nz0 + b.nonzeros()) << c.what;
  }
}

TEST_F(TwoPhaseLayout, SparsityFollowsTheEquationTable) {
  struct Case {
    int64_t nc;
    std::vector<int64_t> in;
  } cases[] = {{3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
               {1, {6, 7, 8, 9, 10, 11, 12, 13, 14}},
               {2, {6, 7, 8, 0, 10, 11, 12, 13, 14}},
               {0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
               {8, {0, 30, 0, 0, 0, 31, 0, 32, 0}}};
  for (const Case& c : cases) {
    TwoPhaseBlock b(c.nc, 40);
    std::copy(c.in.begin(), c.in.end(), b.idx);
    b.dim();
    b.call(2);
    EXPECT_EQ(written_pattern(b), expected_pattern(b)) << "NC " << c.nc;
    EXPECT_EQ(b.rows[static_cast<size_t>(b.nz0 + b.nonzeros())], -1) << "written past the block";
    EXPECT_EQ(b.eq, b.eq0 + b.equations());
    EXPECT_EQ(b.lv, b.last_local());
  }
}

TEST_F(TwoPhaseLayout, DuplicateHostIndicesAreWrittenTwice) {
  TwoPhaseBlock b(1, 40);
  const int64_t in[9] = {0, 0, 0, 0, 0, 20, 20, 0, 0};  // V and L the same host variable
  std::copy(in, in + 9, b.idx);
  b.dim();
  b.call(2);
  const int64_t phsmbal = 3 * 1 + 2 + 3 + 5 + 4 + 1;  // first entry of PHSMBAL
  EXPECT_EQ(b.col(phsmbal), 20);
  EXPECT_EQ(b.col(phsmbal + 1), 20);
}

TEST_F(TwoPhaseLayout, EveryModeLeavesTheSameCounters) {
  // Mode 3 needs a feed to flash; modes 4 and 5 any host answer.
  TwoPhaseBlock b(2, 40);
  b.dim();
  b.F(1) = 1.0, b.F(2) = 1.0, b.T() = 300.0, b.P() = 1e5;
  b.var_names.assign(8 * 60, 0), b.eq_names.assign(8 * 40, 0);
  b.ids = qevtest::identifier_words({"A", "B"});
  struct Expect {
    int64_t mode, eq, nz;
  } expect[] = {{1, b.equations(), 0}, {2, b.equations(), b.nonzeros()},
                {3, b.equations(), 0}, {4, b.equations(), 0},
                {5, b.equations(), b.nonzeros()}};
  for (const Expect& e : expect) {
    b.call(e.mode);
    EXPECT_EQ(b.eq, b.eq0 + e.eq) << "mode " << e.mode;
    EXPECT_EQ(b.lv, b.last_local()) << "mode " << e.mode;
    EXPECT_EQ(b.nz, b.nz0 + e.nz) << "mode " << e.mode;
  }
}

TEST_F(TwoPhaseLayout, ModesOutsideTheTableChangeNothing) {
  for (int64_t mode : {6, -1, 1000}) {
    TwoPhaseBlock b(2);
    const TwoPhaseBlock before = b;
    host().clear();
    b.call(mode);
    EXPECT_EQ(b.eq, b.eq0);
    EXPECT_EQ(b.lv, b.lv0);
    EXPECT_EQ(b.nz, b.nz0);
    EXPECT_EQ(std::vector<int64_t>(b.idx, b.idx + 9), std::vector<int64_t>(9, 0));
    EXPECT_EQ(b.x, before.x);
    EXPECT_EQ(b.rows, before.rows);
    EXPECT_EQ(b.values, before.values);
    EXPECT_EQ(b.res, before.res);
    EXPECT_TRUE(host().calls.empty());
  }
}

}  // namespace
