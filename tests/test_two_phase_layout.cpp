// Layout of the two-phase flash block: local indices from DIM, the counters
// every mode leaves, and the sparsity pattern.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/smooth_host.h"
#include "support/two_phase_block.h"

namespace {

using qevtest::TwoPhaseBlock;
using Entries = std::vector<std::pair<int64_t, int64_t>>;

// The block has 4 NC + 9 equations and 3 NC^2 + 21 NC + 23 non-zeros. An index that dim() leaves
// negative is a local variable at the position of its absolute value; a positive one belongs to
// the host.
class TwoPhaseLayout : public qevtest::RefHostTest {};

// The pattern written out row by row from the block's equation table, with
// the positions given directly (not through the library's layout).
Entries expected_pattern(const TwoPhaseBlock& b) {
  // Behind base, the last local that dim() hands out, lie 2 NC + 3 further locals in the order
  // PHI, K, R, U, W. With NC = 3 and base = 23 that is PHI 24, K 25 to 27, R 28 to 30, U 31 and W
  // 32.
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
  // Each add() is one equation, so the order of the calls below fixes the row numbers and the
  // order inside the braces fixes the order of the entries.
  auto add = [&](std::vector<int64_t> c) {
    ++row;
    for (int64_t v : c) out.emplace_back(row, v);
  };
  // K-value rows are full: F, R and K of all components, then P and T. The groups run F, R, K
  // here, whereas the RPDFRES rows put K before R.
  for (int64_t i = 1; i <= n; ++i) {
    std::vector<int64_t> c;
    for (int64_t j = 1; j <= n; ++j) c.push_back(F(j));
    for (int64_t j = 1; j <= n; ++j) c.push_back(R(j));
    for (int64_t j = 1; j <= n; ++j) c.push_back(K(j));
    c.push_back(b.p), c.push_back(T);
    add(c);
  }
  for (int64_t i = 1; i <= n; ++i) add({VF, K(i), R(i)});
  // The two component flow rows alternate by component, vapour then liquid; they do not form two
  // separate groups. Only the vapour row depends on K.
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
  // Here the columns run component by component (F, K, R of 1, then of 2), unlike the grouped
  // order of the K-value rows.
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

// Keeps the order in which the entries were written, so comparing with the expected list checks
// the sequence as well as the set.
Entries written_pattern(const TwoPhaseBlock& b) {
  Entries out;
  for (int64_t k = 1; k <= b.nonzeros(); ++k) out.emplace_back(b.row(k), b.col(k));
  return out;
}

// Starting after local 10, single variables take one number and the two component flow groups take
// NC each, so -14 is followed by -17 and then -20. The last index is 23, and 2 * 3 + 3 = 9 more
// locals bring lv to 32.
TEST_F(TwoPhaseLayout, DimHandsOutLocalsInArgumentOrder) {
  TwoPhaseBlock b(3, 10);
  b.dim();
  const std::vector<int64_t> got(b.idx, b.idx + 9);
  EXPECT_EQ(got, (std::vector<int64_t>{-11, -12, -13, -14, -17, -20, -21, -22, -23}));
  EXPECT_EQ(b.lv, 32);
  EXPECT_EQ(b.eq, b.eq0 + 21);
  // This is 3 NC^2 + 21 NC + 23 at NC = 3, or 113 entries.
  EXPECT_EQ(b.nz, b.nz0 + 3 * 9 + 63 + 23);
  EXPECT_EQ(b.pos_phi(), 24);
  EXPECT_EQ(b.pos_k(1), 25);
  EXPECT_EQ(b.pos_r(1), 28);
  EXPECT_EQ(b.pos_w(), 32);
}

TEST_F(TwoPhaseLayout, DimOnMixedConnections) {
  // lv_end is the last handed-out local plus 2 NC + 3. With everything on the host and NC = 1 it
  // is 40 + 5 = 45; with three local vapour flows it is 43 + 9 = 52.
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
  // A negative input is not kept: in the third case -3 is replaced by the next free local, -42.
  // With NC = 0 both flow groups take no numbers, so three arguments in a row show -44.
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
  // Host and local indices are mixed in several ways because the columns change with the
  // connections while the rows do not. dim() has to run first, since mode 2 reads the indices it
  // leaves.
  for (const Case& c : cases) {
    TwoPhaseBlock b(c.nc, 40);
    std::copy(c.in.begin(), c.in.end(), b.idx);
    b.dim();
    b.call(2);
    EXPECT_EQ(written_pattern(b), expected_pattern(b)) << "NC " << c.nc;
    // The element just behind the last non-zero still holds its fill value when the count is
    // right.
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
  // The terms are the row lengths in front of PHSMBAL for NC = 1: 5 for the K-value row, 3 for
  // RPDFRES, 5 and 4 for the two component flow rows. PHSMBAL therefore begins at entry 18, with V
  // first and L second.
  const int64_t phsmbal = 3 * 1 + 2 + 3 + 5 + 4 + 1;  // first entry of PHSMBAL
  EXPECT_EQ(b.col(phsmbal), 20);
  // Equal columns are not merged into one entry, so the number of non-zeros depends on NC alone
  // and not on how the host connects the block.
  EXPECT_EQ(b.col(phsmbal + 1), 20);
}

TEST_F(TwoPhaseLayout, EveryModeLeavesTheSameCounters) {
  // Mode 3 needs a feed to flash; modes 4 and 5 any host answer.
  TwoPhaseBlock b(2, 40);
  b.dim();
  b.F(1) = 1.0, b.F(2) = 1.0, b.T() = 300.0, b.P() = 1e5;
  // Mode 1 writes names and needs room for them, as well as the component identifiers, before the
  // loop starts.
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

// The exported operation routines take their own argument lists; a host
// calling them directly, with the arguments the dispatcher would hand on,
// gets exactly what the dispatcher's mode gives: the same lists, counters,
// work vectors and the same host calls with the same arguments.
struct Outcome {
  TwoPhaseBlock block;
  std::vector<refhost::ServiceCall> calls;
  std::vector<refhost::FlashCall> flashes;
};

void expect_same_calls(const Outcome& a, const Outcome& b, const std::string& what) {
  // The sizes are asserted first, since the loop indexes both lists with the same k. A mismatch
  // ends only this helper, and the calling test goes on with its next mode.
  ASSERT_EQ(a.calls.size(), b.calls.size()) << what;
  for (size_t k = 0; k < a.calls.size(); ++k) {
    const refhost::ServiceCall &x = a.calls[k], &y = b.calls[k];
    const std::string at = what + ", host call " + std::to_string(k) + " " + x.service;
    EXPECT_EQ(x.service, y.service) << at;
    // Numbers are compared exactly: both paths should do the same arithmetic on the same inputs,
    // so even a difference in the last bit points to a different argument.
    EXPECT_EQ(x.t, y.t) << at;
    EXPECT_EQ(x.p, y.p) << at;
    EXPECT_EQ(x.x, y.x) << at;
    EXPECT_EQ(x.y, y.y) << at;
    EXPECT_EQ(x.nc, y.nc) << at;
    EXPECT_EQ(x.comps, y.comps) << at;
    EXPECT_EQ(x.method, y.method) << at;
    EXPECT_EQ(x.diag, y.diag) << at;
    EXPECT_EQ(x.request, y.request) << at;
    EXPECT_EQ(x.flags, y.flags) << at;
    EXPECT_EQ(x.component, y.component) << at;
  }
  ASSERT_EQ(a.flashes.size(), b.flashes.size()) << what;
  for (size_t k = 0; k < a.flashes.size(); ++k) {
    EXPECT_EQ(a.flashes[k].code, b.flashes[k].code) << what;
    EXPECT_EQ(a.flashes[k].method, b.flashes[k].method) << what;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a.flashes[k].spec[c], b.flashes[k].spec[c]) << what;
  }
}

// All arrays are compared, also those a mode has no business with, so a stray write to an
// unrelated array shows as well.
void expect_same_block(const TwoPhaseBlock& a, const TwoPhaseBlock& b, const std::string& what) {
  EXPECT_EQ(a.eq, b.eq) << what;
  EXPECT_EQ(a.lv, b.lv) << what;
  EXPECT_EQ(a.nz, b.nz) << what;
  EXPECT_EQ(std::vector<int64_t>(a.idx, a.idx + 9), std::vector<int64_t>(b.idx, b.idx + 9)) << what;
  EXPECT_EQ(a.x, b.x) << what;
  EXPECT_EQ(a.scales, b.scales) << what;
  EXPECT_EQ(a.eq_scales, b.eq_scales) << what;
  EXPECT_EQ(a.upper, b.upper) << what;
  EXPECT_EQ(a.lower, b.lower) << what;
  EXPECT_EQ(a.step, b.step) << what;
  EXPECT_EQ(a.res, b.res) << what;
  EXPECT_EQ(a.values, b.values) << what;
  EXPECT_EQ(a.rows, b.rows) << what;
  EXPECT_EQ(a.cols, b.cols) << what;
  EXPECT_EQ(a.var_names, b.var_names) << what;
  EXPECT_EQ(a.eq_names, b.eq_names) << what;
  EXPECT_EQ(a.ywork, b.ywork) << what;
  EXPECT_EQ(a.xwork, b.xwork) << what;
  EXPECT_EQ(std::string(a.label, 4), std::string(b.label, 4)) << what;
}

// Runs the direct routines of one mode on b, from the entry counters.
void direct(TwoPhaseBlock& b, int64_t mode) {
  // The routines advance these counters themselves and start from whatever they find, hence the
  // reset to the entry values.
  b.eq = b.eq0, b.lv = b.lv0, b.nz = b.nz0;
  int64_t* i = b.idx;
  switch (mode) {
    case 0:
      QEV_2FLDIM(&b.nc, nullptr, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8],
                 &b.eq, &b.lv, &b.nz);
      break;
    // Two routines make up this mode: the first advances lv over the variable names, the second eq
    // over the equation names.
    case 1:
      QEV_2FLXNAM(&b.nc, b.comps.data(), &b.nw, b.label, b.ids.data(), nullptr, &i[0], &i[1],
                  &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], &b.lv, b.var_names.data(), 4);
      QEV_2FLRNAM(&b.nc, b.comps.data(), &b.nw, b.label, b.ids.data(), nullptr, &b.eq,
                  b.eq_names.data(), 4);
      break;
    case 2:
      QEV_2FLSPR(&b.nc, &b.f1, &b.hf, &b.p, nullptr, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5],
                 &i[6], &i[7], &i[8], &b.eq, &b.lv, &b.nz, b.rows.data(), b.cols.data());
      break;
    case 3:
      QEV_2FLXSCL(&b.nc, nullptr, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8],
                  &b.lv, b.scales.data());
      QEV_2FLRSCL(&b.nc, nullptr, &b.eq, b.eq_scales.data());
      // QEV_2FLXSCL has already advanced lv over the locals. QEV_2FLINI and later QEV_2FLXBND
      // count the same locals again, so each needs the entry value; without the reset they would
      // address positions behind the block.
      b.lv = b.lv0;
      QEV_2FLINI(&b.nc, &b.method, &b.stream, b.comps.data(), &b.f1, &b.hf, &b.p, &b.diag,
                 &b.pert, &b.flash_int, &b.code, nullptr, &i[0], &i[1], &i[2], &i[3], &i[4],
                 &i[5], &i[6], &i[7], &i[8], &b.lv, b.ywork.data(), b.xwork.data(), b.x.data());
      b.lv = b.lv0;
      // Bounds come last and receive x as QEV_2FLINI has left it. After this call lv stands at the
      // end of the block, as it does after the dispatcher's mode 3.
      QEV_2FLXBND(&b.nc, nullptr, &b.f1, &b.hf, &b.p, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5],
                  &i[6], &i[7], &i[8], b.x.data(), &b.lv, b.upper.data(), b.lower.data(),
                  b.step.data());
      break;
    case 4:
      QEV_2FLRES(&b.nc, &b.method, b.comps.data(), &b.f1, &b.hf, &b.p, &b.diag, nullptr, &i[0],
                 &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], b.x.data(), &b.lv, &b.eq,
                 b.ywork.data(), b.xwork.data(), b.res.data());
      break;
    case 5: {
      // The dispatcher takes pert, but the routine wants the finished factor: pert = 0.5 becomes
      // 0.0005.
      const double a = 0.001 * b.pert;
      QEV_2FLJAC(&b.nc, &b.method, b.comps.data(), &b.f1, &b.hf, &b.p, &b.diag, &a, nullptr,
                 &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], b.x.data(),
                 b.scales.data(), &b.eq, &b.lv, &b.nz, b.ywork.data(), b.xwork.data(),
                 b.values.data());
      break;
    }
  }
}

TEST_F(TwoPhaseLayout, DirectRoutinesDoWhatTheDispatcherModesDo) {
  host().reply = &qevtest::SmoothModel::answer;
  // A fixed flash answer lets mode 3 start both runs from the same result.
  host().flash_result.beta = 0.35, host().flash_result.duty = 17;
  host().flash_result.comps = {1, 2, 3}, host().flash_result.k = {2.5, 1.2, 0.4};
  // Every integer argument distinct, so a routine handed the wrong one
  // shows it; some variables host, some local, groups among both.
  TwoPhaseBlock start(3, 40, 7, 11);
  start.method = 3, start.stream = 9, start.diag = 6, start.flash_int = 8, start.nw = 7;
  start.pert = 0.5;
  const int64_t in[9] = {0, 30, 0, 0, 33, 0, 0, 36, 0};
  // Positions 30, 33 and 36 stay with the host; the six zeros become locals when dim() runs.
  std::copy(in, in + 9, start.idx);
  start.ids = qevtest::identifier_words({"WATER", "METHANOL", "ETHANOL"});
  start.var_names.assign(static_cast<size_t>(start.nw * 80), 0);
  start.eq_names.assign(static_cast<size_t>(start.nw * 40), 0);
  start.label[1] = ' ', start.label[2] = '1';  // "B 1 ": squeezed by mode 1
  start.dim();
  for (int64_t i = 1; i <= 3; ++i) {
    start.F(i) = 0.5 + 0.5 * static_cast<double>(i), start.K(i) = 0.6 * static_cast<double>(i);
    // This R makes the RPDFRES residual vanish for VF = 0.4. For component 1, K = 0.6 gives 1 / (1
    // - 0.16), about 1.19.
    start.R(i) = 1.0 / (1.0 + 0.4 * (start.K(i) - 1.0));
    start.Vi(i) = 0.1 * static_cast<double>(i), start.Li(i) = 0.3 * static_cast<double>(i);
  }
  start.T() = 330, start.P() = 2e5, start.HF() = -3e6, start.VF() = 0.4, start.Q() = 2e4;
  start.V() = 0.7, start.L() = 1.9, start.PHI() = 0.02, start.U() = 0.01, start.W() = 0.03;
  start.HV() = 1e7, start.HL() = -4e6;
  start.ywork = {0.2, 0.3, 0.5}, start.xwork = {0.6, 0.3, 0.1};
  // Every position gets its own scale, so reading a neighbour's scale would change the Jacobian.
  for (size_t k = 0; k < start.scales.size(); ++k) start.scales[k] = 1.0 + 0.01 * static_cast<double>(k);

  for (int64_t mode = 0; mode <= 5; ++mode) {
    const std::string what = "mode " + std::to_string(mode);
    // Both runs start from copies of the same block, so no mode sees what an earlier one wrote.
    Outcome dispatched{start, {}, {}}, called{start, {}, {}};
    if (mode == 0) {  // DIM hands out the locals afresh
      // start already carries the indices from dim(), so the original connections are put back and
      // both runs have the same allocation to do.
      std::copy(in, in + 9, dispatched.block.idx);
      std::copy(in, in + 9, called.block.idx);
    }
    host().clear();
    dispatched.block.call(mode);
    dispatched.calls = host().calls, dispatched.flashes = host().flash_calls;
    // The first log has been copied by now; clearing it keeps the direct run's calls from being
    // appended to it.
    host().clear();
    direct(called.block, mode);
    called.calls = host().calls, called.flashes = host().flash_calls;
    expect_same_block(dispatched.block, called.block, what);
    expect_same_calls(dispatched, called, what);
  }
}

// The values lie just above the table, below zero and far outside. dim() is left out on purpose,
// so the nine indices must still be zero afterwards and even the allocation step must not have
// run.
TEST_F(TwoPhaseLayout, ModesOutsideTheTableChangeNothing) {
  for (int64_t mode : {6, -1, 1000}) {
    TwoPhaseBlock b(2);
    // A full copy taken before the call is the reference, which avoids repeating the fill values
    // of each array here.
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
